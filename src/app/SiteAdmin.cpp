/*
 * Moves a site's schema sets into a target database. It checks the request, opens one source
 * connection per distinct connection string, opens the target and hands everything to MoveSets.
 * PointSiteAt then writes the desk connection string into the site for each set.
 */
#include "SiteAdmin.h"
#include "DbConn.h"
#include "QmpError.h"
#include "Site.h"
#include <QDir>
#include <QFile>
#include <algorithm>
#include <memory>

namespace qmp {

std::vector<MovedTable> MoveSiteData(const SiteMoveRequest &r)
{
    if (r.to.isEmpty() || r.sets.empty() || (r.site.isEmpty() && r.from.isEmpty()))
        throw QmpError(-1, QStringLiteral("a target, the sets and a source or a site are needed"));
    if (!r.from.isEmpty() && r.sets.size() != 1)
        throw QmpError(-1, QStringLiteral("a source connection string names one database: give its set"));
    // Without a separate desk string, the desks are pointed at the target itself.
    const QString deskConn = r.deskConn.isEmpty() ? r.to : r.deskConn;
    const QString previous = QDir::currentPath();
    // Restores the previous working directory on every exit, including a throw.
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
        // Sets that name the same string share a connection: booking and stock on one database
        // give one "move_from_0" connection and two sources.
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
    // Set only when a site moves both booking and stock; it replaces any beforeCommit given in
    // r.options.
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
    // Stops at the first failing set, and sets already written keep the new string. An empty set
    // list gives true.
    for (SchemaSet set : r.sets)
        if (!SetSiteConnStr(r.site, set, deskConn))
            return false;
    return true;
}

}
