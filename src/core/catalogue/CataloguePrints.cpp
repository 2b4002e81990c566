/*
 * Builds what the catalogue window prints for one set menu. SetDishes reads the set's dishes,
 * CardDishes picks the ones the card shows, and CardLayout places each of their characters for the
 * card printer. WriteSetMenuWord fills a Word template with the set line and the dish names and
 * saves it, converting to .doc when the output asks for it. The card printer's name and the order
 * flag are kept as per-user settings.
 */
#include "core/catalogue/CataloguePrints.h"
#include "core/data/DbConn.h"
#include "core/documents/LegacyConvert.h"
#include "core/base/UserSettings.h"
#include "core/documents/WordDocument.h"
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QFileInfo>

using namespace qmp;

QStringList catalogue::CardDishes(const QVector<std::pair<QString, QString>> &dishes, int max)
{
    QStringList out;
    for (const auto &[name, foreign] : dishes) {
        // The limit is checked before the "T1" test, so skipped dishes don't count toward max; a
        // max of 0 gives an empty list.
        if (out.size() >= max)
            break;
        if (foreign.trimmed().compare(QLatin1String("T1"), Qt::CaseInsensitive) == 0)
            continue;
        out << name;
    }
    return out;
}

QVector<catalogue::CardGlyph> catalogue::CardLayout(const QStringList &names, bool leftToRight)
{
    // Twelve column centres in cm, 1.5 cm apart; Cm(0.875) is int(0.875 × 566.93 + 0.5) = 496
    // twips.
    static const double positions[12] = {0.875, 2.375, 3.875, 5.375, 6.875, 8.375, 9.875, 11.375, 12.875, 14.375, 15.875, 17.375};
    QVector<CardGlyph> out;
    qsizetype longest = 0;
    for (const QString &n : names)
        longest = std::max(longest, n.size());
    const int top = Cm(3);
    // Glyphs come out row by row: for {"AB","C"} without leftToRight, "A" goes at positions[11]
    // and "C" at positions[10], both at y 1701, then "B" at positions[11], y 2101. Names after the
    // twelfth are not placed.
    for (qsizetype c = 0; c < longest; ++c)
        for (int k = 0; k < 12 && k < names.size(); ++k)
            if (c < names[k].size())
                out.append({Cm(positions[leftToRight ? k : 11 - k]), top + int(c) * 400, names[k].mid(c, 1)});
    return out;
}

namespace {
QString ProgramName()
{
    const QString path = QCoreApplication::applicationFilePath();
    // completeBaseName drops only the last suffix, so "qmp460.exe" gives "qmp460"; the fixed name
    // is used when Qt reports no program path.
    return path.isEmpty() ? QStringLiteral("qmp460") : QFileInfo(path).completeBaseName();
}
} // namespace

QString catalogue::KXPrinter() { return GetSetting(QStringLiteral("WNL"), ProgramName(), QStringLiteral("KXPrinter")); }
void catalogue::SaveKXPrinter(const QString &name) { SaveSetting(QStringLiteral("WNL"), ProgramName(), QStringLiteral("KXPrinter"), name); }
bool catalogue::LeftToRight() { return GetSetting(QStringLiteral("QMP"), QStringLiteral("QMP410"), QStringLiteral("chkL2R")) == u"Y"; }
void catalogue::SaveLeftToRight(bool on)
{
    SaveSetting(QStringLiteral("QMP"), QStringLiteral("QMP410"), QStringLiteral("chkL2R"), on ? QStringLiteral("Y") : QStringLiteral("N"));
}

QVector<std::pair<QString, QString>> catalogue::SetDishes(DbConn &cnn, const QString &priceCode)
{
    QVector<std::pair<QString, QString>> out;
    QSqlQuery q = cnn.query(QStringLiteral("select ItemName, ForeignName FROM trsetitem Where Pricecode = ? order by ItemNo "), {priceCode});
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

// markerMissing is written before anything else, so it must point to a bool; it stays false on
// every early failure.
bool catalogue::WriteSetMenuWord(const QString &templateFile, const QString &output, const QString &setLine, QStringList dishes,
                                 bool leftToRight, bool *markerMissing, QString *error)
{
    *markerMissing = false;
    const QString docx = WordTemplateFile(templateFile, error);
    WordDocument doc;
    if (docx.isEmpty() || !doc.open(docx, error))
        return false;
    // Each search starts again from the document's start, so the two markers may stand in either
    // order.
    doc.homeKey();
    if (doc.find(QStringLiteral("TB_2"), false)) {
        doc.setFontName(QStringLiteral("標楷體"));
        doc.setFontSize(24);
        doc.typeText(setLine);
    }
    doc.homeKey();
    if (doc.find(QStringLiteral("BM_I01"), false)) {
        // dishes is a copy, so reversing it for left-to-right order leaves the caller's list
        // unchanged.
        if (leftToRight)
            std::reverse(dishes.begin(), dishes.end());
        for (const QString &d : dishes) {
            doc.typeText(d);
            doc.typeParagraph();
        }
        doc.removeNumbering();
    } else {
        *markerMissing = true;
    }
    // Made beside the output and renamed into place: a failure leaves an earlier document.
    const QFileInfo fi(output);
    // The work folder lies in the output's own folder, so the final rename stays on one file
    // system; the folder and anything left in it go when work is destroyed.
    QTemporaryDir work(fi.absolutePath() + QStringLiteral("/.qmpdoc-XXXXXX"));
    if (!work.isValid()) {
        if (error)
            *error = QStringLiteral("folder is not writable: ") + fi.absolutePath();
        return false;
    }
    QString made = work.filePath(QStringLiteral("document.docx"));
    if (!doc.package().save(made, error))
        return false;
    // The suffix test ignores case, so "Menu.DOC" is converted too; the converted file is written
    // into the same work folder.
    if (fi.suffix().compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0) {
        made = OfficeConvert(made, QStringLiteral("doc"), work.path(), error);
        if (made.isEmpty())
            return false;
    }
    if (std::rename(QFile::encodeName(made).constData(), QFile::encodeName(output).constData()) != 0) {
        if (error)
            *error = QStringLiteral("cannot write ") + output;
        return false;
    }
    return true;
}
