// qmpadmin feed --site DIR [--db CONN] --new-token NAME   makes a feed token and prints it once
// qmpadmin feed --site DIR [--db CONN] --revoke NAME      removes a token
// qmpadmin feed --site DIR [--db CONN] --list             names of the live tokens
// qmpadmin feed --site DIR [--db CONN] --ics PATH         prints a feed (all, hall/NAME, sales/USER)
// qmpadmin feed --site DIR [--db CONN] --board [DATE]     prints the today board (DATE YYYY-MM-DD)
#include "core/feeds/CalendarFeed.h"
#include "CommandRegistry.h"
#include "core/feeds/FeedTokens.h"
#include "core/base/Globals.h"
#include "core/app/Site.h"
#include "core/feeds/TodayBoard.h"
#include <QDateTime>
#include <cstdio>

namespace {

int fail(const QString &why)
{
    std::fprintf(stderr, "qmpadmin feed: %s\n", qUtf8Printable(why));
    return 1;
}

int runFeed(const QStringList &args)
{
    const QString site = qmp::OptionValue(args, QStringLiteral("--site"));
    const QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    if (site.isEmpty() && db.isEmpty()) {
        std::fprintf(stderr, "usage: qmpadmin feed --site DIR [--db CONN] --new-token NAME | --revoke NAME | --list | --ics PATH | --board [YYYY-MM-DD]\n");
        return 64;
    }
    if (!qmp::OpenSiteDb(site, db))
        return 1;
    if (args.contains(QStringLiteral("--new-token"))) {
        QString token;
        if (!qmp::NewFeedToken(gvCnn, qmp::OptionValue(args, QStringLiteral("--new-token")), token))
            return fail(gvMsg);
        std::fputs(qUtf8Printable(token + QLatin1Char('\n')), stdout);
        return 0;
    }
    if (args.contains(QStringLiteral("--revoke")))
        return qmp::RevokeFeedToken(gvCnn, qmp::OptionValue(args, QStringLiteral("--revoke"))) ? 0 : fail(gvMsg);
    if (args.contains(QStringLiteral("--list"))) {
        for (const QString &name : qmp::FeedTokenNames(gvCnn))
            std::fputs(qUtf8Printable(name + QLatin1Char('\n')), stdout);
        return 0;
    }
    const qmp::FeedSettings settings = qmp::ReadFeedSettings(site);
    if (args.contains(QStringLiteral("--ics"))) {
        qmp::FeedFilter filter;
        if (!qmp::ParseFeedPath(qmp::OptionValue(args, QStringLiteral("--ics")), filter))
            return fail(QStringLiteral("--ics wants all, hall/NAME or sales/USER"));
        QByteArray out;
        if (!qmp::BuildFeed(gvCnn, settings, filter, QDate::currentDate(), out))
            return fail(gvMsg);
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        return 0;
    }
    if (args.contains(QStringLiteral("--board"))) {
        const QString dateArg = qmp::OptionValue(args, QStringLiteral("--board"));
        const QDate day = dateArg.startsWith(QStringLiteral("--")) || dateArg.isEmpty()
                              ? QDate::currentDate() : QDate::fromString(dateArg, QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            return fail(QStringLiteral("--board wants YYYY-MM-DD"));
        qmp::BoardDay board;
        if (!qmp::ReadBoardDay(gvCnn, day, settings.site.zone, board))
            return fail(gvMsg);
        const QByteArray out = qmp::RenderBoard(board, QDateTime::currentDateTime());
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        return 0;
    }
    std::fprintf(stderr, "qmpadmin feed: say --new-token NAME, --revoke NAME, --list, --ics PATH or --board [DATE]\n");
    return 64;
}

}  // namespace

static const qmp::RegisterCommand reg("feed", "--site DIR [--db \"<connection string>\"] --new-token NAME | --revoke NAME | --list | --ics all|hall/NAME|sales/USER | --board [YYYY-MM-DD]", runFeed);
