#pragma once
// Chinese lunar dates of the booking calendar.
//
// Two conversions with two data tables, both kept:
// - CLunarText: the short lunar date under each day of the month calendar
//   ("正.初一", "閏八.十五"), from table B, for the Gregorian years 1900..2100;
// - DispCDate: the full lunar date with the year's stem, branch and animal in a
//   message box ("國曆辛酉年(雞)正月初一"), from table A, lunar years 1921..2020.
//   Outside table A it takes the same date from table B, so the button keeps
//   answering for current dates.
#include <QDate>
#include <QString>
#include <QStringView>

// A day of the lunar calendar.
struct LunarDate
{
    int year = 0;       // lunar year, named by the Gregorian year its New Year falls in
    int month = 0;      // 1..12; 0 = no lunar date
    int day = 0;        // 1..30
    bool leap = false;  // a day of the leap month that follows `month`
    bool isValid() const { return month > 0; }
    bool operator==(const LunarDate &) const = default;
};

// The name tables and table A, as filled by InitCDate.
struct CDateNames
{
    QString weekName[8];    // 0 "   *   ", 1 "星期日" .. 7 "星期六"
    QString stem[10];       // heavenly stems 甲 .. 癸
    QString branch[12];     // earthly branches 子 .. 亥
    QString animal[12];     // zodiac animals 鼠 .. 豬
    QString dayName[31];    // 0 "*", 1 "初一" .. 30 "三十"
    QString monthName[13];  // 0 "*", 1 "正" .. 12 "腊"
    int monthAdd[12] = {};  // days before each Gregorian month of a common year
    int tableA[100] = {};   // lunar years 1921..2020
};

// Fills the name tables and table A (again harmless; done on first use when not called).
void InitCDate();
const CDateNames &CDateTables();

// Lunar month and day as month name + "." + day name; empty text for a non-date
// or a year outside 1900..2100. The text form takes "YYYY/MM/DD" or "YYYY-MM-DD".
QString CLunarText(QDate date);
QString CLunarText(const QString &date);

// Shows the full lunar date of the day in a message box (OK button). Never reports a failure.
void DispCDate(QDate date);
void DispCDate(const QString &date);

namespace qmp {
// The lunar date by table B (what CLunarText shows); invalid outside the years 1900..2100.
LunarDate LunarDateB(QDate date);
// The lunar date by table A (what DispCDate shows); invalid outside 1921-02-08 .. the end of lunar 2020.
LunarDate LunarDateA(QDate date);
// The text of DispCDate's box: table A, else table B; empty when neither covers the day.
QString CDateText(QDate date);
// Reads "YYYY/MM/DD" or "YYYY-MM-DD" (month and day may have one digit, blanks around are
// ignored); invalid date for anything else.
QDate ParseLunarArg(QStringView text);
}
