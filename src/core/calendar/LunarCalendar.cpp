#include "core/calendar/LunarCalendar.h"
#include "core/base/DialogService.h"
#include "core/calendar/LunarTables.h"
#include "core/base/Logs.h"
#include <QStringBuilder>
#include <array>
#include <cstdint>

namespace {

CDateNames &names()
{
    static CDateNames n;
    return n;
}
bool namesFilled = false;

// ---------------------------------------------------------------------------
// Table B, decoded once into the days of each lunar year.
//
// An entry "4BD0883" (1900) reads: month bits 4BD = 0100 1011 1101 for months 1..12
// (1 = 30 days), leap month of 29 days ("0") after month 8, New Year 0x83 = 131 =
// 31 January. The leap month's length goes in after month L, so a leap year has 13
// months in calendar order.

struct LunarYear
{
    qint64 newYear = 0;                // Julian day of 正月初一
    int count = 0;                     // 12 or 13 months
    std::array<std::uint16_t, 14> start{};  // day offset of each month from New Year; start[count] = length of the year
    std::array<std::uint8_t, 13> code{};    // month text: 0..11 month 1..12, 12..23 leap month after 1..12
};

constexpr int kFirstYear = qmp::lunar::kTableBFirstYear;  // 1899
constexpr int kYears = qmp::lunar::kTableBCount;          // 1899..2100

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

struct TableB
{
    std::array<LunarYear, kYears> years;
    qint64 firstDay = 0;  // 1900-01-01
    qint64 lastDay = 0;   // 2100-12-31

    TableB()
    {
        const char *p = qmp::lunar::kTableB;
        for (int y = 0; y < kYears; ++y, p += 8) {  // 7 digits and a comma
            const int monthBits = hexDigit(p[0]) << 8 | hexDigit(p[1]) << 4 | hexDigit(p[2]);
            const int leapLength = 29 + (p[3] == '1' ? 1 : 0);
            const int leapAfter = hexDigit(p[4]);
            const int newYear = hexDigit(p[5]) << 4 | hexDigit(p[6]);  // month * 100 + day
            LunarYear &ly = years[y];
            ly.newYear = QDate(kFirstYear + y, newYear / 100, newYear % 100).toJulianDay();
            int offset = 0;
            int n = 0;
            for (int m = 1; m <= 12; ++m) {
                ly.start[n] = std::uint16_t(offset);
                ly.code[n++] = std::uint8_t(m - 1);
                offset += 29 + (monthBits >> (12 - m) & 1);
                if (m == leapAfter) {
                    ly.start[n] = std::uint16_t(offset);
                    ly.code[n++] = std::uint8_t(12 + m - 1);
                    offset += leapLength;
                }
            }
            ly.count = n;
            ly.start[n] = std::uint16_t(offset);
        }
        firstDay = QDate(1900, 1, 1).toJulianDay();
        lastDay = QDate(2100, 12, 31).toJulianDay();
    }

    // Lunar year index and day offset of a Julian day within firstDay..lastDay.
    int yearOf(qint64 jd) const
    {
        // The mean lunar year is about 365.2422 days: guess, then step to the right year.
        int y = int((jd - years[0].newYear) * 10000 / 3652422);
        if (y >= kYears) y = kYears - 1;
        if (y < 0) y = 0;
        while (y > 0 && years[y].newYear > jd) --y;
        while (y + 1 < kYears && years[y + 1].newYear <= jd) ++y;
        return y;
    }
};

const TableB &tableB()
{
    static const TableB t;
    return t;
}

// The texts of CLunarText: month names from "正二三四五六七八九十冬臘" ("冬" written
// "十一", "閏" before a leap month) and day names from the thirty two-character names.
struct ShortTexts
{
    QString month[24];
    QString day[31];
    ShortTexts()
    {
        const QString months = QStringLiteral("正二三四五六七八九十冬臘");
        const QString days = QStringLiteral("初一初二初三初四初五初六初七初八初九初十十一十二十三十四十五"
                                            "十六十七十八十九二十廿一廿二廿三廿四廿五廿六廿七廿八廿九三十 ");
        for (int m = 1; m <= 12; ++m) {
            QString t = months.mid(m - 1, 1);
            if (t == u"冬") t = QStringLiteral("十一");
            month[m - 1] = t;
            month[12 + m - 1] = QStringLiteral("閏") + t;
        }
        for (int d = 1; d <= 30; ++d)
            day[d] = days.mid(2 * d - 2, 2);
    }
};

const ShortTexts &shortTexts()
{
    static const ShortTexts t;
    return t;
}

// Month code (0..23) and day of a date covered by table B; false outside 1900..2100.
bool lookupB(QDate date, int &year, int &code, int &day)
{
    if (!date.isValid())
        return false;
    const TableB &t = tableB();
    const qint64 jd = date.toJulianDay();
    if (jd < t.firstDay || jd > t.lastDay)
        return false;
    const int y = t.yearOf(jd);
    const LunarYear &ly = t.years[y];
    const int n = int(jd - ly.newYear);
    if (n >= ly.start[ly.count])  // beyond the year's months: the table contradicts itself
        return false;
    int i = 0;
    while (i + 1 < ly.count && ly.start[i + 1] <= n)
        ++i;
    year = kFirstYear + y;
    code = ly.code[i];
    day = n - ly.start[i] + 1;
    return true;
}

QString dispText(const LunarDate &ld)
{
    const CDateNames &t = CDateTables();
    const int cycle = ((ld.year - 4) % 60 + 60) % 60;
    const QString monthText = ld.leap ? QStringLiteral("閏") + t.monthName[ld.month] : t.monthName[ld.month];
    return QStringLiteral("國曆") + t.stem[cycle % 10] + t.branch[cycle % 12] + QStringLiteral("年") + QStringLiteral("(")
           + t.animal[cycle % 12] + QStringLiteral(")") + monthText + QStringLiteral("月") + t.dayName[ld.day];
}

int readDigits(QStringView s, qsizetype &i, int maxDigits)
{
    int v = 0;
    int n = 0;
    while (i < s.size() && n < maxDigits && s[i] >= u'0' && s[i] <= u'9') {
        v = v * 10 + (s[i].unicode() - u'0');
        ++i;
        ++n;
    }
    return n == 0 ? -1 : v;
}

}  // namespace

void InitCDate()
{
    CDateNames &n = names();
    const char16_t *week[8] = {u"   *   ", u"星期日", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};
    for (int i = 0; i < 8; ++i) n.weekName[i] = QString::fromUtf16(week[i]);
    const QString stems = QStringLiteral("甲乙丙丁戊己庚辛壬癸");
    for (int i = 0; i < 10; ++i) n.stem[i] = stems.mid(i, 1);
    const QString branches = QStringLiteral("子丑寅卯辰巳午未申酉戌亥");
    const QString animals = QStringLiteral("鼠牛虎兔龍蛇馬羊猴雞狗豬");
    for (int i = 0; i < 12; ++i) {
        n.branch[i] = branches.mid(i, 1);
        n.animal[i] = animals.mid(i, 1);
    }
    const char16_t *days[31] = {u"*", u"初一", u"初二", u"初三", u"初四", u"初五", u"初六", u"初七", u"初八", u"初九", u"初十",
                                u"十一", u"十二", u"十三", u"十四", u"十五", u"十六", u"十七", u"十八", u"十九", u"二十",
                                u"廿一", u"廿二", u"廿三", u"廿四", u"廿五", u"廿六", u"廿七", u"廿八", u"廿九", u"三十"};
    for (int i = 0; i < 31; ++i) n.dayName[i] = QString::fromUtf16(days[i]);
    const char16_t *months[13] = {u"*", u"正", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九", u"十", u"十一", u"腊"};
    for (int i = 0; i < 13; ++i) n.monthName[i] = QString::fromUtf16(months[i]);
    const int monthAdd[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    for (int i = 0; i < 12; ++i) n.monthAdd[i] = monthAdd[i];
    for (int i = 0; i < qmp::lunar::kTableACount; ++i) n.tableA[i] = qmp::lunar::kTableA[i];
    namesFilled = true;
}

const CDateNames &CDateTables()
{
    if (!namesFilled)
        InitCDate();
    return names();
}

QDate qmp::ParseLunarArg(QStringView text)
{
    const QStringView s = text.trimmed();
    qsizetype i = 0;
    const int y = readDigits(s, i, 4);
    if (y < 0 || i != 4 || i >= s.size() || (s[i] != u'/' && s[i] != u'-'))
        return {};
    const QChar sep = s[i++];
    const int m = readDigits(s, i, 2);
    if (m < 0 || i >= s.size() || s[i] != sep)
        return {};
    ++i;
    const int d = readDigits(s, i, 2);
    if (d < 0 || i != s.size())
        return {};
    return QDate(y, m, d);  // invalid for a day that does not exist
}

LunarDate qmp::LunarDateB(QDate date)
{
    int year = 0, code = 0, day = 0;
    if (!lookupB(date, year, code, day))
        return {};
    return {year, code % 12 + 1, day, code >= 12};
}

QString CLunarText(QDate date)
{
    return qmp::Guard(QStringLiteral("CLunarText"), Reporter::Msg, [&]() -> QString {
        int year = 0, code = 0, day = 0;
        if (!lookupB(date, year, code, day))
            return {};
        const ShortTexts &t = shortTexts();
        return t.month[code] % QLatin1Char('.') % t.day[day];
    });
}

QString CLunarText(const QString &date)
{
    return qmp::Guard(QStringLiteral("CLunarText"), Reporter::Msg, [&]() -> QString {
        return CLunarText(qmp::ParseLunarArg(date));
    });
}

// Table A walked month by month: day 1 is the lunar New Year of 1921 (8 February
// 1921); each year's months run from the highest month bit down to bit 0.
LunarDate qmp::LunarDateA(QDate date)
{
    if (!date.isValid())
        return {};
    const CDateNames &t = CDateTables();
    const int Y = date.year(), M = date.month(), D = date.day();
    if (Y < lunar::kTableAFirstYear)
        return {};
    int total = (Y - 1921) * 365 + (Y - 1921) / 4 + t.monthAdd[M - 1] + D - 38;
    if (Y % 4 == 0 && M > 2)
        ++total;
    if (total < 1)
        return {};
    for (int m = 0; m < lunar::kTableACount; ++m) {
        const int v = t.tableA[m];
        const int k = v < 4095 ? 11 : 12;
        for (int n = k; n >= 0; --n) {
            const int b = v >> n & 1;
            if (total <= 29 + b) {
                LunarDate ld{lunar::kTableAFirstYear + m, k - n + 1, total, false};
                if (k == 12) {
                    const int leapAfter = v / 65536;
                    if (ld.month == leapAfter + 1) {
                        ld.month = leapAfter;
                        ld.leap = true;
                    } else if (ld.month > leapAfter + 1) {
                        --ld.month;
                    }
                }
                return ld;
            }
            total -= 29 + b;
        }
    }
    return {};
}

QString qmp::CDateText(QDate date)
{
    LunarDate ld = LunarDateA(date);
    if (!ld.isValid())
        ld = LunarDateB(date);
    return ld.isValid() ? dispText(ld) : QString();
}

void DispCDate(QDate date)
{
    // Continue on error: nothing here is worth a report.
    try {
        QString text = qmp::CDateText(date);
        if (text.isEmpty()) {
            if (!date.isValid())
                return;
            text = date.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 不在農曆資料範圍內");
        }
        Dialogs().messageBox(DialogService::Icon::None, AppTitle(), text, DialogService::Buttons::Ok);
    } catch (...) {
    }
}

void DispCDate(const QString &date)
{
    DispCDate(qmp::ParseLunarArg(date));
}
