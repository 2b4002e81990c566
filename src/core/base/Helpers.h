#pragma once
// Date, number and text helpers used by every window and module: typed dates
// to the storage form and back to the site's display form (Western or ROC),
// SQL literals for the few places that show or log one, Chinese weekday and
// ROC date texts, file-path pieces.
#include <QDateTime>
#include <QString>
#include <QVariant>

// ---- dates ----------------------------------------------------------------

// Typed text (in the form gvCalendar) to the storage form "YYYY/MM/DD"; empty when not a valid date.
QString DBDateSave(const QString &input);
// A date (QDate, QDateTime or date text) in the display form (default gvCalendar); empty when not a date.
QString DBDateDisp(const QVariant &value, const QString &form = QString());
// "200813" -> "20/08/13", "20200813" -> "2020/08/13" (separator gvDateSep); text that already
// holds the separator is returned unchanged, any other length gives empty text.
QString dateAddSep(const QString &text);
// SQL date literal of the database kind, or "NULL" when the value is not a date.
// kind "MSDAORA" forces the TO_DATE form.
QString QuotDate(const QVariant &value, const QString &kind = QString());
// "一" .. "日" for Monday .. Sunday; empty when not a date.
QString CWeekDay(const QVariant &date);
// "109年08月13日" for today; ROCDate12(QVariant()) (NULL) gives "  年  月  日".
QString ROCDate12();
QString ROCDate12(const QVariant &date);

// ---- SQL text -------------------------------------------------------------

// Trimmed, single quotes doubled, wrapped in single quotes; NULL gives ''.
// Statements bind their values; these are for texts that show or log SQL.
QString QuotStr(const QVariant &value);
QString QuotVar(const QVariant &value);

// ---- files ----------------------------------------------------------------

QString GetPath(const QString &path);          // before the last "/" or "\"; empty when none
QString GetFileName(const QString &path);      // after the last "/" or "\"; the whole text when none
QString GetFileNameNoExt(const QString &name); // before the last "." of the name part
QString GetFileExt(const QString &name);       // after the last "." of the name part, without the dot
bool IsFile(const QString &path);
bool IsDir(const QString &path);
// Empty for an empty path; else the path ending with sep.
QString AddPathSep(const QString &path, const QString &sep = QStringLiteral("/"));
// Creates every missing folder along path; false (reported) when one cannot be made.
bool MakeDirs(const QString &path);
// Sleeps the given seconds (whole milliseconds).
void Wait(double seconds);

namespace qmp {
// A value read as a date: QDate, QDateTime, or text "YYYY/MM/DD" (also "-", "." or gvDateSep
// between the parts, month and day of one or two digits, optionally followed by "hh:mm[:ss]"),
// or the eight digits "YYYYMMDD". Invalid when the value is not such a date.
QDateTime DateValue(const QVariant &value);
// The leading numeric value of a text (blanks before it skipped, grouping commas between
// groups of three digits allowed); 0 when the text does not begin with a number.
// Numbers pass through.
double Val(const QVariant &value);
// Trims blanks (spaces) at both ends; other characters are kept.
QString TrimBlanks(const QString &s);
// A Qt date format from a form written in the site's notation (YYYY, YY, MM, DD, hh, nn, ss).
QString QtDatePattern(const QString &form);
}
