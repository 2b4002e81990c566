// The lunar calendar against ICU's astronomical Chinese calendar, day by day.
#include "core/calendar/LunarCalendar.h"
#include "TestSupport.h"
#include <QTest>
#include <memory>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace {

// The lunar date of a day by ICU's Chinese calendar.
class IcuChinese
{
public:
    // Creates ICU's Chinese calendar in the UTC zone; on failure the pointer is left empty so that
    // ok() reports false instead of the tests reading through a broken calendar.
    IcuChinese()
    {
        UErrorCode st = U_ZERO_ERROR;
        m_cal.reset(icu::Calendar::createInstance(icu::TimeZone::createTimeZone("UTC"), icu::Locale("zh_TW@calendar=chinese"), st));
        if (U_FAILURE(st))
            m_cal.reset();
    }
    bool ok() const { return m_cal != nullptr; }
    // Uses ok() to guard any call; a failed field read returns a default LunarDate, which never
    // equals a valid one, so the day shows up as a difference.
    LunarDate at(QDate d)
    {
        UErrorCode st = U_ZERO_ERROR;
        // Noon UTC of the day: the same civil date as in Beijing.
        m_cal->setTime(UDate((d.toJulianDay() - 2440588) * 86400000.0 + 43200000.0), st);
        // ICU numbers the sixty-year cycles as eras and counts the year within the cycle;
        // UCAL_MONTH is zero-based, so one is added below to match LunarDate's month numbering.
        const int era = m_cal->get(UCAL_ERA, st);
        const int year = m_cal->get(UCAL_YEAR, st);
        const int month = m_cal->get(UCAL_MONTH, st);
        const bool leap = m_cal->get(UCAL_IS_LEAP_MONTH, st) != 0;
        const int day = m_cal->get(UCAL_DATE, st);
        if (U_FAILURE(st))
            return {};
        // Folds the cycle and the year within it into one running count, then shifts it so the
        // year lines up with the Gregorian numbering that LunarDate uses.
        return {(era - 1) * 60 + year - 2637, month + 1, day, leap};
    }

private:
    std::unique_ptr<icu::Calendar> m_cal;
};

// CLunarText's form of a lunar date.
QString shortText(const LunarDate &ld)
{
    static const QStringList months = {u"正"_qs, u"二"_qs, u"三"_qs, u"四"_qs, u"五"_qs, u"六"_qs,
                                       u"七"_qs, u"八"_qs, u"九"_qs, u"十"_qs, u"十一"_qs, u"臘"_qs};
    static const QStringList tens = {u"初"_qs, u"十"_qs, u"廿"_qs, u"三"_qs};
    static const QStringList units = {u"十"_qs, u"一"_qs, u"二"_qs, u"三"_qs, u"四"_qs, u"五"_qs, u"六"_qs, u"七"_qs, u"八"_qs, u"九"_qs};
    // Day 10 needs its own case because tens[1] + units[0] would give 十十. Days 20 and 30 are also
    // special. Other days split into tens and units, so 15 gives 十五 and 21 gives 廿一.
    QString day;
    if (ld.day == 10) day = u"初十"_qs;
    else if (ld.day == 20) day = u"二十"_qs;
    else if (ld.day == 30) day = u"三十"_qs;
    else day = tens[ld.day / 10] + units[ld.day % 10];
    return (ld.leap ? u"閏"_qs : QString()) + months[ld.month - 1] + u'.' + day;
}

// DispCDate's form: year of the sixty-year cycle with its animal, month and day.
QString fullText(const LunarDate &ld)
{
    static const QString stems = u"甲乙丙丁戊己庚辛壬癸"_qs;
    static const QString branches = u"子丑寅卯辰巳午未申酉戌亥"_qs;
    static const QString animals = u"鼠牛虎兔龍蛇馬羊猴雞狗豬"_qs;
    static const QStringList months = {u"正"_qs, u"二"_qs, u"三"_qs, u"四"_qs, u"五"_qs, u"六"_qs,
                                       u"七"_qs, u"八"_qs, u"九"_qs, u"十"_qs, u"十一"_qs, u"腊"_qs};
    // Takes the position in the sixty-year cycle counted from 1924. For example, 2020 gives 2016 %
    // 60 = 36, so stems[6] and branches[0] produce 庚子, as the dispBox rows expect.
    const int cycle = (ld.year - 4) % 60;  // 1924 was 甲子
    // Borrows shortText's day form by building a first-month date, whose text always starts with
    // the two characters 正. and so leaves only the day after mid(2).
    const QString day = shortText({ld.year, 1, ld.day, false}).mid(2);
    return u"國曆"_qs + stems[cycle % 10] + branches[cycle % 12] + u"年("_qs + animals[cycle % 12] + u")"_qs
           + (ld.leap ? u"閏"_qs : QString()) + months[ld.month - 1] + u"月"_qs + day;
}

// Where the published calendar and ICU's computation part: the only days allowed to differ.
struct Period { const char *what; QDate first, last; };
// Each period is the inclusive span of days where ICU is allowed to disagree; lunarTextMatchesIcu
// also requires ICU to disagree on every day of it.
const Period kDifferences[] = {
    {"1917 leap month 閏二 (ICU 閏三)", QDate(1917, 3, 23), QDate(1917, 5, 20)},
    {"1922 leap month 閏五 (ICU 閏六)", QDate(1922, 6, 25), QDate(1922, 8, 22)},
    {"1954 month 1 from 02-03 (ICU 02-04)", QDate(1954, 2, 3), QDate(1954, 3, 4)},
    {"1955 month 2 from 02-22 (ICU 02-23)", QDate(1955, 2, 22), QDate(1955, 3, 23)},
    {"1987 leap month 閏六 (ICU 閏七)", QDate(1987, 7, 26), QDate(1987, 9, 22)},
    {"1998 month 12 from 1999-01-17 (ICU 01-18)", QDate(1999, 1, 17), QDate(1999, 2, 15)},
    {"2012 month 7 from 08-17 (ICU 08-18)", QDate(2012, 8, 17), QDate(2012, 9, 15)},
    {"2018 month 10 from 11-08 (ICU 11-07)", QDate(2018, 11, 7), QDate(2018, 12, 6)},
    {"2027 month 1 from 02-06 (ICU 02-07)", QDate(2027, 2, 6), QDate(2027, 3, 7)},
    {"2030 month 1 from 02-03 (ICU 02-02)", QDate(2030, 2, 2), QDate(2030, 3, 3)},
    {"2057 month 9 from 09-28 (ICU 09-29)", QDate(2057, 9, 28), QDate(2057, 10, 27)},
    {"2070 month 2 from 03-12 (ICU 03-13)", QDate(2070, 3, 12), QDate(2070, 4, 10)},
};

// Returns a pointer into kDifferences, so the tests can use the address as the period's identity.
const Period *allowedPeriod(QDate d)
{
    for (const Period &p : kDifferences)
        if (d >= p.first && d <= p.last)
            return &p;
    return nullptr;
}

}  // namespace

class tst_LunarCalendar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Loads the lunar tables before any conversion runs; the ICU check stops the suite early
        // when the Chinese calendar cannot be created.
        InitCDate();
        QVERIFY2(IcuChinese().ok(), "ICU Chinese calendar not available");
    }

    void lunarText_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("New Year 1900") << "1900/01/31" << u"正.初一"_qs;
        QTest::newRow("last day of 1899, 30-day twelfth month") << "1900/01/30" << u"臘.三十"_qs;
        QTest::newRow("first day of the range, 1899 entry") << "1900/01/01" << u"臘.初一"_qs;
        QTest::newRow("leap month after 8") << "1900/10/01" << u"閏八.初八"_qs;
        QTest::newRow("2020 month 5") << "2020/06/21" << u"五.初一"_qs;
        QTest::newRow("2023 leap month after 2") << "2023/03/22" << u"閏二.初一"_qs;
        QTest::newRow("1933 month 6, corrected start") << "1933/07/23" << u"六.初一"_qs;
        QTest::newRow("1933 last day of leap month 5") << "1933/07/22" << u"閏五.三十"_qs;
        QTest::newRow("month 11 is 十一") << "2020/12/15" << u"十一.初一"_qs;
        QTest::newRow("dashes and one-digit parts") << " 2020-6-21 " << u"五.初一"_qs;
        QTest::newRow("before 1900 though in the 1899 entry") << "1899/12/31" << QString();
        QTest::newRow("after 2100") << "2101/01/01" << QString();
        QTest::newRow("no such day") << "2021/02/29" << QString();
        QTest::newRow("not a date") << "2020/06/21x" << QString();
        QTest::newRow("mixed separators") << "2020/06-21" << QString();
        QTest::newRow("empty") << "" << QString();
    }
    void lunarText()
    {
        QFETCH(QString, date);
        QFETCH(QString, expected);
        QCOMPARE(CLunarText(date), expected);
    }

    // Every day of 1900..2100 by table B equals ICU's, except within the known periods,
    // and each known period really differs on every one of its days.
    void lunarTextMatchesIcu()
    {
        IcuChinese icu;
        // Keyed by addresses from allowedPeriod; the later loop over kDifferences by reference
        // sees the same addresses, so value(&p) finds each period's count.
        QMap<const Period *, int> differing;
        QStringList unexpected;
        for (QDate d(1900, 1, 1); d <= QDate(2100, 12, 31); d = d.addDays(1)) {
            const LunarDate ours = qmp::LunarDateB(d);
            const LunarDate theirs = icu.at(d);
            QVERIFY2(ours.isValid(), qPrintable(d.toString(Qt::ISODate)));
            // The QDate overload of CLunarText must give the same text as formatting table B's
            // result.
            QCOMPARE(CLunarText(d), shortText(ours));
            if (ours == theirs)
                continue;
            if (const Period *p = allowedPeriod(d)) {
                ++differing[p];
                continue;
            }
            // Keeps only the first ten mismatches so the failure message stays readable.
            if (unexpected.size() < 10)
                unexpected << d.toString(Qt::ISODate) + u' ' + shortText(ours) + u" ICU "_qs + shortText(theirs);
        }
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u"; ")));
        int total = 0;
        for (const Period &p : kDifferences) {
            QVERIFY2(differing.value(&p) == p.first.daysTo(p.last) + 1, p.what);
            total += differing.value(&p);
        }
        // Every per-period count must equal its length, so 447 is the sum of the lengths of all
        // the periods.
        QCOMPARE(total, 447);
    }

    // DispCDate by table A over its whole range: ICU's date outside the known periods,
    // and the same date as table B everywhere.
    void dispTextMatchesIcu()
    {
        IcuChinese icu;
        // The end date is exclusive; the two checks below make sure table A has nothing on the day
        // before its first day or on the end day.
        const QDate first(1921, 2, 8), end(2021, 2, 12);  // New Year 1921 .. New Year 2021
        QVERIFY(!qmp::LunarDateA(first.addDays(-1)).isValid());
        QVERIFY(!qmp::LunarDateA(end).isValid());
        QStringList unexpected;
        for (QDate d = first; d < end; d = d.addDays(1)) {
            const LunarDate a = qmp::LunarDateA(d);
            QVERIFY2(a.isValid(), qPrintable(d.toString(Qt::ISODate)));
            // Table A and table B must agree on every day of A's range, while the ICU comparison
            // only tolerates the listed periods.
            QVERIFY2(a == qmp::LunarDateB(d), qPrintable(d.toString(Qt::ISODate)));
            QCOMPARE(qmp::CDateText(d), fullText(a));
            const LunarDate theirs = icu.at(d);
            if (a != theirs && !allowedPeriod(d) && unexpected.size() < 10)
                unexpected << d.toString(Qt::ISODate) + u' ' + fullText(a) + u" ICU "_qs + fullText(theirs);
        }
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u"; ")));
    }

    void dispBox_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("New Year 1921") << "1921/02/08" << u"國曆辛酉年(雞)正月初一"_qs;
        QTest::newRow("leap month in table A") << "2020/05/23" << u"國曆庚子年(鼠)閏四月初一"_qs;
        QTest::newRow("twelfth month") << "2021/02/11" << u"國曆庚子年(鼠)腊月三十"_qs;
        QTest::newRow("before table A, by table B") << "1921/02/07" << u"國曆庚申年(猴)腊月三十"_qs;
        QTest::newRow("after table A, by table B") << "2023/03/22" << u"國曆癸卯年(兔)閏二月初一"_qs;
        // A date outside both tables still shows one message, with the date text followed by the
        // out-of-range notice.
        QTest::newRow("outside both tables") << "2101/01/01" << u"2101/01/01 不在農曆資料範圍內"_qs;
    }
    void dispBox()
    {
        QFETCH(QString, date);
        QFETCH(QString, expected);
        // The scripted dialogs record every message instead of showing it; each DispCDate call is
        // expected to show exactly one.
        ScriptedDialogs *dlg = InstallScriptedDialogs();
        DispCDate(date);
        QCOMPARE(dlg->asked.size(), 1);
        QCOMPARE(dlg->asked[0].text, expected);
    }

    void dispBoxNotADate()
    {
        ScriptedDialogs *dlg = InstallScriptedDialogs();
        // An impossible month and a null QDate both make DispCDate show nothing at all.
        DispCDate(u"2021/13/01"_qs);
        DispCDate(QDate());
        QCOMPARE(dlg->asked.size(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_LunarCalendar)
#include "tst_LunarCalendar.moc"
