/*
 * Administers whole sites: it moves database sets into a target, points a site's INI at it, and
 * creates a new site with empty databases and an ADMIN user. It also prepares a PostgreSQL
 * database with two roles: an administrator's role that owns the tables and a desks' role with
 * narrower rights. Operations that need relative data sources switch to the site's BIN folder, and
 * a local destructor restores the previous folder on every exit, throws included. The PostgreSQL
 * setup runs in one transaction: roles first, then setupSite (ownership, schemas made as the
 * administrator, desk grants, login functions). Every error is thrown as QmpError.
 */
#include "core/app/SiteAdmin.h"
#include "core/data/DbConn.h"
#include "core/data/Messages.h"
#include "core/base/IniFile.h"
#include "core/app/Passwords.h"
#include "core/app/ServerLogins.h"
#include "core/base/QmpError.h"
#include "core/app/Site.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <memory>

namespace qmp {

std::vector<MovedTable> MoveSiteData(const SiteMoveRequest &r)
{
    if (r.to.isEmpty() || r.sets.empty() || (r.site.isEmpty() && r.from.isEmpty()))
        throw QmpError(-1, QStringLiteral("a target, the sets and a source or a site are needed"));
    // A source connection string is one database, so it can stand for only one set.
    if (!r.from.isEmpty() && r.sets.size() != 1)
        throw QmpError(-1, QStringLiteral("a source connection string names one database: give its set"));
    // The string the desks will use for the target; it defaults to the target itself.
    const QString deskConn = r.deskConn.isEmpty() ? r.to : r.deskConn;
    const QString previous = QDir::currentPath();
    // Declared before any folder change, so each throw below still returns to the previous folder.
    struct Restore { QString dir; ~Restore() { QDir::setCurrent(dir); } } restore{previous};
    if (!r.site.isEmpty()) {
        if (!QFile::exists(SiteIniFile(r.site)))
            throw QmpError(-1, r.site + QStringLiteral(" is not a site (no DAT/IDPARAM.INI)"));
        QDir::setCurrent(r.site + QStringLiteral("/BIN")); // relative data sources are relative to BIN
    }

    // One connection per distinct source database.
    std::vector<std::unique_ptr<DbConn>> conns;
    std::vector<MoveSource> sources;
    QStringList opened;
    for (SchemaSet set : r.sets) {
        const QString cs = r.from.isEmpty() ? SiteConnStr(r.site, set) : r.from;
        if (cs.isEmpty())
            throw QmpError(-1, QStringLiteral("the site names no %1 database").arg(SchemaSetName(set)));
        // Sets whose strings are equal share one connection, and conns stays in step with opened.
        // For example, a server site with all four sets on one string opens only move_from_0, and
        // every source points at it.
        qsizetype i = opened.indexOf(cs);
        if (i < 0) {
            auto c = std::make_unique<DbConn>(QStringLiteral("move_from_%1").arg(opened.size()));
            if (!c->open(cs))
                throw QmpError(-1, QStringLiteral("cannot open the source %1: %2").arg(MaskConnStr(cs), c->lastError()));
            conns.push_back(std::move(c));
            opened << cs;
            i = opened.size() - 1;
        }
        sources.push_back({conns[size_t(i)].get(), set});
    }
    DbConn target(QStringLiteral("move_to"));
    if (!target.open(r.to, true))
        throw QmpError(-1, QStringLiteral("cannot open the target %1: %2").arg(MaskConnStr(r.to), target.lastError()));

    MoveOptions options = r.options;
    const auto moves = [&](SchemaSet s) { return std::find(r.sets.begin(), r.sets.end(), s) != r.sets.end(); };
    // The booking database's CntWNLStr is rewritten only when booking and stock both move from a
    // site, so the desks find the stock data where it now lives.
    if (!r.site.isEmpty() && moves(SchemaSet::Booking) && moves(SchemaSet::Stock))
        options.beforeCommit = [&](DbConn &c) {
            // The desk reads the stock database named in the booking database's parameters.
            c.exec(QStringLiteral("UPDATE xxPARAM SET ParamValue = ? WHERE ParamID = 'CntWNLStr'"), {deskConn});
        };
    return MoveSets(sources, target, options);
}

bool PointSiteAt(const SiteMoveRequest &r)
{
    const QString deskConn = r.deskConn.isEmpty() ? r.to : r.deskConn;
    // Every set gets the same string; the first INI write that fails stops the loop, and earlier
    // sets stay changed.
    for (SchemaSet set : r.sets)
        if (!SetSiteConnStr(r.site, set, deskConn))
            return false;
    return true;
}

void CreateEmptySite(const QString &siteArg, const QString &hotelName, const QString &dbConn, const QString &adminPassword)
{
    // Made absolute because the current folder changes to BIN below.
    const QString site = QDir(siteArg).absolutePath();
    const QString ini = SiteIniFile(site);
    // An existing INI is refused before any folder or database is made.
    if (QFile::exists(ini))
        throw QmpError(-1, site + QStringLiteral(" already holds a site (DAT/IDPARAM.INI); nothing was changed"));
    if (adminPassword.isEmpty())
        throw QmpError(-1, QStringLiteral("the ADMIN user needs a password"));
    for (const char *sub : {"BIN", "DAT", "LOG", "BAK", "RSVBAK", "DAT/TEMPLATE", "DAT/EO"})
        if (!QDir().mkpath(site + QLatin1Char('/') + QLatin1String(sub)))
            throw QmpError(-1, QStringLiteral("cannot create ") + site + QLatin1Char('/') + QLatin1String(sub));

    // Site backups hold every database whole: the administrator's alone.
    QFile::setPermissions(site + QStringLiteral("/BAK"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const bool server = !dbConn.isEmpty();
    // The order matches sets[]. A server string puts all four sets in one database. SQLite paths
    // are relative to BIN, so "../DAT/QMPDATA.DB" lands in the site's DAT.
    const QString conn[] = {server ? dbConn : QStringLiteral("Provider=SQLite;Data Source=../DAT/QMPDATA.DB"),
                            server ? dbConn : QStringLiteral("Provider=SQLite;Data Source=IDMSG.MDB"),
                            server ? dbConn : QStringLiteral("Provider=SQLite;Data Source=../DAT/IDMENU.DB"),
                            server ? dbConn : QStringLiteral("Provider=SQLite;Data Source=../DAT/WNL.DB")};
    const SchemaSet sets[] = {SchemaSet::Booking, SchemaSet::Message, SchemaSet::Rights, SchemaSet::Stock};

    const QString previous = QDir::currentPath();
    struct Restore { QString dir; ~Restore() { QDir::setCurrent(dir); } } restore{previous};
    QDir::setCurrent(site + QStringLiteral("/BIN"));
    for (int i = 0; i < 4; ++i) {
        DbConn c(QStringLiteral("newsite"));
        if (!c.open(conn[i], true))
            throw QmpError(-1, QStringLiteral("cannot open %1: %2").arg(MaskConnStr(conn[i]), c.lastError()));
        CreateSchema(c, sets[i]);
        // After CreateSchema, a key table with rows means this target already holds that set, so
        // it is refused instead of filled twice.
        if (c.scalar(QStringLiteral("SELECT count(*) FROM ") + KeyTableOf(sets[i])).toLongLong() > 0)
            throw QmpError(-1, QStringLiteral("%1 already holds a %2 database").arg(MaskConnStr(conn[i]), SchemaSetName(sets[i])));
        // The messages commit in their own transaction, so this set skips the DbTransaction below.
        if (sets[i] == SchemaSet::Message) {
            FillDemoMessages(c); // the program's message texts, in a transaction of its own
            continue;
        }
        DbTransaction tx(c);
        if (sets[i] == SchemaSet::Rights) {
            // ADMIN's password is stored through HashPassword, never as typed. Group ADMIN gets
            // every flag on QMP460 and QMP160.
            c.exec(QStringLiteral("INSERT INTO ID_User (UserID, UserPwd, GrpID, UserName) VALUES ('ADMIN', ?, 'ADMIN', ?)"),
                   {HashPassword(adminPassword), QStringLiteral("系統管理員")});
            for (const char *prog : {"QMP460", "QMP160"})
                c.exec(QStringLiteral("INSERT INTO ID_Right (GrpID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag) "
                                      "VALUES ('ADMIN', ?, 'Y', 'Y', 'Y', 'Y', 'Y', 'Y')"), {QString::fromLatin1(prog)});
        } else if (sets[i] == SchemaSet::Booking) {
            // The booking parameter names the stock database, the same entry MoveSiteData
            // rewrites.
            c.exec(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('CntWNLStr', ?)"), {conn[3]});
        }
        tx.commit();
    }

    const QString param = QStringLiteral("PARAM");
    // The INI is written last, so the folder counts as a site for the check above only after all
    // four databases were made. DBPWD uses the default key that readers fall back to when DBPWDKEY
    // is missing.
    const std::pair<const char *, QString> values[] = {
        {"CustName", hotelName}, {"Calendar", QStringLiteral("YYYY/MM/DD")}, {"DateSep", QStringLiteral("/")},
        {"AmtFmt", QStringLiteral("#,##0")}, {"IDMSG", server ? dbConn : QStringLiteral("IDMSG.MDB")}, {"LogoFile", QString()},
        {"DBCNT", StripPassword(conn[0])}, {"DBPWD", ScrambleDbPwd(ParseConnStr(conn[0]).password, QStringLiteral("QX_VEN"))},
        {"IDMENUCNT", conn[2]}, {"WNLCNT", conn[3]}, {"APID", QStringLiteral("QMP")},
    };
    for (const auto &[k, v] : values)
        if (!WriteINI(ini, param, QString::fromLatin1(k), v))
            throw QmpError(-1, QStringLiteral("cannot write ") + ini);
}

namespace {
// A statement built by the server from bound values with format() (identifiers by %I, literals
// by %L), so no name or password is ever spliced into SQL text here.
void execFormatted(DbConn &c, const QString &pattern, const QVariantList &values, bool secret = false)
{
    // One "?::text" per value. Two values give "SELECT format(?::text, ?::text, ?::text)", with
    // the pattern bound first; the server returns the finished statement, which runs as plain SQL.
    QStringList marks;
    for (qsizetype i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?::text");
    const QString sql = c.scalar(QStringLiteral("SELECT format(?::text, ") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                                 QVariantList{pattern} + values).toString();
    QSqlQuery q(c.db());
    // With secret, the error shows only the pattern, keeping passwords out of the message.
    if (!q.exec(sql))
        throw QmpError(-1, DbErrorText(q.lastError()) + QStringLiteral(" [") + (secret ? pattern : sql) + QStringLiteral("]"));
}
}

namespace {
void checkRoleNames(DbConn &c, const QString &adminRole, const QString &deskRole)
{
    if (!c.isPg())
        throw QmpError(-1, QStringLiteral("database roles are for a PostgreSQL server"));
    // Lower-case names of 1 to 63 characters, starting with a letter or "_", within PostgreSQL's
    // identifier length.
    static const QRegularExpression name(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    for (const QString &role : {adminRole, deskRole})
        if (!name.match(role).hasMatch())
            throw QmpError(-1, QStringLiteral("role name \"%1\": use lower-case letters, digits and \"_\"").arg(role));
    // The desks' role must differ, since the administrator's role owns the tables and the login
    // functions.
    if (adminRole == deskRole)
        throw QmpError(-1, QStringLiteral("the desks' role and the administrator's role must differ"));
}

bool roleExists(DbConn &c, const QString &role)
{
    return c.scalar(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = ?"), {role}).toInt() > 0;
}

// Schemas, ownership, the login functions and the desks' rights; in the caller's transaction.
void setupSite(DbConn &c, const QString &adminRole, const QString &deskRole);
}

void SetupPgRoles(DbConn &c, const QString &adminRole, const QString &adminPassword, const QString &deskRole, const QString &deskPassword)
{
    checkRoleNames(c, adminRole, deskRole);
    if (adminPassword.isEmpty() || deskPassword.isEmpty())
        throw QmpError(-1, QStringLiteral("both roles need a password"));

    // Roles and site setup commit together or not at all.
    DbTransaction tx(c);
    // The statements that carry passwords stay out of the server's statement log.
    if (c.scalar(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")).toBool())
        c.exec(QStringLiteral("SET LOCAL log_statement = 'none'"));
    for (const auto &[role, pwd] : {std::pair{adminRole, adminPassword}, std::pair{deskRole, deskPassword}}) {
        // An existing role gets ALTER, so running again changes its password instead of failing.
        execFormatted(c, roleExists(c, role) ? QStringLiteral("ALTER ROLE %I LOGIN PASSWORD %L") : QStringLiteral("CREATE ROLE %I LOGIN PASSWORD %L"),
                      {role, pwd}, true);
    }
    setupSite(c, adminRole, deskRole);
    tx.commit();
}

// Reruns setupSite without touching passwords; both roles must already exist.
void UpgradePgSite(DbConn &c, const QString &adminRole, const QString &deskRole)
{
    checkRoleNames(c, adminRole, deskRole);
    for (const QString &role : {adminRole, deskRole})
        if (!roleExists(c, role))
            throw QmpError(-1, QStringLiteral("no role %1 on this server: set the site up with pg-setup (without --upgrade)").arg(role));
    DbTransaction tx(c);
    setupSite(c, adminRole, deskRole);
    tx.commit();
}

namespace {
void setupSite(DbConn &c, const QString &adminRole, const QString &deskRole)
{
    c.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
    // Both roles may connect and make temporary tables in the current database.
    execFormatted(c, QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %I TO %I, %I"),
                  {c.scalar(QStringLiteral("SELECT current_database()")).toString(), adminRole, deskRole});
    execFormatted(c, QStringLiteral("GRANT USAGE, CREATE ON SCHEMA public TO %I"), {adminRole});
    execFormatted(c, QStringLiteral("GRANT USAGE ON SCHEMA public TO %I"), {deskRole});
    // The desks' role gets only USAGE on public, and CREATE is taken from PUBLIC, so desks cannot
    // create objects there.
    c.exec(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));

    const SchemaSet sets[] = {SchemaSet::Booking, SchemaSet::Message, SchemaSet::Rights, SchemaSet::Stock};
    // Tables made earlier by another role (a move as the superuser) are handed to the administrator.
    for (SchemaSet set : sets)
        for (const Table &t : SchemaTables(set))
            if (TableExists(c, t.name))
                execFormatted(c, QStringLiteral("ALTER TABLE %I OWNER TO %I"), {t.name.toLower(), adminRole});
    // The function's owner changes only when a function of that name exists.
    if (c.scalar(QStringLiteral("SELECT count(*) FROM pg_proc WHERE proname = 'getnonext'")).toInt() > 0)
        execFormatted(c, QStringLiteral("ALTER FUNCTION getnonext(varchar, varchar) OWNER TO %I"), {adminRole});
    // Tables that CreateSchema makes now are owned by the administrator's role. RESET ROLE returns
    // to the connecting role for the grants and for CreateServerLogins, which needs a superuser's
    // connection.
    execFormatted(c, QStringLiteral("SET LOCAL ROLE %I"), {adminRole});
    for (SchemaSet set : sets)
        CreateSchema(c, set);
    c.exec(QStringLiteral("RESET ROLE"));

    auto grant = [&](const QString &privileges, const QString &table) {
        execFormatted(c, QStringLiteral("GRANT ") + privileges + QStringLiteral(" ON TABLE %I TO %I"), {table.toLower(), deskRole});
    };
    // Booking tables get full row rights; message and stock tables are read-only. Of the rights
    // set, only ID_Right is granted here.
    for (const Table &t : SchemaTables(SchemaSet::Booking))
        grant(QStringLiteral("SELECT, INSERT, UPDATE, DELETE"), t.name);
    for (SchemaSet set : {SchemaSet::Message, SchemaSet::Stock})
        for (const Table &t : SchemaTables(set))
            grant(QStringLiteral("SELECT"), t.name);
    grant(QStringLiteral("SELECT"), QStringLiteral("ID_Right"));
    // Sequence rights let desk inserts draw values from the sequences in public.
    execFormatted(c, QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO %I"), {deskRole});
    execFormatted(c, QStringLiteral("GRANT EXECUTE ON FUNCTION getnonext(varchar, varchar) TO %I"), {deskRole});
    // Logins, failures, tickets and passwords only through the administrator's functions.
    CreateServerLogins(c, adminRole, deskRole);
}
}

}
