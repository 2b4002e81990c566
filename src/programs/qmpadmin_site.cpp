// qmpadmin site --new DIR [--name HOTEL] [--db CONN]: an empty site for a real hotel (schemas,
// message texts, one user ADMIN whose password is read from standard input).
#include "CommandRegistry.h"
#include "core/app/Passwords.h"
#include "core/base/QmpError.h"
#include "core/app/SiteAdmin.h"
#include <QDir>
#include <cstdio>
#include <unistd.h>

// --new is required, and --password is refused outright so a password never sits in the arguments.
// ADMIN's password is read from standard input and must not be empty.
static int runSite(const QStringList &args)
{
    const QString dir = qmp::OptionValue(args, QStringLiteral("--new"));
    if (dir.isEmpty()) {
        std::fprintf(stderr, "qmpadmin site: --new DIR is required\n");
        return 64;
    }
    if (args.contains(QStringLiteral("--password"))) {
        std::fprintf(stderr, "qmpadmin site: passwords are read from standard input, never from the command line\n");
        return 64;
    }
    QString password, again;
    if (!qmp::ReadSecretLine(QStringLiteral("password of ADMIN: "), &password) || password.isEmpty()) {
        std::fprintf(stderr, "qmpadmin site: no password for ADMIN on standard input\n");
        return 1;
    }
    // The second entry is asked only when standard input is a terminal, so a piped password needs
    // a single line. At a terminal, a missing or different second entry exits with 1 before
    // anything is created.
    if (isatty(STDIN_FILENO) && (!qmp::ReadSecretLine(QStringLiteral("again: "), &again) || again != password)) {
        std::fprintf(stderr, "qmpadmin site: the passwords differ\n");
        return 1;
    }
    try {
        // CreateEmptySite gets the --new value as given; --name and --db are passed as empty
        // strings when absent. Any QmpError exits with 1 and its description.
        qmp::CreateEmptySite(dir, qmp::OptionValue(args, QStringLiteral("--name")), qmp::OptionValue(args, QStringLiteral("--db")), password);
    } catch (const QmpError &e) {
        std::fprintf(stderr, "qmpadmin site: %s\n", qUtf8Printable(e.description));
        return 1;
    }
    // The absolute site path is printed twice: once as the new site and once inside the suggested
    // user add command.
    std::printf("new site ready in %s: log in as ADMIN, then add users with qmpadmin user add --site %s\n",
                qUtf8Printable(QDir(dir).absolutePath()), qUtf8Printable(QDir(dir).absolutePath()));
    return 0;
}

static const qmp::RegisterCommand reg("site", "--new DIR [--name \"<hotel name>\"] [--db \"<connection string>\"]  (ADMIN's password on standard input)",
                                      runSite);
