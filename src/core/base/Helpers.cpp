/*
 * Converts between the site's date notations and QDate, reads loose numeric text, quotes values
 * into SQL text and splits file paths. DateValue is the common date reader. DBDateDisp and
 * CWeekDay try the quickDate shortcut for ten-character texts before falling back to DateValue.
 * DBDateSave turns what the user typed, in the gvCalendar notation, into stored YYYY/MM/DD text.
 * DBDateDisp turns a stored value back into a chosen form or the gvCalendar form, writing ROC
 * years as the Western year minus 1911. The date formatters and MakeDirs run inside qmp::Guard;
 * DateValue, Val, the quoting and the path helpers do not.
 */
#include "core/base/Helpers.h"
#include "core/base/Globals.h"
#include "core/base/Logs.h"
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>
#include <cmath>

namespace {
// Zero-padded to at least two digits: 5 gives 05, and 123 stays 123.
QString pad2(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// ROC year (year - 1911) with at least two digits.
QString rocYear(int year)
{
    // Example: 2026 gives 115, 1920 gives 09, and a year before 1911 such as 1900 gives -11.
    const int c = year - 1911;
    return c < 0 ? QStringLiteral("-") + pad2(-c) : pad2(c);
}

// ASCII digits only, and empty text fails, so an empty year, month or day part is refused by
// DBDateSave.
bool isDigits(const QString &s)
{
    if (s.isEmpty()) return false;
    for (QChar ch : s)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return false;
    return true;
}

// "YYYY/MM/DD" of a date text, or empty text when the text is not a date.
QString storageForm(const QString &text)
{
    // DateValue must give a date at midnight, so a text with a time of day such as "2026/08/01
    // 10:00" gives empty text. asprintf pads four-digit years with zeros.
    const QDateTime dt = qmp::DateValue(text);
    if (!dt.isValid() || dt.time() != QTime(0, 0))
        return {};
    const QDate d = dt.date();
    if (d.year() < 1 || d.year() > 9999)
        return d.toString(QStringLiteral("yyyy/MM/dd"));
    return QString::asprintf("%04d/%02d/%02d", d.year(), d.month(), d.day());
}

// The date DateValue reads from a date or from the usual ten-character text ("2026/08/01",
// "2026-08-01"), without building a date-time; false for any other value (read it with
// DateValue). An unreadable text of that shape gives true with an invalid date.
bool quickDate(const QVariant &value, QDate &d)
{
    if (value.typeId() == QMetaType::QDate) {
        d = value.toDate();
        return true;
    }
    if (value.typeId() != QMetaType::QString || value.isNull())
        return false;
    const QString &s = *static_cast<const QString *>(value.constData());
    // The separators at positions 4 and 7 must match, so "2026/08-01" returns false and is left to
    // DateValue.
    if (s.size() != 10 || s[4] != s[7] || (s[4] != u'/' && s[4] != u'-'))
        return false;
    int v[3] = {};
    for (qsizetype i = 0; i < 10; ++i) {
        if (i == 4 || i == 7)
            continue;
        if (s[i] < u'0' || s[i] > u'9')
            return false;
        int &part = v[i < 4 ? 0 : i < 7 ? 1 : 2];
        part = part * 10 + (s[i].unicode() - u'0');
    }
    d = QDate(v[0], v[1], v[2]);
    // Years below 100 are refused as DateValue refuses them, so "0099/01/01" gives true with an
    // invalid date, not false.
    if (d.isValid() && d.year() < 100)
        d = QDate();
    return true;
}

int lastSep(const QString &path)
{
    // Either separator counts, so Windows and Unix paths split alike; the result is -1 when there
    // is none.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}
}

// ---- parsing ----------------------------------------------------------------

QDateTime qmp::DateValue(const QVariant &value)
{
    // Tried in order: typed dates pass through, then text is read as the ten-character form, then
    // as eight digits, then as year, separator, month, separator, day with an optional time. A
    // QDate becomes midnight, while other types such as numbers give an invalid result.
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate().isValid() ? value.toDate().startOfDay() : QDateTime();
    case QMetaType::QDateTime: return value.toDateTime();
    case QMetaType::QString: case QMetaType::QByteArray: break;
    default: return {};
    }
    const QString s = value.toString().trimmed();
    if (s.isEmpty())
        return {};
    QDate d;
    // The stored and usual display forms ("2026/08/01", "2026-08-01") are read directly.
    if (s.size() == 10 && s[4] == s[7] && (s[4] == u'/' || s[4] == u'-')) {
        int v[3] = {};
        bool digits = true;
        for (qsizetype i = 0; i < 10 && digits; ++i) {
            if (i == 4 || i == 7)
                continue;
            digits = s[i] >= u'0' && s[i] <= u'9';
            int &part = v[i < 4 ? 0 : i < 7 ? 1 : 2];
            part = part * 10 + (s[i].unicode() - u'0');
        }
        // A ten-character text with a non-digit in it is not decided here; it goes on to the
        // regular expressions.
        if (digits) {
            d = QDate(v[0], v[1], v[2]);
            return d.isValid() && d.year() >= 100 ? QDateTime(d, QTime(0, 0)) : QDateTime();
        }
    }
    QString rest;
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    // Eight digits such as 20260801 read as year, month and day.
    if (const auto m = compact.match(s); m.hasMatch()) {
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return d.isValid() ? d.startOfDay() : QDateTime();
    }
    // year, separator, month, the same separator, day, then an optional time.
    static const QRegularExpression withSep(
        QStringLiteral("^(\\d{4})(\\D)(\\d{1,2})\\2(\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const auto m = withSep.match(s);
    if (!m.hasMatch())
        return {};
    const QString sep = m.captured(2);
    // Accepted separators are slash, dash, dot and gvDateSep, and the backreference refuses a
    // mixed pair such as "2026/8-1". Example: "2026.8.1 9:05" reads as 1 August 2026, 09:05:00.
    if (sep != u"/" && sep != u"-" && sep != u"." && sep != gvDateSep)
        return {};
    d = QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (!d.isValid() || d.year() < 100)
        return {};
    QTime t(0, 0);
    // An hour of 24 or minutes of 60 make the time invalid, and then the whole result is invalid.
    if (m.hasCaptured(5)) {
        t = QTime(m.captured(5).toInt(), m.captured(6).toInt(), m.hasCaptured(7) ? m.captured(7).toInt() : 0);
        if (!t.isValid())
            return {};
    }
    return QDateTime(d, t);
}

// Unreadable input gives 0, and so do NaN and infinities. Numeric variants convert directly, and a
// bool true gives 1.
double qmp::Val(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Bool: {
        const double d = value.toDouble();
        return std::isfinite(d) ? d : 0;
    }
    default: break;
    }
    const QString s = value.toString();
    qsizetype i = 0;
    const qsizetype n = s.size();
    // The usual text of a list cell, a whole number of up to 15 digits, is read at once.
    if (n > 0 && n <= 16) {
        const bool minus = s[0] == QLatin1Char('-');
        qint64 v = 0;
        qsizetype k = minus ? 1 : 0;
        const qsizetype first = k;
        for (; k < n && s[k] >= QLatin1Char('0') && s[k] <= QLatin1Char('9'); ++k)
            v = v * 10 + (s[k].unicode() - u'0');
        if (k == n && k > first && k - first <= 15)
            return minus ? -double(v) : double(v);
    }
    // The general reader takes leading blanks and tabs, a sign, digits with grouping commas, a
    // fraction and an exponent. It stops at the first other character, so "12abc" gives 12.
    while (i < n && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t')))
        ++i;
    QString num;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        num += s[i++];
    auto digit = [&](qsizetype k) { return k < n && s[k] >= QLatin1Char('0') && s[k] <= QLatin1Char('9'); };
    bool any = false;
    while (i < n) {
        if (digit(i)) {
            num += s[i++];
            any = true;
        } else if (any && s[i] == QLatin1Char(',') && digit(i + 1) && digit(i + 2) && digit(i + 3) && !digit(i + 4)) {
            ++i; // a grouping comma: exactly three digits follow
        } else {
            break;
        }
    }
    // A bare fraction counts as a number, so ".5" gives 0.5, while a lone sign or dot gives 0.
    if (i < n && s[i] == QLatin1Char('.')) {
        num += QLatin1Char('.');
        ++i;
        while (digit(i)) {
            num += s[i++];
            any = true;
        }
    }
    if (!any)
        return 0;
    // An exponent is taken only with digits after it: "1e5" gives 100000, while "1e" or "1e+" give
    // 1.
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        qsizetype k = i + 1;
        QString exp = QStringLiteral("e");
        if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
            exp += s[k++];
        if (digit(k)) {
            while (digit(k))
                exp += s[k++];
            num += exp;
        }
    }
    bool ok = false;
    const double d = num.toDouble(&ok);
    // Overflow such as "1e999" is not finite, so it gives 0.
    return ok && std::isfinite(d) ? d : 0;
}

QString qmp::TrimBlanks(const QString &s)
{
    // Only the space character is trimmed; tabs and newlines stay, unlike with QString::trimmed.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' ')) ++b;
    while (e > b && s[e - 1] == QLatin1Char(' ')) --e;
    return s.mid(b, e - b);
}

// Example: "YYYY/MM/DD hh:nn" gives "yyyy/MM/dd HH:mm", and "hh:mm" gives "HH:mm" because m after
// an hour means minutes, until an M resets that. Other letters and single quotes are emitted
// inside quotes, so they never act as Qt pattern letters.
QString qmp::QtDatePattern(const QString &form)
{
    // The site's notation: Y year, M month, D day, h hour, n (or m after h) minute, s second.
    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < form.size(); ++i) {
        const QChar c = form[i];
        if (c == QLatin1Char('Y') || c == QLatin1Char('y')) out += QLatin1Char('y');
        else if (c == QLatin1Char('D') || c == QLatin1Char('d')) out += QLatin1Char('d');
        else if (c == QLatin1Char('M')) { out += QLatin1Char('M'); afterHour = false; }
        else if (c == QLatin1Char('m')) out += afterHour ? QLatin1Char('m') : QLatin1Char('M');
        else if (c == QLatin1Char('h') || c == QLatin1Char('H')) { out += QLatin1Char('H'); afterHour = true; }
        else if (c == QLatin1Char('n') || c == QLatin1Char('N')) out += QLatin1Char('m');
        else if (c == QLatin1Char('s') || c == QLatin1Char('S')) out += QLatin1Char('s');
        else if (c.isLetter() || c == QLatin1Char('\'')) {
            out += QLatin1Char('\'') + (c == QLatin1Char('\'') ? QStringLiteral("''") : QString(c)) + QLatin1Char('\'');
        } else out += c;
    }
    return out;
}

// ---- dates ------------------------------------------------------------------

QString DBDateSave(const QString &input)
{
    // Non-empty results are in the YYYY/MM/DD storage form; anything unreadable gives empty text.
    return qmp::Guard(QStringLiteral("DBDateSave"), Reporter::Msg, [&]() -> QString {
        const QString s = input.trimmed();
        // Example: "115/08/01" has a three-digit year. The digits before the first non-digit give
        // 115, and adding 1911 makes 2026/08/01.
        if (gvCalendar == u"CC/MM/DD") {
            // An ROC year of two or three digits, as DBDateDisp writes it.
            if (input.size() != 8 && input.size() != 9)
                return {};
            qsizetype sep = 0;
            while (sep < s.size() && s[sep].isDigit())
                ++sep;
            if (sep >= s.size())
                return {};
            const QString yearPart = s.left(sep), month = s.mid(sep + 1, 2), day = s.right(2);
            if (!isDigits(yearPart) || !isDigits(month) || !isDigits(day))
                return {};
            const QString candidate = QString::number(yearPart.toInt() + 1911) + QLatin1Char('/') + month + QLatin1Char('/') + day;
            return storageForm(candidate);
        }
        // This form must be exactly ten characters, so "2026/8/1" is refused here although
        // DateValue could read it.
        if (gvCalendar == u"YYYY/MM/DD") {
            if (input.size() != 10)
                return {};
            return storageForm(s);
        }
        // Two-digit Western years.
        return storageForm(QStringLiteral("20") + s);
    });
}

QString DBDateDisp(const QVariant &value, const QString &form)
{
    // The fixed forms are built by hand with gvDateSep, whatever separator the form names.
    // Example: 2026-08-01 with CC/MM/DD and gvDateSep "/" gives 115/08/01, and with CCMMDD it
    // gives 1150801.
    return qmp::Guard(QStringLiteral("DBDateDisp"), Reporter::Msg, [&]() -> QString {
        QDate d;
        if (!quickDate(value, d)) {
            const QDateTime dt = qmp::DateValue(value);
            d = dt.isValid() ? dt.date() : QDate();
        }
        if (!d.isValid())
            return {};
        const QString f = form.isEmpty() ? gvCalendar : form;
        const QString sep = gvDateSep;
        if (f == u"CCMMDD") return rocYear(d.year()) + pad2(d.month()) + pad2(d.day());
        if (f == u"YYYY/MM") return d.toString(QStringLiteral("yyyy/MM"));
        if (f == u"YYMMDD") return d.toString(QStringLiteral("yyMMdd"));
        if (f == u"CC/MM/DD") return rocYear(d.year()) + sep + pad2(d.month()) + sep + pad2(d.day());
        if (f == u"YYYY/MM/DD")
            return QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + sep + pad2(d.month()) + sep + pad2(d.day());
        if (f == u"YY/MM/DD") return pad2(d.year() % 100) + sep + pad2(d.month()) + sep + pad2(d.day());
        // Any other form is a date pattern; "CC" in it stands for the ROC year.
        QString pattern = f;
        pattern.replace(QStringLiteral("CC"), QStringLiteral("\x01"));
        QString out = QLocale::c().toString(qmp::DateValue(value), qmp::QtDatePattern(pattern));
        out.replace(QChar(1), rocYear(d.year()));
        return out;
    });
}

QString dateAddSep(const QString &text)
{
    // Text that already holds gvDateSep is returned as is. Six characters split 2-2-2 (260801
    // gives 26/08/01), eight split 4-2-2 (20260801 gives 2026/08/01), and any other length gives
    // empty text. The characters are not checked to be digits.
    return qmp::Guard(QStringLiteral("dateAddSep"), Reporter::Msg, [&]() -> QString {
        if (!gvDateSep.isEmpty() && text.contains(gvDateSep))
            return text;
        if (text.size() == 6)
            return text.mid(0, 2) + gvDateSep + text.mid(2, 2) + gvDateSep + text.mid(4, 2);
        if (text.size() == 8)
            return text.mid(0, 4) + gvDateSep + text.mid(4, 2) + gvDateSep + text.mid(6, 2);
        return {};
    });
}

QString QuotDate(const QVariant &value, const QString &kind)
{
    return qmp::Guard(QStringLiteral("QuotDate"), Reporter::Msg, [&]() -> QString {
        // An unreadable or empty value becomes the unquoted SQL literal NULL. The TO_DATE form is
        // chosen by kind MSDAORA or by gvDateQuote holding TO_DATE. SQLite gets ISO text, only the
        // date when the time is midnight. Every other database gets yyyy/MM/dd HH:mm:ss between
        // gvDateQuote marks, for example '2026/08/01 00:00:00'.
        const QDateTime dt = qmp::DateValue(value);
        if (!dt.isValid())
            return QStringLiteral("NULL");
        const QString s = dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        if (kind == u"MSDAORA" || gvDateQuote == u"TO_DATE")
            return QStringLiteral("TO_DATE('") + s + QStringLiteral("','YYYY/MM/DD HH24:MI:SS')");
        if (gvDBType == u"SQLITE") {
            // The file database compares dates as the ISO text it stores (see DbConn::bindValue).
            const QString iso = dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate)
                                                         : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            return QLatin1Char('\'') + iso + QLatin1Char('\'');
        }
        return gvDateQuote + s + gvDateQuote;
    });
}

QString CWeekDay(const QVariant &date)
{
    return qmp::Guard(QStringLiteral("CWeekDay"), Reporter::Log, [&]() -> QString {
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so index 0 holds Monday's character
        // and index 6 holds Sunday's.
        static const QString days[] = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
                                       QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日")};
        QDate d;
        if (!quickDate(date, d)) {
            const QDateTime dt = qmp::DateValue(date);
            d = dt.isValid() ? dt.date() : QDate();
        }
        if (!d.isValid())
            return {};
        return days[d.dayOfWeek() - 1];
    });
}

QString ROCDate12() { return ROCDate12(QDate::currentDate()); }

QString ROCDate12(const QVariant &date)
{
    return qmp::Guard(QStringLiteral("ROCDate12"), Reporter::Msg, [&]() -> QString {
        // A null, invalid or blank value gives the blank form, with spaces where the numbers go. A
        // non-empty text that is not a date gives empty text. Example: 2026/08/01 gives
        // 115年08月01日.
        if (date.isNull() || !date.isValid() || (date.typeId() == QMetaType::QString && date.toString().trimmed().isEmpty()))
            return QStringLiteral("  年  月  日");
        const QDateTime dt = qmp::DateValue(date);
        if (!dt.isValid())
            return {};
        const QDate d = dt.date();
        return rocYear(d.year()) + QStringLiteral("年") + pad2(d.month()) + QStringLiteral("月") + pad2(d.day()) + QStringLiteral("日");
    });
}

// ---- SQL text ---------------------------------------------------------------

QString QuotStr(const QVariant &value)
{
    // Only spaces are trimmed, then each single quote is doubled: " it's " gives 'it''s', and null
    // gives ''.
    QString s = value.isNull() ? QString() : qmp::TrimBlanks(value.toString());
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString QuotVar(const QVariant &value) { return QuotStr(value); }

// ---- files ------------------------------------------------------------------

QString GetPath(const QString &path)
{
    // The last slash or backslash splits the path, so C:\a\b.txt gives C:\a, and a bare name gives
    // empty text.
    const int i = lastSep(path);
    return i < 0 ? QString() : path.left(i);
}

QString GetFileName(const QString &path)
{
    // A name without a separator is returned whole.
    const int i = lastSep(path);
    return i < 0 ? path : path.mid(i + 1);
}

QString GetFileNameNoExt(const QString &name)
{
    // A dot only counts after the last separator, so "a.b/file" keeps its whole name and has no
    // extension.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= lastSep(name) ? name : name.left(dot);
}

QString GetFileExt(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= lastSep(name) ? QString() : name.mid(dot + 1);
}

bool IsFile(const QString &path)
{
    if (path.isEmpty()) return false;
    // True only for an existing path that is not a directory; empty paths are refused before
    // QFileInfo sees them.
    const QFileInfo fi(path);
    return fi.exists() && !fi.isDir();
}

bool IsDir(const QString &path)
{
    if (path.isEmpty()) return false;
    return QFileInfo(path).isDir();
}

QString AddPathSep(const QString &path, const QString &sep)
{
    // Empty text stays empty rather than becoming a bare separator.
    if (path.isEmpty()) return {};
    return path.endsWith(sep) ? path : path + sep;
}

bool MakeDirs(const QString &path)
{
    // Blank paths and existing folders count as success. A failed mkpath throws a QmpError, naming
    // the folder, out of the lambda to qmp::Guard.
    return qmp::Guard(QStringLiteral("MakeDirs"), Reporter::Msg, [&] {
        if (path.trimmed().isEmpty() || QFileInfo(path).isDir())
            return true;
        if (!QDir().mkpath(path))
            throw QmpError(75, QStringLiteral("無法建立資料夾: ") + path);
        return true;
    });
}

void Wait(double seconds)
{
    // Zero and negative waits return at once. A wait of 1.5 sleeps 1500 ms, rounded to the nearest
    // millisecond, and blocks the calling thread.
    if (seconds > 0)
        QThread::msleep(static_cast<unsigned long>(std::llround(seconds * 1000.0)));
}
