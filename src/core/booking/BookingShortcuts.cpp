/*
 * Builds the paths of a booking's floor plan, hall pictures and confirmation workbook inside
 * configured folders, rejecting name parts that could leave the folder, and reads a booking's
 * change history from xxAPLog.
 */
#include "core/booking/BookingShortcuts.h"
#include "core/data/DbConn.h"
#include "core/base/Helpers.h"
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace qmp {

// Rejects blank text, either slash, "." and "..", and embedded NUL, so a part can only name an
// entry directly inside its folder.
bool SafeNamePart(const QString &part)
{
    return !part.trimmed().isEmpty() && !part.contains(QLatin1Char('/')) && !part.contains(QLatin1Char('\\')) && part != u"."
           && part != u".." && !part.contains(QChar(u'\0'));
}

// Any rejection gives an empty path. For example, folder "C:\docs", part "A1" and ".doc" give
// "C:/docs/A1.doc".
QString FileInFolder(const QString &folder, const QString &part, const QString &ext)
{
    // The name part itself must be safe: an extension does not make ".." harmless.
    if (folder.trimmed().isEmpty() || !SafeNamePart(part) || (!ext.isEmpty() && !SafeNamePart(ext)))
        return {};
    const QString f = QDir::fromNativeSeparators(folder);
    return (f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/')) + part + ext;
}

// Canonical paths exist only for files on disk, so a missing file is never inside; the trailing
// '/' keeps "/a/bc" from passing as inside "/a/b".
bool StaysInFolder(const QString &folder, const QString &file)
{
    const QString dir = QFileInfo(folder).canonicalFilePath();
    const QString real = QFileInfo(file).canonicalFilePath();
    return !dir.isEmpty() && !real.isEmpty() && real.startsWith(dir + QLatin1Char('/'));
}

QString MissingFileMsg(const QString &path) { return QStringLiteral("查無檔案 : ") + QDir::toNativeSeparators(path); }

QString FloorPlanFile(const QString &eoPath, const QString &code)
{
    const QString plans = FileInFolder(eoPath, QStringLiteral("平面圖"));
    return plans.isEmpty() ? QString() : FileInFolder(plans, code, QStringLiteral(".doc"));
}

QStringList HallPictureFiles(const QString &progDir, const QString &hall)
{
    if (progDir.trimmed().isEmpty())
        return {};
    // Only the hall name is checked here. Both the .ppt and .pptx names come back, whether or not
    // they exist.
    const QString dat = QDir::fromNativeSeparators(progDir) + QStringLiteral("/../DAT");
    const QString ppt = FileInFolder(dat, hall, QStringLiteral(".ppt"));
    if (ppt.isEmpty())
        return {};
    return {ppt, ppt + QLatin1Char('x')};
}

QString ConfirmWorkbookFile(const QString &docPath, const QString &bookDate, const QString &custName)
{
    // An unreadable booking date gives no path; otherwise the name starts with the date as yyMMdd
    // followed by the customer name.
    const QDateTime day = DateValue(DBDateSave(bookDate));
    if (!day.isValid())
        return {};
    return FileInFolder(docPath, day.toString(QStringLiteral("yyMMdd")) + custName, QStringLiteral("_訂席確認單.xls"));
}

DlgRecordSet ChangeHistory(DbConn &cnn, const QString &progId, const QString &code)
{
    // The rows of code under progId, oldest first by FileDate.
    QSqlQuery q = cnn.query(QStringLiteral("Select UserID , LoginWS , LogMsg ,FileDate,Remark from xxAPLog  Where ProgID = ?"
                                           "   And ActionID = ? Order by FileDate "),
                            {progId, code.trimmed()});
    return DlgRecordSet::fromQuery(q);
}

}
