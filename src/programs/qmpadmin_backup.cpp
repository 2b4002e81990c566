// qmpadmin backup --site DIR [--to FILE] [--db CONN] [--key-file FILE]: a consistent copy of the site's four
// databases, taken while the desks keep working; signed with the site's backup key when it has one.
// qmpadmin restore --site DIR --from FILE [--db CONN] [--key-file FILE] [--yes]: puts them back, after
// a confirmation; CONN is the administrator's connection for a site on a server.
#include "CommandRegistry.h"
#include "core/base/QmpError.h"
#include "core/app/SiteBackup.h"
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

static void say(const QString &line)
{
    std::printf("  %s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

static int runBackup(const QStringList &args)
{
    const QString site = qmp::OptionValue(args, QStringLiteral("--site"));
    if (site.isEmpty()) {
        std::fprintf(stderr, "qmpadmin backup: --site DIR is required\n");
        return 64;
    }
    const QString dir = QDir(site).absolutePath();
    const QString file = qmp::OptionValue(args, QStringLiteral("--to"), qmp::DefaultBackupFile(dir));
    try {
        // A key given once becomes the site's: every later restore asks for a backup signed with it.
        QString keyFile = qmp::OptionValue(args, QStringLiteral("--key-file"));
        if (keyFile.isEmpty())
            keyFile = qmp::SiteBackupKeyFile(dir);
        const QByteArray key = keyFile.isEmpty() ? QByteArray() : qmp::ReadBackupKey(keyFile);
        if (!keyFile.isEmpty() && qmp::SiteBackupKeyFile(dir) != QFileInfo(keyFile).absoluteFilePath()
            && !qmp::SetSiteBackupKeyFile(dir, keyFile))
            throw QmpError(-1, QStringLiteral("cannot record the backup key file in the site's INI"));
        qmp::BackupSite(dir, file, say, key, qmp::OptionValue(args, QStringLiteral("--db")));
    } catch (const QmpError &e) {
        std::fprintf(stderr, "qmpadmin backup: %s\n", qUtf8Printable(e.description));
        return 1;
    }
    std::printf("backup written: %s\n", qUtf8Printable(QFileInfo(file).absoluteFilePath()));
    return 0;
}

static int runRestore(const QStringList &args)
{
    const QString site = qmp::OptionValue(args, QStringLiteral("--site"));
    const QString file = qmp::OptionValue(args, QStringLiteral("--from"));
    if (site.isEmpty() || file.isEmpty()) {
        std::fprintf(stderr, "qmpadmin restore: --site DIR and --from FILE are required\n");
        return 64;
    }
    const QString dir = QDir(site).absolutePath();
    try {
        // A site with a backup key restores only backups signed with it.
        QString keyFile = qmp::OptionValue(args, QStringLiteral("--key-file"));
        if (keyFile.isEmpty())
            keyFile = qmp::SiteBackupKeyFile(dir);
        const QByteArray key = keyFile.isEmpty() ? QByteArray() : qmp::ReadBackupKey(keyFile);
        const qmp::BackupInfo info = qmp::ReadBackup(file, key);
        std::printf("backup of %s\n  made %s by %s on %s%s\n", qUtf8Printable(info.site),
                    qUtf8Printable(info.made.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))),
                    qUtf8Printable(info.user.isEmpty() ? QStringLiteral("(unknown)") : info.user),
                    qUtf8Printable(info.host.isEmpty() ? QStringLiteral("(unknown)") : info.host),
                    info.keyed ? (key.isEmpty() ? ", signed (not checked: no key given)" : ", signature checked") : "");
        for (const qmp::BackupMember &m : info.members)
            std::printf("  %s (%s, %lld bytes)\n", qUtf8Printable(m.sets.join(QLatin1Char('+'))), qUtf8Printable(m.kind),
                        static_cast<long long>(m.size));
        if (!args.contains(QStringLiteral("--yes"))) {
            std::printf("This replaces every database of the site %s with the backup; stop every desk first.\n"
                        "Type YES to restore: ", qUtf8Printable(dir));
            std::fflush(stdout);
            QTextStream in(stdin);
            if (in.readLine().trimmed() != u"YES") {
                std::printf("nothing restored\n");
                return 1;
            }
        }
        qmp::RestoreSite(dir, file, say, key, qmp::OptionValue(args, QStringLiteral("--db")));
    } catch (const QmpError &e) {
        std::fprintf(stderr, "qmpadmin restore: %s\n", qUtf8Printable(e.description));
        return 1;
    }
    std::printf("restored from %s\n", qUtf8Printable(file));
    return 0;
}

static const qmp::RegisterCommand regBackup("backup", "--site DIR [--to FILE] [--db \"<administrator connection>\"] [--key-file FILE]", runBackup);
static const qmp::RegisterCommand regRestore("restore", "--site DIR --from FILE [--db \"<administrator connection>\"] [--key-file FILE] [--yes]",
                                             runRestore);
