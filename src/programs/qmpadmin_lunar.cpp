// qmpadmin lunar DATE...                                   lunar date of each day
// qmpadmin lunar --month YYYY/MM [--site DIR] [--db CONN]  a month with lunar dates and day classes
#include "CommandRegistry.h"
#include "core/calendar/GoodDate.h"
#include "core/calendar/LunarCalendar.h"
#include "core/app/Site.h"
#include <QDate>
#include <QList>
#include <cstdio>

namespace {

// Writes the line and a newline as UTF-8, with no flush.
void printLine(const QString &line)
{
    std::fputs(qUtf8Printable(line + QLatin1Char('\n')), stdout);
}

// --month must split on '/' into exactly two integers that make a valid first day. "2024/2" gives
// 2024/02/01, while "2024-02" (one part) or "2024/13" (invalid date) returns 64.
int printMonth(const QStringList &args)
{
    const QString monthArg = qmp::OptionValue(args, QStringLiteral("--month"));
    const QString site = qmp::OptionValue(args, QStringLiteral("--site"));
    const QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    const QStringList parts = monthArg.trimmed().split(QLatin1Char('/'));
    bool okY = false, okM = false;
    const int year = parts.size() == 2 ? parts[0].toInt(&okY) : 0;
    const int month = parts.size() == 2 ? parts[1].toInt(&okM) : 0;
    const QDate first(year, month, 1);
    if (!okY || !okM || !first.isValid()) {
        std::fprintf(stderr, "qmpadmin lunar: --month wants YYYY/MM, not \"%s\"\n", qUtf8Printable(monthArg));
        return 64;
    }

    // Day classes are read from the database only when --site or --db is given; otherwise each
    // line holds just the date, weekday and lunar date.
    const bool withClasses = !site.isEmpty() || !db.isEmpty();
    QList<GoodDay> days;
    if (withClasses) {
        if (!qmp::OpenSiteDb(site, db))
            return 1;
        // days is indexed below by day of month minus one, so it must hold at least daysInMonth
        // entries once this succeeds.
        if (!qmp::ReadMonthGoodDays(year, month, days, gvCnn)) {
            std::fprintf(stderr, "qmpadmin lunar: %s\n", qUtf8Printable(gvMsg));
            return 1;
        }
    }

    // One line per day: date, weekday, lunar date[, day class, remark of a listed day].
    const CDateNames &names = CDateTables();
    for (int i = 0; i < first.daysInMonth(); ++i) {
        const QDate d = first.addDays(i);
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, and % 7 + 1 turns that into Sunday 1,
        // Monday 2 … Saturday 7. weekName is therefore read at 1 to 7, with Sunday first.
        QString line = d.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char('\t') + names.weekName[d.dayOfWeek() % 7 + 1]
                       + QLatin1Char('\t') + CLunarText(d);
        if (withClasses) {
            const GoodDay &g = days[i];
            line += QLatin1Char('\t') + QString(g.dayClass());
            // Only listed days get the trimmed remark as a fifth column; others end after the day
            // class.
            if (g.listed)
                line += QLatin1Char('\t') + g.remark.trimmed();
        }
        printLine(line);
    }
    return 0;
}

int runLunar(const QStringList &args)
{
    // Called before either branch, since both print CLunarText.
    InitCDate();
    if (args.contains(QStringLiteral("--month")))
        return printMonth(args);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: qmpadmin lunar YYYY/MM/DD... | --month YYYY/MM [--site DIR] [--db CONN]\n");
        return 64;
    }
    // Each argument is printed exactly as given, then a tab, then CLunarText of that string.
    for (const QString &date : args)
        printLine(date + QLatin1Char('\t') + CLunarText(date));
    return 0;
}

}  // namespace

static const qmp::RegisterCommand reg("lunar", "YYYY/MM/DD... | --month YYYY/MM [--site DIR] [--db \"<connection string>\"]", runLunar);
