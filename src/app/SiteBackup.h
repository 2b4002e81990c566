#pragma once
// Backups of a whole site: one file holding a consistent copy of each of its four databases
// (booking, message, rights, stock), taken while the desks keep working, and the way back.
//
// File layout: the line "QMP460-SITE-BACKUP 1", one line of JSON (made, site, members: sets,
// kind, size, sha256), then the members' bytes one after the other. A member is one database
// (several sets share one member when they live in one database): a SQLite file made with
// VACUUM INTO, or a pg_dump archive in custom format.
//
// Writing goes to a temporary file beside the target that is renamed into place only when
// complete, so a full disk or a failure never leaves a file that looks like a good backup.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qmp {

struct BackupMember
{
    QStringList sets;   // "booking", "msg", "rights", "stock"
    QString kind;       // "sqlite" or "pg"
    qint64 size = 0;
    QString sha256;     // hex
    qint64 offset = 0;  // where its bytes begin in the file (read only)
};

struct BackupInfo
{
    QDateTime made;
    QString site;
    std::vector<BackupMember> members;
};

using BackupProgress = std::function<void(const QString &line)>;

// Full path of a PostgreSQL tool (pg_dump, pg_restore) found on PATH; empty when missing.
QString PgTool(const QString &name);
// Default backup file of a site: BAK/SITE_yyyyMMdd_HHmmss.qmpbak.
QString DefaultBackupFile(const QString &site);
// Writes the backup of the site to file. Raises QmpError with the reason.
BackupInfo BackupSite(const QString &site, const QString &file, const BackupProgress &progress = {});
// Reads and checks a backup file (header, manifest, size and checksum of every member).
// Raises QmpError when the file is not a backup of this program or is damaged.
BackupInfo ReadBackup(const QString &file);
// Puts every database of the backup back where the site's INI names it now (SQLite files
// replaced whole; PostgreSQL databases by pg_restore --clean in one transaction). The desks
// should be stopped. Raises QmpError with the reason.
void RestoreSite(const QString &site, const QString &file, const BackupProgress &progress = {});

}
