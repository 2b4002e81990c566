#pragma once
// Backups of a whole site: one file holding a consistent copy of each of its four databases
// (booking, message, rights, stock), taken while the desks keep working, and the way back.
//
// File layout: the line "QMP460-SITE-BACKUP 1", one line of JSON (made, site, user, host, keyed,
// members: sets, kind, size, sha256), when keyed the line "HMAC-SHA256 <hex>" over the JSON
// line's bytes, then the members' bytes one after the other. A member is one database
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
    QString user;        // who made it (operating-system user)
    QString host;        // on which machine
    bool keyed = false;  // carries an HMAC-SHA256 of its manifest under the site's backup key
    std::vector<BackupMember> members;
};

// The key a site's backups are signed with: the bytes of a file only its owner may read (a file
// readable by group or others, empty or missing is refused). Raises QmpError.
QByteArray ReadBackupKey(const QString &keyFile);
// The backup key file a site names (INI "PARAM"/"BackupKeyFile"), empty when it has none.
QString SiteBackupKeyFile(const QString &site);
// Records keyFile as the site's backup key: from then on every restore of the site asks for a
// backup signed with it. False when the INI cannot be written.
bool SetSiteBackupKeyFile(const QString &site, const QString &keyFile);

using BackupProgress = std::function<void(const QString &line)>;

// Full path of a PostgreSQL tool (pg_dump, pg_restore) found on PATH; empty when missing.
QString PgTool(const QString &name);
// Default backup file of a site: BAK/SITE_yyyyMMdd_HHmmss.qmpbak.
QString DefaultBackupFile(const QString &site);
// Writes the backup of the site to file, readable by its maker only (0600); with a key, the
// manifest is signed (HMAC-SHA256). Only one backup of a folder runs at a time, and the
// temporary copies a killed backup left in that folder (.qmpbak-*) are removed first.
// Raises QmpError with the reason.
// A site on a server is read as the role of adminConn when given (the desks' role reads no
// password hash and no ticket, so it cannot copy the rights database).
BackupInfo BackupSite(const QString &site, const QString &file, const BackupProgress &progress = {},
                      const QByteArray &key = QByteArray(), const QString &adminConn = QString());
// Reads and checks a backup file (header, manifest, size and checksum of every member; with a
// key, the signature of the manifest, and a backup without one is refused).
// Raises QmpError when the file is not a backup of this program, is damaged or not signed.
BackupInfo ReadBackup(const QString &file, const QByteArray &key = QByteArray());
// Puts every database of the backup back where the site's INI names it now (SQLite files
// replaced whole; PostgreSQL databases by pg_restore --clean in one transaction, as the role of
// adminConn when given — the owner of the schemas — else as the INI's role). The desks
// should be stopped. Raises QmpError with the reason.
void RestoreSite(const QString &site, const QString &file, const BackupProgress &progress = {},
                 const QByteArray &key = QByteArray(), const QString &adminConn = QString());

}
