// qmpbench lunar [--seconds S]
// Converts every day of 1900..2100 to its lunar date, as the month calendar does,
// and runs the same loop through ICU's Chinese calendar for comparison.
#include "CommandRegistry.h"
#include "core/calendar/LunarCalendar.h"
#include <QDate>
#include <QElapsedTimer>
#include <QStringBuilder>
#include <cstdio>
#include <functional>
#include <vector>
#ifdef QMP_HAVE_ICU
#include <memory>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#endif

namespace {

// checksum sums what every conversion returns, so each call's result is used; perSecond is
// conversions / seconds.
struct Rate { double perSecond = 0; qint64 conversions = 0; double seconds = 0; qint64 checksum = 0; };

// Repeats a pass over all days until at least minSeconds have gone by.
Rate measure(const std::vector<QDate> &days, double minSeconds, const std::function<qsizetype(QDate)> &convert)
{
    Rate r;
    QElapsedTimer t;
    t.start();
    // do/while runs at least one full pass even when minSeconds is 0 or negative; the count grows
    // by whole passes, so the run can last up to one pass longer than asked.
    do {
        for (const QDate d : days)
            r.checksum += convert(d);
        r.conversions += qint64(days.size());
    } while (t.nsecsElapsed() < qint64(minSeconds * 1e9));
    // The rate uses the time actually spent, not minSeconds.
    r.seconds = double(t.nsecsElapsed()) / 1e9;
    r.perSecond = double(r.conversions) / r.seconds;
    return r;
}

void printRate(const char *what, const Rate &r)
{
    // ns each is seconds * 1e9 / conversions, e.g. 2 s for 10 million conversions gives 200 ns.
    std::printf("%-28s %12.0f conversions/s  (%lld in %.2f s, %.1f ns each)\n", what, r.perSecond,
                static_cast<long long>(r.conversions), r.seconds, r.seconds * 1e9 / double(r.conversions));
}

int runLunar(const QStringList &args)
{
    const double minSeconds = qmp::OptionValue(args, QStringLiteral("--seconds"), QStringLiteral("1")).toDouble();
    InitCDate();
    std::vector<QDate> days;
    std::vector<QString> texts;
    // Both ends are included; texts[i] is days[i] written as yyyy/MM/dd.
    for (QDate d(1900, 1, 1); d <= QDate(2100, 12, 31); d = d.addDays(1)) {
        days.push_back(d);
        texts.push_back(d.toString(QStringLiteral("yyyy/MM/dd")));
    }
    std::printf("lunar: %zu days, 1900-01-01 .. 2100-12-31\n", days.size());

    CLunarText(days.front());  // tables decoded outside the timing
    const Rate ours = measure(days, minSeconds, [](QDate d) { return CLunarText(d).size(); });
    printRate("CLunarText(QDate)", ours);

    std::size_t next = 0;
    // The QDate is ignored; next walks texts in step with measure's loop over days and wraps to 0
    // after the last text, so repeated passes convert the same dates again.
    const Rate fromText = measure(days, minSeconds, [&](QDate) {
        const QString &s = texts[next];
        next = next + 1 == texts.size() ? 0 : next + 1;
        return CLunarText(s).size();
    });
    printRate("CLunarText(\"YYYY/MM/DD\")", fromText);

#ifdef QMP_HAVE_ICU
    UErrorCode st = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone("UTC"), icu::Locale("zh_TW@calendar=chinese"), st));
    if (U_FAILURE(st)) {
        std::fprintf(stderr, "qmpbench lunar: ICU Chinese calendar not available: %s\n", u_errorName(st));
        return 1;
    }
    // The same texts from ICU's fields.
    QString monthText[24], dayText[31];
    const QString months = QStringLiteral("正二三四五六七八九十冬臘");
    const QString dayNames = QStringLiteral("初一初二初三初四初五初六初七初八初九初十十一十二十三十四十五"
                                            "十六十七十八十九二十廿一廿二廿三廿四廿五廿六廿七廿八廿九三十");
    for (int m = 0; m < 12; ++m) {
        // Index 10 gets a two-character text instead of the character at that place in months.
        monthText[m] = m == 10 ? QStringLiteral("十一") : months.mid(m, 1);
        monthText[12 + m] = QStringLiteral("閏") + monthText[m];
    }
    for (int d = 1; d <= 30; ++d)
        dayText[d] = dayNames.mid(2 * d - 2, 2);
    const Rate icuRate = measure(days, minSeconds, [&](QDate d) -> qsizetype {
        UErrorCode e = U_ZERO_ERROR;
        // 2440588 is the Julian day of 1970-01-01, so the day count times 86400000 ms gives the
        // UDate of midnight UTC; adding 43200000 ms sets noon, e.g. 1970-01-02 becomes 129600000.
        cal->setTime(UDate((d.toJulianDay() - 2440588) * 86400000.0 + 43200000.0), e);
        const int month = cal->get(UCAL_MONTH, e);
        const int leap = cal->get(UCAL_IS_LEAP_MONTH, e);
        const int day = cal->get(UCAL_DATE, e);
        const int year = cal->get(UCAL_YEAR, e) + cal->get(UCAL_ERA, e);
        // Any ICU error or field outside the tables counts as a zero-length result, not an abort.
        if (U_FAILURE(e) || month < 0 || month > 11 || day < 1 || day > 30)
            return 0;
        const QString s = monthText[month + (leap ? 12 : 0)] % QLatin1Char('.') % dayText[day];
        // The low bit of the year is added so the year fields also feed the checksum.
        return s.size() + (year & 1);
    });
    printRate("ICU Chinese calendar", icuRate);
    // Above 1 means CLunarText converted more dates per second than ICU.
    std::printf("ratio CLunarText / ICU: %.1f\n", ours.perSecond / icuRate.perSecond);
#else
    std::printf("ICU: not linked into this build\n");
#endif
    return 0;
}

}  // namespace

static const qmp::RegisterCommand reg("lunar", "[--seconds S]", runLunar);
