/*
 * Writes a booking's rows to a text backup file and works out where that file goes. The backup
 * folder is taken from the caller's argument, then the BackupDir parameter, then the default
 * folder. The file name is built from the event date and the booking code, and GetRsvCodeFromFile
 * reads the code back from it. BackupRsv queries four booking tables by code and writes each one
 * as a marker line followed by comma-separated heading and value lines from writeRows, then swaps
 * the new file in atomically and disposes of the old copy. Each value's formatting is chosen from
 * its schema column type, or from the driver's field type when no column matches.
 */
#include "core/app/BackupData.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "core/data/Schema.h"
#include "core/app/Startup.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace {
// Set by SetDefaultBackPath; empty: the site's own folder of booking backups.
QString &defaultBackPath()
{
    static QString path;
    return path;
}

std::function<bool(const QString &)> &remover()
{
    // This is the default deleter used by removeOrRename; SetBackupRemover can replace it.
    static std::function<bool(const QString &)> fn = [](const QString &f) { return QFile::remove(f); };
    return fn;
}

enum class ValueKind { Character, DateTime, Number, Other };

// Text and KeyText are written as characters and Date and DateTime as dates; every other schema
// type is written as a number.
ValueKind kindOfType(qmp::ColType t)
{
    switch (t) {
    case qmp::ColType::Text: case qmp::ColType::KeyText: return ValueKind::Character;
    case qmp::ColType::Date: case qmp::ColType::DateTime: return ValueKind::DateTime;
    default: return ValueKind::Number;
    }
}

ValueKind kindOfField(const QSqlField &f)
{
    // Used when no schema column matches. Types not listed here become Other and are written with
    // toString.
    switch (f.metaType().id()) {
    case QMetaType::QString: case QMetaType::QChar: return ValueKind::Character;
    case QMetaType::QDate: case QMetaType::QDateTime: case QMetaType::QTime: return ValueKind::DateTime;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return ValueKind::Number;
    default: return ValueKind::Other;
    }
}

QString numberText(const QVariant &v)
{
    // A null value gives an empty field between the commas.
    if (v.isNull())
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    // A value that cannot be read as a number is written as its own text.
    if (!ok)
        return v.toString();
    // Whole values below 1e15 in magnitude print without a fraction, so 12.0 gives "12" and -3.0
    // gives "-3". Other values use the shortest C-locale form, so 12.5 gives "12.5", with no
    // grouping and no comma decimal point.
    if (std::floor(d) == d && std::fabs(d) < 1e15)
        return QString::number(static_cast<qint64>(d));
    return QLocale::c().toString(d, 'f', QLocale::FloatingPointShortest);
}

QString valueText(const QVariant &v, ValueKind kind)
{
    switch (kind) {
    case ValueKind::Character:
        return QuotVar(v);
    case ValueKind::DateTime: {
        // A null or blank date is written as an unquoted NULL.
        if (v.isNull() || v.toString().trimmed().isEmpty())
            return QStringLiteral("NULL");
        const QDateTime dt = qmp::DateValue(v.typeId() == QMetaType::QTime ? QVariant() : v);
        // A value that DateValue cannot turn into a valid date is written quoted, as it came.
        if (!dt.isValid())
            return QuotStr(v);
        return QuotStr(dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    }
    case ValueKind::Number:
        return numberText(v);
    case ValueKind::Other:
        break;
    }
    return v.toString();
}

// A value as it stands in a line: no line breaks, no commas, no "#".
QString cleanValue(QString s)
{
    s.remove(QStringLiteral("\r\n"));
    // A comma would split the value into two fields, so it becomes a period. Only CRLF pairs are
    // removed here; a lone CR or LF is removed later by cleanLine on the whole line.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    s.replace(QLatin1Char('#'), QLatin1Char('-'));
    return s;
}

QString cleanLine(QString s)
{
    s.remove(QStringLiteral("\r\n"));
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\r'));
    return s;
}

// Removes file; when that fails (held by another program), renames it to <name>_YYYYMMDD.bak.
void removeOrRename(const QString &file)
{
    if (!QFileInfo::exists(file))
        return;
    if (remover()(file))
        return;
    // The backup name takes today's date, and an earlier backup with that name is removed first so
    // the rename has a free target.
    const QString bak = GetFileNameNoExt(file) + QLatin1Char('_') + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                        + QStringLiteral(".bak");
    if (QFileInfo::exists(bak))
        QFile::remove(bak);
    QFile::rename(file, bak);
}
}

QString qmp::DefaultBackPath()
{
    // A path set through SetDefaultBackPath overrides both fallbacks.
    if (!defaultBackPath().isEmpty())
        return defaultBackPath();
    // The site's RSVBAK folder beside BIN: every desk writes there (group qmp), apart from the
    // administrator's site backups in BAK.
    if (!gvProgDir.isEmpty())
        return QDir::cleanPath(gvProgDir + QStringLiteral("/../RSVBAK"));
    return QDir::homePath() + QStringLiteral("/QMPBAK");
}
void qmp::SetDefaultBackPath(const QString &path) { defaultBackPath() = path; }
void qmp::SetBackupRemover(std::function<bool(const QString &)> fn)
{
    remover() = fn ? std::move(fn) : [](const QString &f) { return QFile::remove(f); };
}

QString GetBackPath(DbConn &cnn, const QString &folder)
{
    // The choice runs in this order: a non-blank argument, then a non-blank BackupDir parameter
    // (read only when the connection is open), then DefaultBackPath.
    const QString arg = folder.trimmed();
    if (!arg.isEmpty())
        return arg;
    QString param;
    if (cnn.isOpen() && getParamValue(cnn, QStringLiteral("BackupDir"), param) && !param.trimmed().isEmpty())
        return param.trimmed();
    return qmp::DefaultBackPath();
}

bool GetBakFileName(const QVariant &eventDate, const QString &rsvCode, const QString &backPath, QString &fileName)
{
    return qmp::Guard(QStringLiteral("bmBackupData_GetBakFileName"), Reporter::Msg, [&] {
        const QDateTime dt = qmp::DateValue(eventDate);
        const QString code = rsvCode.trimmed();
        // An invalid date or a blank code returns false and leaves fileName unchanged.
        if (!dt.isValid() || code.isEmpty())
            return false;
        // The code becomes part of a file name: a folder separator in it would move the file elsewhere.
        if (code.contains(QLatin1Char('/')) || code.contains(QLatin1Char('\\')))
            return false;
        const QDate d = dt.date();
        // The result is <backPath>/yyyyMM/BDyyyyMMdd_<code>.txt, so a code of R001 gives a file in
        // the event month's folder named BDyyyyMMdd_R001.txt.
        fileName = AddPathSep(backPath, QStringLiteral("/")) + d.toString(QStringLiteral("yyyyMM")) + QStringLiteral("/BD")
                   + d.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') + code + QStringLiteral(".txt");
        return true;
    });
}

bool GetRsvCodeFromFile(const QString &file, QString &rsvCode)
{
    return qmp::Guard(QStringLiteral("bmBackupData_GetRsvCodeFromFile"), Reporter::Msg, [&] {
        const QString name = GetFileNameNoExt(GetFileName(file));
        // Only the first underscore splits the name, so "BDyyyyMMdd_R_01.txt" gives "R_01" and
        // codes that contain underscores survive. A name with no underscore returns false.
        const int us = name.indexOf(QLatin1Char('_'));
        if (us < 0)
            return false;
        rsvCode = name.mid(us + 1);
        return true;
    });
}

bool WriteTEXT(const QString &text, const QString &path)
{
    return qmp::Guard(QStringLiteral("WriteTEXT"), Reporter::Msg, [&] {
        QFile f(path);
        // Append creates the file if it is missing and adds one UTF-8 line ending in CRLF per
        // call.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append, qmp::PrivateFilePermissions))
            throw QmpError(75, QStringLiteral("無法寫入檔案: ") + path + QStringLiteral(" (") + f.errorString() + QLatin1Char(')'));
        const QByteArray bytes = (text + QStringLiteral("\r\n")).toUtf8();
        if (f.write(bytes) != bytes.size())
            throw QmpError(61, QStringLiteral("寫入檔案失敗: ") + path);
        return true;
    });
}

namespace {
// Writes the heading and the rows of rs, which stands on its first row, to the open file f.
bool writeRows(QSqlQuery &rs, QFileDevice &f, const QString &table)
{
    const QString path = f.fileName();
    const QSqlRecord rec = rs.record();
    // Column spelling and kind from the schema: PostgreSQL reports names in lower case and
    // SQLite reports date columns as text. The named table first, then any booking table.
    std::vector<const qmp::Table *> schema;
    if (const qmp::Table *t = table.isEmpty() ? nullptr : qmp::FindTable(table))
        schema.push_back(t);
    for (const qmp::Table &t : qmp::SchemaTables(qmp::SchemaSet::Booking))
        schema.push_back(&t);
    QStringList names;
    QList<ValueKind> kinds;
    // Names are matched case-insensitively and the first match wins. Because the named table is
    // searched first, its spelling and type beat a column of the same name in another booking
    // table.
    for (int i = 0; i < rec.count(); ++i) {
        QString name = rec.fieldName(i);
        ValueKind kind = kindOfField(rec.field(i));
        const qmp::Column *found = nullptr;
        for (const qmp::Table *t : schema) {
            for (const qmp::Column &c : t->columns)
                if (c.name.compare(name, Qt::CaseInsensitive) == 0) { found = &c; break; }
            if (found) break;
        }
        if (found) {
            name = found->name;
            kind = kindOfType(found->type);
        }
        names << name;
        kinds << kind;
    }
    // A leading RNo column is left out of both the heading and the values; for columns RNo,
    // RsvCode, … the line starts at RsvCode.
    const int first = !names.isEmpty() && names[0].compare(QLatin1String("RNo"), Qt::CaseInsensitive) == 0 ? 1 : 0;
    auto writeLine = [&](const QString &line) {
        const QByteArray bytes = (cleanLine(line) + QStringLiteral("\r\n")).toUtf8();
        if (f.write(bytes) != bytes.size())
            throw QmpError(61, QStringLiteral("寫入檔案失敗: ") + path);
    };
    writeLine(names.mid(first).join(QLatin1Char(',')));
    // A do-while is used because the caller has already moved onto the first row. Each pass writes
    // one row until next() fails, so an empty result must not reach this loop.
    do {
        QStringList values;
        for (int i = first; i < names.size(); ++i)
            values << cleanValue(valueText(rs.value(i), kinds[i]));
        writeLine(values.join(QLatin1Char(',')));
    } while (rs.next());
    return true;
}
}

bool SaveRST2CSV(QSqlQuery &rs, const QString &path, bool append, const QString &table)
{
    return qmp::Guard(QStringLiteral("SaveRST2CSV"), Reporter::Msg, [&] {
        // An inactive or empty result returns false before the file is opened, so no file is
        // created.
        if (!rs.isActive() || !rs.next())
            return false;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate), qmp::PrivateFilePermissions))
            throw QmpError(75, QStringLiteral("無法寫入檔案: ") + path + QStringLiteral(" (") + f.errorString() + QLatin1Char(')'));
        return writeRows(rs, f, table);
    });
}

bool BackupRsv(DbConn &cnn, const QString &oldFile, const QString &newFile)
{
    return qmp::Guard(QStringLiteral("bmBackupData_BackupRsv"), Reporter::Msg, [&] {
        const QString target = newFile.trimmed();
        if (target.isEmpty())
            return false;
        QString code;
        // The code comes from the target's own name, so the target must follow the GetBakFileName
        // pattern.
        if (!GetRsvCodeFromFile(target, code))
            return false;
        const QString folder = GetPath(target);
        if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
            if (!QDir().mkpath(folder))
                return false;
            // A month's folder is shared by the desks of the site's group, whoever made it first.
            const QFileInfo parent(QFileInfo(folder).absolutePath());
            // Group rights are added only when the parent folder itself grants group write.
            if (parent.permissions() & QFile::WriteGroup)
                QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup);
        }

        // The new copy is written beside the target and takes its place only when complete:
        // a failure on the way (a missing booking, a database error, a crash) leaves the
        // previous copy as it was.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            throw QmpError(75, QStringLiteral("無法寫入檔案: ") + target + QStringLiteral(" (") + out.errorString() + QLatin1Char(')'));
        out.setPermissions(qmp::PrivateFilePermissions);
        // The tables are written in this order. Each section starts with a TABLECSV_<table> line.
        static const char *const tables[] = {"RSVBOOK", "RSVTRITEM", "RSVRENT", "DEPTNOTE"};
        for (const char *t : tables) {
            const QString table = QString::fromLatin1(t);
            QSqlQuery q = cnn.query(QStringLiteral("SELECT * From ") + table + QStringLiteral(" WHERE RsvCode = ? ORDER BY RNo"),
                                    {code});
            // next() also places the query on its first row, which writeRows expects. An empty
            // RSVBOOK abandons the uncommitted QSaveFile, while empty secondary tables are skipped
            // with no marker line.
            if (!q.next()) {
                if (table == u"RSVBOOK")
                    return false;
                continue;
            }
            const QByteArray marker = (QStringLiteral("TABLECSV_") + table + QStringLiteral("\r\n")).toUtf8();
            if (out.write(marker) != marker.size())
                throw QmpError(61, QStringLiteral("寫入檔案失敗: ") + target);
            // The rows as SaveRST2CSV writes them (the result already stands on its first row).
            writeRows(q, out, table);
            // Processing events keeps the window painting during a long backup. User input is
            // excluded so clicks cannot start work in the middle of the write, and this runs only
            // when an application object exists.
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        if (!out.commit())
            throw QmpError(61, QStringLiteral("寫入檔案失敗: ") + target + QStringLiteral(" (") + out.errorString() + QLatin1Char(')'));
        // The copy of the previous date or code goes once the new one is in place.
        const QString old = oldFile.trimmed();
        // Absolute paths are compared so that the file just written is never removed under another
        // spelling of its own path.
        if (!old.isEmpty() && QFileInfo(old).absoluteFilePath() != QFileInfo(target).absoluteFilePath())
            removeOrRename(old);
        return true;
    });
}
