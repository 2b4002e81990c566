// qmpadmin user add|passwd|grant|list: users and rights of the rights database.
//   qmpadmin user add    --site DIR --user ID --group GRP [--name NAME]   (password on standard input)
//   qmpadmin user passwd --site DIR --user ID                             (password on standard input)
//   qmpadmin user grant  --site DIR --group GRP --prog PROG [--flags YYYYYY]
//   qmpadmin user list   --site DIR
// --db "<connection string>" names the rights database in place of a site's IDMENUCNT.
// Passwords are never taken from the command line.
#include "CommandRegistry.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/base/IniFile.h"
#include "core/app/Passwords.h"
#include "core/app/Rights.h"
#include "core/app/Site.h"
#include <QDir>
#include <QSqlQuery>
#include <cstdio>
#include <unistd.h>

namespace {

// Appends the newline before converting, so each call writes exactly one UTF-8 line to standard
// output.
void print(const QString &line)
{
    std::fputs(qUtf8Printable(line + QLatin1Char('\n')), stdout);
}

// Prefixes the message with the command's name on standard error and returns 1, so a caller can
// end with "return fail(...)".
int fail(const QString &text)
{
    std::fprintf(stderr, "qmpadmin user: %s\n", qUtf8Printable(text));
    return 1;
}

// An explicit --db wins. Only when it is absent does --site supply the connection string from the
// site's ini file. On false the reason has already been printed.
bool openRights(const QStringList &args, DbConn &rights)
{
    QString cs = qmp::OptionValue(args, QStringLiteral("--db"));
    const QString site = qmp::OptionValue(args, QStringLiteral("--site"));
    if (cs.isEmpty() && !site.isEmpty()) {
        // The absolute path is taken before the working directory moves to BIN, so a relative
        // --site is resolved against the directory the command started in.
        const QString dir = QDir(site).absolutePath();
        cs = qmp::SiteMenuCntStr(qmp::SiteIniFile(dir));
        QDir::setCurrent(dir + QStringLiteral("/BIN")); // relative data sources are relative to BIN
    }
    if (cs.isEmpty()) {
        fail(QStringLiteral("--site DIR (with PARAM/IDMENUCNT in DAT/IDPARAM.INI) or --db CONN is required"));
        return false;
    }
    if (!rights.open(cs)) {
        fail(QStringLiteral("cannot open %1: %2").arg(MaskConnStr(cs), rights.lastError()));
        return false;
    }
    return true;
}

// The new password: one line of standard input; on a terminal asked twice without echo.
bool readNewPassword(QString *password)
{
    if (!qmp::ReadSecretLine(QStringLiteral("new password: "), password)) {
        fail(QStringLiteral("no password on standard input"));
        return false;
    }
    // Piped input gives a single line and is accepted as it is. Only a terminal is asked a second
    // time, and any mismatch rejects both entries.
    if (isatty(STDIN_FILENO)) {
        QString again;
        if (!qmp::ReadSecretLine(QStringLiteral("again: "), &again) || again != *password) {
            fail(QStringLiteral("the passwords differ"));
            return false;
        }
    }
    return true;
}

// The first argument picks the action. Each action checks its own options before opening the
// database, so a usage error never touches it. The result is 0 on success and 1 on any failure.
int runUser(const QStringList &args)
{
    const QString action = args.value(0);
    const QString user = qmp::OptionValue(args, QStringLiteral("--user"));
    const QString group = qmp::OptionValue(args, QStringLiteral("--group"));
    // This is checked for every action, before any option is used or the database is opened.
    if (args.contains(QStringLiteral("--password")) || args.contains(QStringLiteral("--pwd")))
        return fail(QStringLiteral("passwords are read from standard input, never from the command line"));
    // The connection is named here but opened only inside openRights, by the actions that have
    // passed their option checks.
    DbConn rights(QStringLiteral("qmpadmin_user"));
    QString error;

    if (action == u"add") {
        if (user.isEmpty() || group.isEmpty())
            return fail(QStringLiteral("add needs --user ID and --group GRP"));
        QString password;
        // The short-circuit order means a database that cannot be opened fails before the password
        // prompt appears.
        if (!openRights(args, rights) || !readNewPassword(&password))
            return 1;
        if (!qmp::AddUser(rights, user, group, qmp::OptionValue(args, QStringLiteral("--name")), password, &error))
            return fail(error);
        print(QStringLiteral("user %1 added to group %2").arg(user, group));
        return 0;
    }
    if (action == u"passwd") {
        if (user.isEmpty())
            return fail(QStringLiteral("passwd needs --user ID"));
        QString password;
        if (!openRights(args, rights) || !readNewPassword(&password))
            return 1;
        if (!qmp::SetUserPassword(rights, user, password, &error))
            return fail(error);
        print(QStringLiteral("password of %1 changed").arg(user));
        return 0;
    }
    if (action == u"grant") {
        // Program and flags are upper-cased. The flags default to six Y's, one per right in the
        // order printed below: run, add, delete, update, query, print.
        const QString prog = qmp::OptionValue(args, QStringLiteral("--prog")).toUpper();
        const QString flags = qmp::OptionValue(args, QStringLiteral("--flags"), QStringLiteral("YYYYYY")).toUpper();
        if (group.isEmpty() || prog.isEmpty())
            return fail(QStringLiteral("grant needs --group GRP and --prog PROG"));
        if (!openRights(args, rights))
            return 1;
        if (!qmp::GrantRight(rights, group, prog, flags, &error))
            return fail(error);
        print(QStringLiteral("group %1, program %2: run/add/delete/update/query/print = %3").arg(group, prog, flags));
        return 0;
    }
    if (action == u"list") {
        if (!openRights(args, rights))
            return 1;
        print(QStringLiteral("user\tgroup\tname\tpassword"));
        // Only the kind of stored password is shown, never its text. An empty value shows
        // "(none)", a hash shows "hash", and anything else shows "old form".
        QSqlQuery u = rights.query(QStringLiteral("Select UserID, GrpID, UserName, UserPwd From ID_User Order By UserID"));
        while (u.next()) {
            const QString pwd = u.value(3).toString();
            print(QStringList{u.value(0).toString(), u.value(1).toString(), u.value(2).toString(),
                              pwd.isEmpty() ? QStringLiteral("(none)") : qmp::IsPasswordHash(pwd) ? QStringLiteral("hash") : QStringLiteral("old form")}
                      .join(QLatin1Char('\t')));
        }
        // An empty line separates the user table from the rights table.
        print(QString());
        print(QStringLiteral("group\tprogram\tR A D U Q P"));
        QSqlQuery r = rights.query(QStringLiteral("Select GrpID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag From ID_Right Order By GrpID, ProgID"));
        while (r.next()) {
            QStringList flags;
            // Columns 2 to 7 are the six flags. A blank or space-only flag prints as "-", so flags
            // Y, "", N, Y, Y, " " show as "Y - N Y Y -".
            for (int i = 2; i < 8; ++i)
                flags << (r.value(i).toString().trimmed().isEmpty() ? QStringLiteral("-") : r.value(i).toString().trimmed());
            print(r.value(0).toString() + QLatin1Char('\t') + r.value(1).toString() + QLatin1Char('\t') + flags.join(QLatin1Char(' ')));
        }
        return 0;
    }
    // This also covers a call with no action at all: args.value(0) is then empty and the quotes
    // show nothing.
    return fail(QStringLiteral("unknown action \"%1\"; use add, passwd, grant or list").arg(action));
}

}  // namespace

// Registration runs during static initialisation, adding "user" with this usage text to the
// command registry.
static const qmp::RegisterCommand reg("user",
                                      "add --user ID --group GRP [--name NAME] | passwd --user ID | "
                                      "grant --group GRP --prog PROG [--flags YYYYYY] | list; with --site DIR or --db CONN; "
                                      "passwords on standard input",
                                      runUser);
