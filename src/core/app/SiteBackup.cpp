/*
 * Makes and restores whole-site backups. siteDatabases groups the four schema sets the site's INI
 * names by the database that holds them. BackupSite copies each database into a private work
 * folder (VACUUM INTO for SQLite, pg_dump for PostgreSQL), checksums the copy, and writes it after
 * a JSON manifest into one file through QSaveFile. ReadBackup checks the header, the manifest, the
 * optional HMAC, the total size and every checksum before RestoreSite does anything else.
 * RestoreSite then unpacks and checks every copy, and only afterwards replaces the databases one
 * by one. While they run, both directions switch the working folder to the site's BIN (InBin), set
 * the umask to 077 (PrivateFiles) and hold an exclusive lock on the folder of their work folder.
 */
#include "core/app/SiteBackup.h"
#include "core/data/DbConn.h"
#include "core/data/Connection.h"
#include "core/base/IniFile.h"
#include "core/app/Startup.h"
#include "core/base/QmpError.h"
#include "core/app/Site.h"
#include "core/data/SiteMove.h"
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qmp {
namespace {

// Where a database is, for a progress line: its file, or server, port, database and role.
QString placeOf(const QString &, const ConnInfo &info)
{
    // SQLite shows its file name as the INI gave it; a server shows host:port/database and the
    // role, which after asAdministrator is the administrator's.
    if (info.driver == ConnInfo::Driver::SQLite)
        return info.file;
    return QStringLiteral("%1:%2/%3, %4").arg(info.host).arg(info.port).arg(info.database, info.user);
}

// ReadBackup compares exactly these bytes, the newline included, with the start of a file.
const QByteArray kMagic = "QMP460-SITE-BACKUP 1\n";
// Members of a backup follow this order; a database shared by several sets takes the place of its
// first set.
const SchemaSet kSets[] = {SchemaSet::Booking, SchemaSet::Message, SchemaSet::Rights, SchemaSet::Stock};

// Builds the error without throwing it; callers write throw fail(...).
QmpError fail(const QString &text) { return QmpError(-1, text); }

// Relative data sources of a site are relative to its BIN folder.
struct InBin
{
    // Set before the constructor body runs, so it holds the caller's folder; when the constructor
    // throws, the folder was never changed.
    QString previous = QDir::currentPath();
    explicit InBin(const QString &site)
    {
        if (!QFileInfo::exists(SiteIniFile(site)))
            throw fail(site + QStringLiteral(" is not a site (no DAT/IDPARAM.INI)"));
        // From here on relative paths resolve against BIN, so callers make their site and file
        // arguments absolute before building an InBin.
        QDir::setCurrent(site + QStringLiteral("/BIN"));
    }
    ~InBin() { QDir::setCurrent(previous); }
};

// The site's databases, grouped: sets that live in one database make one member.
struct SiteDb { QString connStr; ConnInfo info; QStringList sets; };
std::vector<SiteDb> siteDatabases(const QString &site)
{
    std::vector<SiteDb> out;
    std::map<QString, size_t> byPlace;
    for (SchemaSet set : kSets) {
        const QString cs = SiteConnStr(site, set);
        if (cs.isEmpty())
            throw fail(QStringLiteral("the site names no %1 database").arg(SchemaSetName(set)));
        const ConnInfo info = ParseConnStr(cs);
        if (!info.error.isEmpty())
            throw fail(info.error + QStringLiteral(" [") + MaskConnStr(cs) + QStringLiteral("]"));
        // SQLite files are keyed by absolute path (relative names resolve against BIN, since InBin
        // is active); servers by lower-cased host, port and database. The role is not in the key,
        // so two connection strings to one database with different users make one member, which
        // keeps the first set's connStr and info.
        const QString place = info.driver == ConnInfo::Driver::SQLite
                                  ? QStringLiteral("sqlite:") + QFileInfo(info.file).absoluteFilePath()
                                  : QStringLiteral("pg:%1:%2/%3").arg(info.host.toLower()).arg(info.port).arg(info.database);
        const auto it = byPlace.find(place);
        if (it != byPlace.end()) {
            out[it->second].sets << SchemaSetName(set);
            continue;
        }
        // Example: Booking and Stock name one file, Message and Rights two others. Then out holds
        // {Booking, Stock}, {Message}, {Rights}, as set names, and byPlace maps that file to 0.
        byPlace[place] = out.size();
        out.push_back({cs, info, {SchemaSetName(set)}});
    }
    return out;
}

// The site's server databases reached as the administrator's role of adminConn (the schemas'
// owner, who alone reads every table and may drop and restore them); unchanged without one.
std::vector<SiteDb> asAdministrator(std::vector<SiteDb> dbs, const QString &adminConn)
{
    if (adminConn.isEmpty())
        return dbs;
    const ConnInfo admin = ParseConnStr(adminConn);
    if (admin.driver != ConnInfo::Driver::PostgreSQL)
        throw fail(QStringLiteral("--db names the administrator's PostgreSQL connection [%1]").arg(MaskConnStr(adminConn)));
    for (SiteDb &db : dbs)
        if (db.info.driver == ConnInfo::Driver::PostgreSQL) {
            if (!SameServer(db.connStr, adminConn))
                throw fail(QStringLiteral("--db names another server than the site's (%1)").arg(MaskConnStr(db.connStr)));
            // Only the role and password change; host, port, database and connStr stay the site's,
            // and SQLite members are passed through untouched.
            db.info.user = admin.user;
            db.info.password = admin.password;
        }
    return dbs;
}

// Runs a PostgreSQL tool with the server, port and user (and the password) in its environment,
// never on its command line.
void runPgTool(const QString &name, const ConnInfo &info, const QStringList &args)
{
    const QString tool = PgTool(name);
    if (tool.isEmpty())
        throw fail(name + QStringLiteral(" was not found on PATH; install the PostgreSQL client programs "
                                         "(Debian package postgresql-client, of the server's version or newer)"));
    QProcess p;
    // The child gets this process's environment, with these keys overriding it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), info.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(info.port));
    env.insert(QStringLiteral("PGUSER"), info.user);
    env.insert(QStringLiteral("PGPASSWORD"), info.password);
    // libpq stops trying to connect after 30 seconds; waitForFinished(-1) below waits for the tool
    // with no limit of its own.
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("30"));
    p.setProcessEnvironment(env);
    p.start(tool, args);
    if (!p.waitForStarted() || !p.waitForFinished(-1))
        throw fail(name + QStringLiteral(" could not be run: ") + p.errorString());
    // A crash and a nonzero exit both fail; the tool's stderr, read after it ends, is the reason.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw fail(name + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
}

// A libpq conninfo value: quoted, with quotes and backslashes escaped.
QString conninfoValue(const QString &v)
{
    QString e = v;
    // Backslashes are escaped first, so those added before quotes are not doubled: O'Brien becomes
    // 'O\'Brien'. The result is passed as --dbname=dbname='...', so the whole name is one conninfo
    // value.
    e.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + e + QLatin1Char('\'');
}

// Drops the extension entries (and their comments) from a pg_restore list file.
void keepOnlyData(const QString &list)
{
    QFile f(list);
    if (!f.open(QIODevice::ReadOnly))
        throw fail(QStringLiteral("cannot read ") + list);
    QByteArray out;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        // A leading ';' makes a line a comment, which pg_restore --use-list skips; lines already
        // commented are kept as they are.
        if (!line.startsWith(';') && (line.contains(" EXTENSION ") || line.contains(" COMMENT - EXTENSION ")))
            out += ';' + line;
        else
            out += line;
    }
    f.close();
    // The list is rewritten in place.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(out) != out.size())
        throw fail(QStringLiteral("cannot write ") + list);
}

// Streams the file through SHA-256 and returns lowercase hex; *size (must not be null) gets the
// byte count once reading is done.
QString sha256Of(const QString &path, qint64 *size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw fail(QStringLiteral("cannot read ") + path + QStringLiteral(": ") + f.errorString());
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        throw fail(QStringLiteral("cannot read ") + path);
    *size = f.size();
    return QString::fromLatin1(h.result().toHex());
}

// Copies n bytes from in to out; false when either side fails.
bool copyBytes(QIODevice &in, QIODevice &out, qint64 n, QCryptographicHash *hash = nullptr)
{
    QByteArray buf;
    while (n > 0) {
        // Reads at most 1 MiB at a time, so 2.5 MiB goes as 1, 1 and 0.5 MiB. An empty read before
        // n bytes have arrived means a short or failing input and gives false, not a short copy.
        buf = in.read(qMin<qint64>(n, 1 << 20));
        if (buf.isEmpty())
            return false;
        if (hash) hash->addData(buf);
        if (out.write(buf) != buf.size())
            return false;
        n -= buf.size();
    }
    return true;
}

// Files and folders made while this lives are its maker's alone (a backup holds every database whole).
struct PrivateFiles
{
    // umask 077 strips group and other bits from everything created while this lives, QSaveFile's
    // and QTemporaryDir's files included: 0600 files, 0700 folders. The umask is process-wide, and
    // the destructor puts back the value it replaced.
    mode_t previous = ::umask(077);
    ~PrivateFiles() { ::umask(previous); }
};

// One backup or restore at a time in a folder; the lock goes with the process.
struct FolderLock
{
    int fd = -1;
    explicit FolderLock(const QDir &dir)
    {
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral(".qmpbak.lock")));
        // O_NOFOLLOW refuses a symbolic link at the lock's name. The file stays in the folder;
        // only the lock on it counts.
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            throw fail(QStringLiteral("cannot write in ") + dir.path());
        // LOCK_NB makes a second run fail at once instead of waiting. The lock ends when fd is
        // closed, by the destructor or by the process's end.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            throw fail(QStringLiteral("another backup or restore is running in ") + dir.path());
        }
    }
    ~FolderLock() { ::close(fd); }
};

// A folder for the pieces, beside the target file (on the same disk, so a full disk shows at once).
// With the folder's lock held, every .qmpbak-* folder there is what a killed run left: removed.
std::unique_ptr<QTemporaryDir> workDir(const QString &besides, std::unique_ptr<FolderLock> *lock)
{
    const QDir dir = QFileInfo(besides).absoluteDir();
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        throw fail(QStringLiteral("cannot create the folder ") + dir.path());
    *lock = std::make_unique<FolderLock>(dir);
    for (const QFileInfo &stale : dir.entryInfoList({QStringLiteral(".qmpbak-*")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks))
        QDir(stale.absoluteFilePath()).removeRecursively();
    // Callers declare lock before the returned folder, so the folder is destroyed (QTemporaryDir
    // removes it by default) while the lock is still held.
    auto tmp = std::make_unique<QTemporaryDir>(dir.filePath(QStringLiteral(".qmpbak-XXXXXX")));
    if (!tmp->isValid())
        throw fail(QStringLiteral("cannot write in ") + dir.path() + QStringLiteral(": ") + tmp->errorString());
    return tmp;
}
} // namespace

QString PgTool(const QString &name) { return QStandardPaths::findExecutable(name); }

QByteArray ReadBackupKey(const QString &keyFile)
{
    const QFileInfo fi(keyFile);
    if (!fi.isFile())
        throw fail(QStringLiteral("the backup key file %1 does not exist").arg(keyFile));
    // Any read or write bit for group or others refuses the file; the owner's bits are not
    // checked.
    if (fi.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther))
        throw fail(QStringLiteral("the backup key file %1 may be read by others: chmod 600 it").arg(keyFile));
    QFile f(keyFile);
    if (!f.open(QIODevice::ReadOnly))
        throw fail(QStringLiteral("cannot read the backup key file %1: %2").arg(keyFile, f.errorString()));
    // Surrounding whitespace, such as a final newline, is not part of the key; the 16-byte minimum
    // counts what remains.
    const QByteArray key = f.readAll().trimmed();
    if (key.size() < 16)
        throw fail(QStringLiteral("the backup key file %1 holds fewer than 16 bytes").arg(keyFile));
    return key;
}

QString SiteBackupKeyFile(const QString &site)
{
    return ReadProfileString(SiteIniFile(site), QStringLiteral("PARAM"), QStringLiteral("BackupKeyFile")).trimmed();
}

bool SetSiteBackupKeyFile(const QString &site, const QString &keyFile)
{
    // The path is stored absolute, resolved against the folder current at call time, so it names
    // the same file after InBin changes folder.
    return WriteINI(SiteIniFile(site), QStringLiteral("PARAM"), QStringLiteral("BackupKeyFile"), QFileInfo(keyFile).absoluteFilePath());
}

namespace {
QByteArray manifestMac(const QByteArray &json, const QByteArray &key)
{
    // Lowercase hex of HMAC-SHA256 over exactly the bytes given. BackupSite and ReadBackup both
    // pass the JSON line with its trailing newline, so the two agree byte for byte.
    return QMessageAuthenticationCode::hash(json, key, QCryptographicHash::Sha256).toHex();
}
const QByteArray kMacTag = "HMAC-SHA256 ";
}

QString DefaultBackupFile(const QString &site)
{
    return site + QStringLiteral("/BAK/SITE_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))
           + QStringLiteral(".qmpbak");
}

BackupInfo BackupSite(const QString &siteArg, const QString &fileArg, const BackupProgress &progress, const QByteArray &key,
                      const QString &adminConn)
{
    // Both are made absolute before InBin switches to BIN, so relative arguments resolve against
    // the caller's folder.
    const QString site = QDir(siteArg).absolutePath();
    const QString file = QFileInfo(fileArg).absoluteFilePath();
    InBin bin(site);
    const std::vector<SiteDb> dbs = asAdministrator(siteDatabases(site), adminConn);
    // Set before workDir, so the work folder and every piece in it are private.
    PrivateFiles privateFiles;
    std::unique_ptr<FolderLock> lock;
    auto tmp = workDir(file, &lock);

    BackupInfo info;
    info.made = QDateTime::currentDateTime();
    info.site = site;
    info.user = GetUserName();
    info.host = GetComputerName();
    info.keyed = !key.isEmpty();
    QStringList pieces;
    for (const SiteDb &db : dbs) {
        // Pieces are named m0, m1, ... and share their index with info.members.
        const QString piece = tmp->filePath(QStringLiteral("m%1").arg(pieces.size()));
        BackupMember m;
        m.sets = db.sets;
        if (db.info.driver == ConnInfo::Driver::SQLite) {
            m.kind = QStringLiteral("sqlite");
            DbConn c(QStringLiteral("backup"));
            if (!c.open(db.connStr))
                throw fail(QStringLiteral("cannot open %1: %2").arg(MaskConnStr(db.connStr), c.lastError()));
            // One statement, one read transaction: a consistent copy while the desks keep writing
            // (their commits wait for it, up to their busy timeout).
            try {
                // One statement writes a whole, compacted database file at piece; the path is
                // bound as a parameter.
                c.exec(QStringLiteral("VACUUM INTO ?"), {piece});
            } catch (const QmpError &e) {
                throw fail(QStringLiteral("the copy of %1 could not be written (disk full?): %2").arg(db.info.file, e.description));
            }
        } else {
            m.kind = QStringLiteral("pg");
            // --no-password makes pg_dump fail instead of prompting when the password in the
            // environment is not accepted.
            runPgTool(QStringLiteral("pg_dump"), db.info,
                      {QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--file=") + piece,
                       QStringLiteral("--dbname=dbname=") + conninfoValue(db.info.database)});
        }
        // Size and checksum come from the finished piece, so the manifest describes exactly the
        // bytes appended below.
        m.sha256 = sha256Of(piece, &m.size);
        if (progress)
            progress(QStringLiteral("%1 (%2): %3 bytes").arg(db.sets.join(QLatin1Char('+')), placeOf(db.connStr, db.info)).arg(m.size));
        info.members.push_back(m);
        pieces << piece;
    }

    QJsonArray members;
    for (const BackupMember &m : info.members)
        members.append(QJsonObject{{"sets", QJsonArray::fromStringList(m.sets)}, {"kind", m.kind},
                                   {"size", double(m.size)}, {"sha256", m.sha256}});
    const QJsonObject manifest{{"made", info.made.toString(Qt::ISODate)}, {"site", site}, {"user", info.user},
                               {"host", info.host}, {"keyed", info.keyed}, {"members", members}};

    // QSaveFile writes to a temporary file beside file and renames it over file only on commit; an
    // older file of that name stays until then.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw fail(QStringLiteral("cannot write ") + file + QStringLiteral(": ") + out.errorString());
    // ok chains every write: the first failure skips the later writes and ends the member loop.
    bool ok = out.write(kMagic) == kMagic.size();
    const QByteArray json = QJsonDocument(manifest).toJson(QJsonDocument::Compact) + '\n';
    ok = ok && out.write(json) == json.size();
    if (info.keyed) {
        const QByteArray mac = kMacTag + manifestMac(json, key) + '\n';
        ok = ok && out.write(mac) == mac.size();
    }
    for (size_t i = 0; ok && i < info.members.size(); ++i) {
        QFile in(pieces[qsizetype(i)]);
        // Exactly the manifest's size is copied for each piece, so ReadBackup can find each
        // member's offset as a running sum.
        ok = in.open(QIODevice::ReadOnly) && copyBytes(in, out, info.members[i].size);
    }
    if (!ok || !out.commit()) {
        // The reason is taken before cancelWriting discards the temporary file.
        const QString why = out.errorString();
        out.cancelWriting();
        throw fail(QStringLiteral("cannot write ") + file + QStringLiteral(" (disk full or no right to write?): ") + why
                   + QStringLiteral("; no backup file was left"));
    }
    // On return the destructors run in reverse order: the work folder is removed, then the lock,
    // umask and working folder are released.
    return info;
}

BackupInfo ReadBackup(const QString &file, const QByteArray &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw fail(QStringLiteral("cannot read ") + file + QStringLiteral(": ") + f.errorString());
    const QString notBackup = file + QStringLiteral(" is not a site backup of this program");
    // A file shorter than the header fails here too.
    if (f.read(kMagic.size()) != kMagic)
        throw fail(notBackup);
    // The limit keeps the manifest under 1 MiB; a longer one is cut, fails to parse and reads as
    // not a backup. The bytes kept include the newline the MAC covers.
    const QByteArray line = f.readLine(1 << 20);
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw fail(notBackup);
    const QJsonObject o = doc.object();
    BackupInfo info;
    info.made = QDateTime::fromString(o.value(QStringLiteral("made")).toString(), Qt::ISODate);
    info.site = o.value(QStringLiteral("site")).toString();
    info.user = o.value(QStringLiteral("user")).toString();
    info.host = o.value(QStringLiteral("host")).toString();
    info.keyed = o.value(QStringLiteral("keyed")).toBool();
    QByteArray mac;
    if (info.keyed) {
        // The signature line is read only when the manifest says keyed; trimming drops its
        // newline, leaving just the hex digits.
        mac = f.readLine(200);
        if (!mac.startsWith(kMacTag))
            throw fail(file + QStringLiteral(" is damaged (its signature line is missing); nothing was restored"));
        mac = mac.mid(kMacTag.size()).trimmed();
    }
    if (!key.isEmpty()) {
        // A backup swapped for another, even with checksums made anew, lacks the signature of the site's key.
        const QByteArray want = manifestMac(line, key);
        // With a key, an unkeyed backup is refused as well as a wrong signature; without a key, a
        // keyed file's signature is skipped. Lengths are compared first because CRYPTO_memcmp
        // takes equal lengths and compares in time that does not depend on where bytes differ.
        if (!info.keyed || mac.size() != want.size() || CRYPTO_memcmp(mac.constData(), want.constData(), size_t(want.size())) != 0)
            throw fail(file + QStringLiteral(" is not signed with this site's backup key; nothing was restored"));
    }
    // Members follow the header directly. Example: header and signature end at byte 300 and the
    // sizes are 1000 and 500: offsets are 300 and 1300, and the file must be exactly 1800 bytes.
    qint64 offset = f.pos();
    for (const QJsonValue &v : o.value(QStringLiteral("members")).toArray()) {
        const QJsonObject mo = v.toObject();
        BackupMember m;
        for (const QJsonValue &s : mo.value(QStringLiteral("sets")).toArray())
            m.sets << s.toString();
        m.kind = mo.value(QStringLiteral("kind")).toString();
        m.size = qint64(mo.value(QStringLiteral("size")).toDouble());
        m.sha256 = mo.value(QStringLiteral("sha256")).toString();
        m.offset = offset;
        offset += m.size;
        info.members.push_back(m);
    }
    // A missing or empty members array counts as not a backup.
    if (info.members.empty())
        throw fail(notBackup);
    if (offset != f.size())
        throw fail(file + QStringLiteral(" is damaged (its size is not the one its contents list); nothing was restored"));
    for (const BackupMember &m : info.members) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        f.seek(m.offset);
        qint64 n = m.size;
        while (n > 0) {
            const QByteArray buf = f.read(qMin<qint64>(n, 1 << 20));
            // A short read leaves n above zero and is reported like a wrong checksum.
            if (buf.isEmpty()) break;
            h.addData(buf);
            n -= buf.size();
        }
        if (n != 0 || QString::fromLatin1(h.result().toHex()) != m.sha256)
            throw fail(file + QStringLiteral(" is damaged (the copy of ") + m.sets.join(QLatin1Char('+'))
                       + QStringLiteral(" does not match its checksum); nothing was restored"));
    }
    return info;
}

void RestoreSite(const QString &siteArg, const QString &file, const BackupProgress &progress, const QByteArray &key,
                 const QString &adminConn)
{
    // The whole file and its signature are checked before the site is looked at.
    const BackupInfo info = ReadBackup(file, key);
    const QString site = QDir(siteArg).absolutePath();
    InBin bin(site);
    const std::vector<SiteDb> dbs = asAdministrator(siteDatabases(site), adminConn);

    // Where each member goes: the site's database of its first set, of the same kind.
    std::vector<const SiteDb *> targets;
    for (const BackupMember &m : info.members) {
        const SiteDb *target = nullptr;
        // Each set belongs to exactly one of dbs, so at most one database matches the member's
        // first set; the member's other sets are not compared.
        for (const SiteDb &db : dbs)
            if (db.sets.contains(m.sets.value(0)))
                target = &db;
        if (!target)
            throw fail(QStringLiteral("the backup holds an unknown database (%1)").arg(m.sets.join(QLatin1Char('+'))));
        const bool pg = target->info.driver == ConnInfo::Driver::PostgreSQL;
        // A copy goes back only into the same kind of database; a mismatch is refused before
        // anything is unpacked.
        if (pg != (m.kind == u"pg"))
            throw fail(QStringLiteral("the site's %1 database is now on %2, the backup holds a %3 copy; move the site back first")
                           .arg(m.sets.join(QLatin1Char('+')), pg ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"),
                                m.kind == u"pg" ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite")));
        targets.push_back(target);
    }

    // Every piece out of the file and checked before anything is replaced.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw fail(QStringLiteral("cannot read ") + file);
    PrivateFiles privateFiles;
    std::unique_ptr<FolderLock> lock;
    // "/x" only gives workDir a file name: the work folder and the lock are in site/BAK, the same
    // lock a backup to the default file takes, so the two exclude each other.
    auto tmp = workDir(site + QStringLiteral("/BAK/x"), &lock);
    QStringList pieces;
    for (const BackupMember &m : info.members) {
        const QString piece = tmp->filePath(QStringLiteral("m%1").arg(pieces.size()));
        QFile out(piece);
        in.seek(m.offset);
        // The flush comes before the SQLite check opens the piece by path.
        if (!out.open(QIODevice::WriteOnly) || !copyBytes(in, out, m.size) || !out.flush())
            throw fail(QStringLiteral("cannot unpack the backup into ") + tmp->path() + QStringLiteral(" (disk full?)"));
        if (m.kind == u"sqlite") {
            DbConn c(QStringLiteral("restore_check"));
            // This key, the key table, shadows the backup key parameter. s starts at Booking and
            // stays so when ParseSchemaSet does not set it.
            const QString key = [&] { SchemaSet s = SchemaSet::Booking; ParseSchemaSet(m.sets.value(0), s); return KeyTableOf(s); }();
            // quick_check answers exactly "ok" for a sound file. Anything else, or a missing key
            // table, stops the restore before any database is replaced.
            if (!c.open(QStringLiteral("Provider=SQLite;Data Source=") + piece) || c.scalar(QStringLiteral("PRAGMA quick_check")).toString() != u"ok"
                || !TableExists(c, key))
                throw fail(QStringLiteral("the copy of %1 in the backup is not a sound database; nothing was restored").arg(m.sets.join(QLatin1Char('+'))));
        }
        pieces << piece;
    }

    // Databases are replaced one after another. A failure ends the loop with earlier members
    // already restored and later ones untouched.
    for (size_t i = 0; i < info.members.size(); ++i) {
        const BackupMember &m = info.members[i];
        const SiteDb &db = *targets[i];
        if (m.kind == u"pg") {
            // Extensions (citext, pgcrypto) belong to the server's superuser and stay as they are:
            // the restore works on the list of the archive without them.
            const QString list = pieces[qsizetype(i)] + QStringLiteral(".list");
            // --list writes the archive's table of contents, which keepOnlyData then edits.
            runPgTool(QStringLiteral("pg_restore"), db.info, {QStringLiteral("--list"), QStringLiteral("--file=") + list, pieces[qsizetype(i)]});
            keepOnlyData(list);
            // --clean --if-exists drops each object before recreating it, without errors for
            // missing ones; --single-transaction with --exit-on-error makes this database's
            // restore all or nothing.
            runPgTool(QStringLiteral("pg_restore"), db.info,
                      {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
                       QStringLiteral("--exit-on-error"), QStringLiteral("--no-password"), QStringLiteral("--use-list=") + list,
                       QStringLiteral("--dbname=dbname=") + conninfoValue(db.info.database), pieces[qsizetype(i)]});
        } else {
            const QString path = QFileInfo(db.info.file).absoluteFilePath();
            // The old database stays in place until commit renames the new copy over it.
            QSaveFile out(path);
            QFile piece(pieces[qsizetype(i)]);
            if (!out.open(QIODevice::WriteOnly) || !piece.open(QIODevice::ReadOnly) || !copyBytes(piece, out, m.size))
                throw fail(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + out.errorString());
            // A journal of the replaced file must not be played into the restored one.
            for (const char *suffix : {"-journal", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(suffix));
            // Journals go before the rename, so the restored file never sits beside the replaced
            // file's journal.
            if (!out.commit())
                throw fail(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + out.errorString());
        }
        // Progress is reported only once the database is in place.
        if (progress)
            progress(QStringLiteral("%1 restored (%2)").arg(m.sets.join(QLatin1Char('+')), placeOf(db.connStr, db.info)));
    }
}

}
