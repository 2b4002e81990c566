/*
 * Backs the set-menu catalogue window: two column tables describe the set and dish grids, and
 * EditCell turns one typed cell into a checked value and one update in a transaction. Set and dish
 * rows are added through the record writers and deleted one record number at a time. New dish
 * positions and price-code moves take a per-code lock on the server so concurrent workstations
 * don't interleave. The picture helpers keep dish picture names relative to the picture folder and
 * build the picture board's frames.
 */
#include "core/catalogue/MenuCatalogue.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "core/data/RecordWriter.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlQuery>
#include <cmath>

namespace qmp::catalogue {

namespace {

// The order must match the SELECT list of SetsSql, since the grid's column index picks the entry
// here; index 1, PriceCode, is the one EditCell treats as moving the dishes.
const QVector<CatalogueColumn> kSets = {
    {"RNo", "序號", ValueKind::ReadOnly},
    {"PriceCode", "價別碼", ValueKind::Text},
    {"SetName", "桌菜名稱", ValueKind::Text},
    {"SetDscp", "桌菜說明", ValueKind::Text},
    {"SetType", "類別", ValueKind::Text},
    {"Price", "價格", ValueKind::Number},
    {"Remark", "備註說明", ValueKind::Text},
    {"FileDate", "建檔日期", ValueKind::ReadOnly},
    {"UpdDate", "修改日期", ValueKind::ReadOnly},
};

// Matches DishesSql's column order the same way; LastEditableCol's 10 is the Remark entry here, as
// 6 is in kSets.
const QVector<CatalogueColumn> kDishes = {
    {"RNo", "序號", ValueKind::ReadOnly},
    {"PriceCode", "價別碼", ValueKind::Text},
    {"ItemNo", "項次", ValueKind::Position},
    {"ItemName", "項目名稱", ValueKind::Text},
    {"DscpName", "菜式說明", ValueKind::Text},
    {"ImgFile", "影像檔名", ValueKind::Picture},
    {"ForeignName", "項目名稱外語", ValueKind::Text},
    {"ItemType", "菜式別", ValueKind::Code},
    {"KPType", "送廚別", ValueKind::Code},
    {"ItemCode", "項目代號", ValueKind::Text},
    {"Remark", "備註說明", ValueKind::Text},
    {"FileDate", "建檔日期", ValueKind::ReadOnly},
    {"UpdDate", "修改日期", ValueKind::ReadOnly},
};

QString tableOf(Sheet sheet)
{
    // The table name used in the update statements; EditCell passes the upper-case spelling to the
    // record binder and the error texts.
    return sheet == Sheet::Sets ? QStringLiteral("TRSet") : QStringLiteral("TRSetItem");
}

// A typed number: blanks around it and grouping commas allowed, empty = 0.
bool parseNumber(const QString &typed, double &value)
{
    QString s = TrimBlanks(typed);
    if (s.isEmpty()) {
        value = 0;
        return true;
    }
    // Commas are removed wherever they stand, so "1,234.5" gives 1234.5 and "1,2" gives 12; the C
    // locale keeps "." as the decimal point for every user, and "1e15" fails the range test.
    s.remove(QLatin1Char(','));
    bool ok = false;
    value = QLocale::c().toDouble(s, &ok);
    // Within the stored number's range (14 digits before the decimal point).
    return ok && std::isfinite(value) && std::fabs(value) < 1e14;
}

QString tail(const DbConn &cnn)
{
    // Callers bind the new value first and the record number last, matching "Set field = ?"
    // followed by this text.
    return QStringLiteral(", updDate =   ") + cnn.nowExpr() + QStringLiteral(" Where RNo = ?");
}

QString goneText(const QString &table, qint64 rno)
{
    return QStringLiteral("%1 RNo=%2 已不存在 (可能已被其他工作站刪除)").arg(table).arg(rno);
}

// On the server, writers of one set's dishes (a new position, a price-code change) take a lock
// of that price code for the rest of their transaction, so that two workstations never read the
// same highest position or move dishes under each other. The file database's write
// transaction is exclusive already.
void lockPriceCode(DbConn &cnn, const QString &priceCode)
{
    // The advisory lock holds until the surrounding transaction ends, so it must be taken inside a
    // DbTransaction; two codes with the same hash only make their writers wait for each other.
    if (cnn.isPg())
        cnn.query(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), {QStringLiteral("TRSETITEM:") + priceCode});
}

// Deletes one row of table in its own transaction: true only when exactly that row went.
bool deleteOne(DbConn &cnn, const QString &proc, const QString &table, qint64 rno)
{
    return Guard(proc, Reporter::Msg, [&] {
        DbTransaction tx(cnn);
        const int n = cnn.exec(QStringLiteral("Delete from ") + table + QStringLiteral(" where rno = ?"), {rno});
        // Any count but one returns before commit, so the DbTransaction leaves the table as it
        // was; several rows sharing one number are all kept.
        if (n != 1) {
            gvMsg = n == 0 ? goneText(table, rno) : QStringLiteral("%1 RNo=%2 有 %3 筆, 未刪除").arg(table).arg(rno).arg(n);
            return false; // rolled back
        }
        tx.commit();
        return true;
    });
}

} // namespace

const QVector<CatalogueColumn> &Columns(Sheet sheet)
{
    return sheet == Sheet::Sets ? kSets : kDishes;
}

QString FormatString(Sheet sheet)
{
    QStringList titles;
    for (const CatalogueColumn &c : Columns(sheet))
        titles << QString::fromUtf8(c.title);
    return titles.join(QLatin1Char('|'));
}

bool IsEditable(Sheet sheet, int col)
{
    const auto &cols = Columns(sheet);
    return col >= 0 && col < cols.size() && cols[col].kind != ValueKind::ReadOnly;
}

int LastEditableCol(Sheet sheet)
{
    // Hard-coded indexes of the Remark column in kSets and kDishes; they must change with those
    // tables.
    return sheet == Sheet::Sets ? 6 : 10;
}

QString SetsSql()
{
    return QStringLiteral("SELECT ") + QStringLiteral("  RNo, PriceCode, SetName, SetDscp,")
           + QStringLiteral("   SetType, Price, Remark, FileDate,") + QStringLiteral("   UpdDate") + QStringLiteral(" From TRSET")
           + QStringLiteral("   ORDER BY Pricecode");
}

QString DishesSql()
{
    return QStringLiteral("SELECT ") + QStringLiteral(" RNo, PriceCode, ItemNo, ItemName,DscpName , ImgFile, ForeignName , ItemType , ")
           + QStringLiteral("   KPtype, ItemCode, Remark,") + QStringLiteral("   fileDate , UpdDate")
           + QStringLiteral(" From TRSETITEM") + QStringLiteral(" WHERE PriceCode = ?") + QStringLiteral(" ORDER BY itemno");
}

CellEdit EditCell(DbConn &cnn, Sheet sheet, qint64 rno, int col, const QString &oldText, const QString &typed)
{
    CellEdit r;
    r.text = typed;
    // A read-only or out-of-range column gives back the old text so the cell reverts.
    if (!IsEditable(sheet, col)) {
        r.outcome = CellEdit::Outcome::Refused;
        r.reason = QStringLiteral("本欄位不能修改");
        r.text = oldText;
        return r;
    }
    const CatalogueColumn &c = Columns(sheet)[col];
    const QString table = tableOf(sheet);
    const QString storeTable = sheet == Sheet::Sets ? QStringLiteral("TRSET") : QStringLiteral("TRSETITEM");
    QVariant value;
    bool same = false;
    switch (c.kind) {
    case ValueKind::ReadOnly:
        break;
    case ValueKind::Number:
    case ValueKind::Position: {
        double d = 0;
        if (!parseNumber(typed, d)) {
            r.outcome = CellEdit::Outcome::Refused;
            r.reason = QStringLiteral("%1必須是數字").arg(QString::fromUtf8(c.title));
            return r;
        }
        if (c.kind == ValueKind::Position && (d < 0 || std::floor(d) != d)) {
            r.outcome = CellEdit::Outcome::Refused;
            r.reason = QStringLiteral("%1必須是 0 以上的整數").arg(QString::fromUtf8(c.title));
            return r;
        }
        // Numeric text is shown trimmed but as typed, commas included; "same" compares parsed
        // values, so old "1,200" and typed "1200" are Unchanged. An old text that does not parse
        // counts as different.
        r.text = TrimBlanks(typed);
        double old = 0;
        same = parseNumber(oldText, old) && old == d;
        value = d;
        break;
    }
    case ValueKind::Code:
        // "k1" typed over "K1" is Unchanged yet shows "K1", since the comparison ignores case
        // while the shown text is upper-case.
        r.text = TrimBlanks(typed).toUpper();
        same = r.text.compare(TrimBlanks(oldText), Qt::CaseInsensitive) == 0;
        value = r.text;
        break;
    case ValueKind::Picture:
        r.text = TrimBlanks(typed);
        if (!IsPlainPictureName(r.text)) {
            r.outcome = CellEdit::Outcome::Refused;
            r.reason = QStringLiteral("影像檔名必須是影像目錄下的檔名");
            return r;
        }
        same = r.text == oldText;
        value = r.text;
        break;
    case ValueKind::Text:
        r.text = TrimBlanks(typed);
        // The trimmed text is compared with the untrimmed old text, so an old text with blanks
        // around it counts as changed.
        same = r.text == oldText;
        value = r.text;
        break;
    }
    // The value bound as the writers bind it: a text must fit its column.
    const rec::Kind kind = (c.kind == ValueKind::Number || c.kind == ValueKind::Position) ? rec::Kind::Number : rec::Kind::Text;
    try {
        // Binding runs before the "same" test, so even an unchanged value must fit its column; on
        // a refusal the cell keeps the typed text for correcting.
        value = rec::Bind(storeTable, c.field, kind, value);
    } catch (const QmpError &e) {
        r.outcome = CellEdit::Outcome::Refused;
        r.reason = e.description;
        r.text = typed;
        return r;
    }
    if (same) {
        r.outcome = CellEdit::Outcome::Unchanged;
        return r;
    }
    try {
        const QString set = QStringLiteral("Update ") + table + QStringLiteral(" Set ") + QLatin1String(c.field) + QStringLiteral(" = ?");
        DbTransaction tx(cnn);
        if (sheet == Sheet::Sets && col == 1) {
            // The dishes follow their set to the new price code: the code they are moved from is
            // the one stored now (read under lock), not the one the window showed, which another
            // workstation may have changed meanwhile.
            const QVariant stored = cnn.scalar(QStringLiteral("Select PriceCode from TRSet Where RNo = ?")
                                                   + (cnn.isPg() ? QStringLiteral(" FOR UPDATE") : QString()),
                                               {rno});
            if (!stored.isValid())
                throw QmpError(-1, goneText(storeTable, rno));
            const QString from = TrimBlanks(stored.toString());
            QStringList codes{from, value.toString()};
            // Both codes are locked in sorted order, so two workstations moving codes between the
            // same two sets take the locks in one order and don't deadlock on each other.
            codes.sort();
            for (const QString &code : codes)
                lockPriceCode(cnn, code);
            cnn.exec(QStringLiteral("Update TRSetItem Set PriceCode = ?, updDate =   ") + cnn.nowExpr() + QStringLiteral(" Where PriceCode = ?"),
                     {value, from});
        }
        // A row count other than one throws before commit, which also undoes the dish move made
        // above.
        if (cnn.exec(set + tail(cnn), {value, rno}) != 1)
            throw QmpError(-1, goneText(storeTable, rno));
        tx.commit();
        r.outcome = CellEdit::Outcome::Written;
    } catch (const QmpError &e) {
        r.outcome = CellEdit::Outcome::Failed;
        r.reason = e.description;
        // Failures are also left in gvMsg for the window; Refused outcomes don't touch it.
        gvMsg = e.description;
    }
    return r;
}

bool AddSet(DbConn &cnn, TrSetRecord &rec)
{
    rec = TrSetRecord{};
    rec.PriceCode = QStringLiteral("AA");
    rec.SetDscp = QStringLiteral("每席特價");
    rec.Price = 0;
    return ADD_TRSET(rec, cnn);
}

bool DeleteSet(DbConn &cnn, qint64 rno)
{
    return deleteOne(cnn, QStringLiteral("fmQMP160_cmdDelete_Click"), QStringLiteral("TRSET"), rno);
}

double MaxItemNo(DbConn &cnn, const QString &priceCode)
{
    const QVariant v = cnn.scalar(QStringLiteral("select max(itemno) as nomax from trsetitem ") + QStringLiteral(" where pricecode = ?"),
                                  {TrimBlanks(priceCode)});
    // A set without dishes gives NULL from max, read as 0, so its first dish gets position 1.
    return v.isNull() ? 0 : Val(v);
}

bool AddDish(DbConn &cnn, const QString &priceCode, TrSetItemRecord &rec)
{
    rec = TrSetItemRecord{};
    rec.PriceCode = TrimBlanks(priceCode);
    rec.KPtype = QStringLiteral("K1");
    try {
        // The position is read and taken in one transaction, under the set's lock.
        DbTransaction tx(cnn);
        lockPriceCode(cnn, rec.PriceCode);
        // With dishes at positions 1, 2 and 5 the new one takes 6; gaps are not filled.
        rec.ItemNo = MaxItemNo(cnn, rec.PriceCode) + 1;
        // Returning here skips the commit, so the transaction rolls the insert back.
        if (!ADD_TRSETITEM(rec, cnn))
            return false;
        tx.commit();
        return true;
    } catch (const QmpError &e) {
        gvMsg = e.description;
        ErrLog(QStringLiteral("fmQMP160_cmdAddMenuItem_Click"), e);
        return false;
    }
}

bool DeleteDish(DbConn &cnn, qint64 rno)
{
    return deleteOne(cnn, QStringLiteral("fmQMP160_cmdDelMenuItem_Click"), QStringLiteral("TRSETITEM"), rno);
}

// ---- pictures ----------------------------------------------------------------

QString PictureFolder()
{
    const QString prog = gvProgDir.isEmpty() ? QCoreApplication::applicationDirPath() : gvProgDir;
    // cleanPath folds the "..", so a program in "/opt/qmp/bin" gives "/opt/qmp/DAT/image/".
    return QDir::cleanPath(prog + QStringLiteral("/../DAT/image")) + QLatin1Char('/');
}

bool IsPlainPictureName(const QString &name)
{
    if (name.isEmpty())
        return true;
    for (const QChar ch : name)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f || ch == QLatin1Char(':'))
            return false;
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.startsWith(QLatin1Char('/')) || n.endsWith(QLatin1Char('/')))
        return false;
    // A backslash counts as a separator here, so a\..\b, "a//b" and "./a" are all refused.
    for (const QString &part : n.split(QLatin1Char('/')))
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

QString StoredPictureName(const QString &chosenPath)
{
    QString p = chosenPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    QString name = parts.last();
    // i + 1 < size keeps the last part from counting as the folder: "C:\shop\Image\fish\a.jpg"
    // stores "fish/a.jpg", and a path with no image folder stores just "a.jpg".
    for (int i = 0; i + 1 < parts.size(); ++i)
        if (parts[i].compare(QLatin1String("image"), Qt::CaseInsensitive) == 0) {
            name = parts.mid(i + 1).join(QLatin1Char('/'));
            break;
        }
    // The result is still checked, so a name containing ':' gives empty.
    return IsPlainPictureName(name) ? name : QString();
}

QString PicturePath(const QString &name)
{
    if (name.isEmpty() || !IsPlainPictureName(name))
        return {};
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A stored "fish\a.jpg" becomes the picture folder followed by "fish/a.jpg".
    return PictureFolder() + n;
}

bool SetDishPicture(DbConn &cnn, qint64 rno, const QString &name)
{
    // Checked before the statement so a bad name never reaches the table; the empty name passes
    // and clears the picture.
    if (!IsPlainPictureName(name)) {
        gvMsg = QStringLiteral("影像檔名必須是影像目錄下的檔名");
        return false;
    }
    return Guard(QStringLiteral("fmQMP160_fg1_MouseDown"), Reporter::Log, [&] {
        const QVariant v = rec::Bind(QStringLiteral("TRSETITEM"), "ImgFile", rec::Kind::Text, name);
        if (cnn.exec(QStringLiteral("Update TRSetItem Set ImgFile = ?") + tail(cnn), {v, rno}) != 1) {
            gvMsg = goneText(QStringLiteral("TRSETITEM"), rno);
            return false;
        }
        return true;
    });
}

QVector<BoardFrame> PictureBoard(const QVector<DishPicture> &dishes)
{
    QVector<BoardFrame> frames;
    for (const DishPicture &d : dishes) {
        if (frames.size() == BoardSize)
            break;
        BoardFrame f{d.name, d.description, {}};
        const QString path = PicturePath(d.imgFile);
        // A dish whose picture is unnamed or missing still gets a frame, with an empty path, so
        // frames stay in dish order.
        if (!path.isEmpty() && QFileInfo(path).isFile())
            f.path = path;
        frames << f;
    }
    return frames;
}

} // namespace qmp::catalogue
