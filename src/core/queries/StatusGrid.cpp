/*
 * Places bookings into colour-coded status grids: for one day, halls by time slots, or for one
 * hall, days by time slots. Each Read function runs one booking query and one colour query
 * (StatusColors) and hands the rows to its Place function, which can also be called directly.
 * StoredDate, StoredDateText and PeriodDayText convert dates. CellRuns and RunsPrintRow turn a row
 * of slot cells into a print row in which equal neighbouring cells share one field.
 */
#include "core/queries/StatusGrid.h"
#include "core/data/DbConn.h"
#include "core/base/QmpError.h"
#include <QSqlQuery>
#include <unordered_map>
#include <utility>

namespace qmp {

namespace {
QString field(const QSqlQuery &q, int i) { return CellText(q.value(i)); }

// The column order is what readBooking reads by index 0 to 5; the period query appends BookDate as
// index 6.
const QString kColumns = QStringLiteral("RsvCode, TblName, TitlePrint, RsvType, TimeB, TimeE");

StatusBooking readBooking(const QSqlQuery &q, bool withDate)
{
    // Start and end times are trimmed before they are matched against the slot codes. The date is
    // read only when the query selected it.
    return {field(q, 0), field(q, 1), field(q, 2), field(q, 3), field(q, 4).trimmed(), field(q, 5).trimmed(),
            withDate ? StoredDate(q.value(6)) : QDate()};
}

quint32 colorOf(const QHash<QString, quint32> &colors, const QString &status)
{
    return colors.value(status, kNoCellColor);
}

// Hash of a short text for the lookups of one placing (cheaper than the general string hash).
struct TextHash
{
    size_t operator()(QStringView s) const noexcept
    {
        // Folds in each UTF-16 unit in turn: xor into the running value, then multiply.
        size_t h = 1469598103934665603ull;
        for (QChar c : s)
            h = (h ^ c.unicode()) * 1099511628211ull;
        return h;
    }
};

// What a placing needs of each of the few distinct statuses and times of a list of bookings,
// looked up once per distinct text.
template <class T> class TextMemo
{
public:
    // A linear scan over the entries, suited to a handful of keys; the stored value is returned by
    // copy.
    template <class F> T get(const QString &key, F &&compute)
    {
        for (const auto &e : m_entries)
            if (e.first == key)
                return e.second;
        m_entries.emplace_back(key, compute(key));
        return m_entries.back().second;
    }

private:
    std::vector<std::pair<QString, T>> m_entries;
};
}

QDate StoredDate(const QVariant &v)
{
    // A QDate value is taken as it is. Text beginning with a dash-separated year-month-day is read
    // from its first ten characters, ignoring any time after them. Anything else, or an invalid
    // day, goes through ToDateTime.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    const QString t = v.toString();
    if (t.size() >= 10 && t[4] == u'-' && t[7] == u'-') {
        const QDate d(QStringView(t).left(4).toInt(), QStringView(t).mid(5, 2).toInt(), QStringView(t).mid(8, 2).toInt());
        if (d.isValid())
            return d;
    }
    return ToDateTime(v).date();
}

QString StatusCellText(const StatusBooking &b) { return b.title + ShortRsvCode(b.code); }

namespace {
// Writes n decimal digits of v (zero-padded) at p.
QChar *putDigits(QChar *p, int v, int n)
{
    // Fills from the last digit backwards, so only the n lowest digits are written: v = 12345 with
    // n = 4 gives "2345".
    for (int i = n - 1; i >= 0; --i, v /= 10)
        p[i] = QChar(u'0' + v % 10);
    return p + n;
}
}

QString StoredDateText(QDate d)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    // Dates the four-digit fast path cannot write, invalid ones included, go through
    // QDate::toString.
    if (!d.isValid() || y < 1 || y > 9999)
        return d.toString(QStringLiteral("yyyy/MM/dd"));
    QString s(10, Qt::Uninitialized);
    QChar *p = putDigits(s.data(), y, 4);
    *p++ = u'/';
    p = putDigits(p, m, 2);
    *p++ = u'/';
    putDigits(p, day, 2);
    return s;
}

QString PeriodDayText(QDate d)
{
    if (!d.isValid())
        return QString();
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so subtracting one indexes this table. The
    // result is always seven characters: month/day, a space, then the weekday.
    static const char16_t weekdays[] = u"一二三四五六日";
    int m = 0, day = 0;
    d.getDate(nullptr, &m, &day);
    QString s(7, Qt::Uninitialized);
    QChar *p = putDigits(s.data(), m, 2);
    *p++ = u'/';
    p = putDigits(p, day, 2);
    *p++ = u' ';
    *p = QChar(weekdays[d.dayOfWeek() - 1]);
    return s;
}

void PlaceDayStatus(DayStatus &out, const std::vector<StatusBooking> &bookings, const QHash<QString, quint32> &colors)
{
    const int nSlots = int(out.slotCodes.size());
    // Every call starts from an empty grid of halls by slots, so nothing from an earlier placing
    // remains.
    out.cells.assign(out.halls.size(), std::vector<StatusCell>(size_t(nSlots)));
    out.bookedHalls.clear();
    out.skipped.clear();
    // The keys are views into the names in out.halls, which must stay unchanged while the map is
    // in use.
    std::unordered_map<QStringView, int, TextHash> hallRow;
    hallRow.reserve(out.halls.size());
    for (int i = 0; i < int(out.halls.size()); ++i)
        hallRow.try_emplace(out.halls[size_t(i)].name, i);   // the first row of a name wins
    // Bookings share a few statuses and times: each is looked up once.
    struct StatusLook
    {
        bool waiting;
        quint32 color;
    };
    TextMemo<StatusLook> statusOf;
    TextMemo<int> slotOf;
    auto slotIndex = [&](const QString &time) { return slotOf.get(time, [&](const QString &t) { return SlotIndex(out.slotCodes, t); }); };
    // Bookings are placed in the order given (by RsvCode when read by ReadDayStatus), so of two
    // bookings wanting the same slot, the first keeps it.
    for (const StatusBooking &b : bookings) {
        const auto found = hallRow.find(QStringView(b.hall));
        if (found == hallRow.end()) {
            out.skipped.insert(b.code, QStringLiteral("廳別不存在"));
            continue;
        }
        const int row = found->second;
        const StatusLook status = statusOf.get(b.status, [&](const QString &st) {
            return StatusLook{WaitingStatus(st), colorOf(colors, st)};
        });
        if (status.waiting) {
            // Waiting bookings are listed as skipped with an empty reason and never take a cell.
            out.skipped.insert(b.code, QString());
            continue;
        }
        if (b.start.isEmpty() || b.end.isEmpty()) {
            out.skipped.insert(b.code, QStringLiteral("時段未輸入"));
            continue;
        }
        const int c1 = slotIndex(b.start);
        const int c2 = slotIndex(b.end);
        auto &cells = out.cells[size_t(row)];
        // An unknown start or end time (index -1), or an end slot before the start slot, also
        // fails here and is reported as "時段重複".
        bool free = c1 >= 0 && c2 >= c1;
        for (int c = c1; free && c <= c2; ++c)
            free = cells[size_t(c)].empty();
        if (!free) {
            out.skipped.insert(b.code, QStringLiteral("時段重複"));
            continue;
        }
        const StatusCell cell{StatusCellText(b), status.color};
        for (int c = c1; c <= c2; ++c)
            cells[size_t(c)] = cell;
        out.bookedHalls << row;
    }
}

void ReadDayStatus(DbConn &cnn, QDate day, const std::vector<HallNode> &halls, const QStringList &slotCodes, quint32 back,
                   DayStatus &out)
{
    const QHash<QString, quint32> colors = StatusColors(cnn, back);
    std::vector<StatusBooking> bookings;
    bookings.reserve(halls.size());
    QSqlQuery q = cnn.query(QStringLiteral("select ") + kColumns + QStringLiteral(" from RSVBook  Where  BookDate = ?  Order by RsvCode "), {day});
    while (q.next())
        bookings.push_back(readBooking(q, false));
    // Halls and slot codes are copied into out first, because PlaceDayStatus sizes the grid from
    // them.
    out.halls = halls;
    out.slotCodes = slotCodes;
    PlaceDayStatus(out, bookings, colors);
}

void PlacePeriodStatus(PeriodStatus &out, const std::vector<StatusBooking> &bookings, const QHash<QString, quint32> &colors)
{
    const int nSlots = int(out.slotCodes.size());
    out.cells.assign(size_t(out.days.size()), std::vector<StatusCell>(size_t(nSlots)));
    if (out.days.isEmpty())
        return;
    const QDate first = out.days.front();
    // A cell that shows a booking holding the hall is never covered by a waiting one: the grid
    // must show who has the hall, whichever of the two was booked later.
    std::vector<std::vector<bool>> held(size_t(out.days.size()), std::vector<bool>(size_t(nSlots), false));
    for (const StatusBooking &b : bookings) {
        const qint64 row = first.daysTo(b.date);
        if (row < 0 || row >= out.days.size())
            continue;
        const bool waiting = WaitingStatus(b.status);
        const StatusCell cell{StatusCellText(b), colorOf(colors, b.status)};
        for (int c = 0; c < nSlots; ++c) {
            const QString &code = out.slotCodes[c];
            // Slots are matched by text comparison of the codes against start and end. For
            // example, codes "1", "2", "3" with start "2" and end "3" fill columns 1 and 2. A
            // later booking otherwise overwrites an earlier cell.
            if (code >= b.start && code <= b.end && !(waiting && held[size_t(row)][size_t(c)])) {
                out.cells[size_t(row)][size_t(c)] = cell;
                // A waiting booking leaves the cell unheld, so a later booking, waiting or not,
                // may replace it.
                held[size_t(row)][size_t(c)] = !waiting;
            }
        }
    }
}

void ReadPeriodStatus(DbConn &cnn, const QString &hall, QDate first, QDate last, const QStringList &slotCodes, quint32 back,
                      PeriodStatus &out)
{
    // The inclusive length must not exceed kStatusPeriodMaxDays. A last day before the first
    // passes this test and gives an empty day list and an empty grid.
    if (!first.isValid() || !last.isValid() || first.daysTo(last) + 1 > kStatusPeriodMaxDays)
        throw QmpError(-1, QStringLiteral("查詢期間不可超過%1天").arg(kStatusPeriodMaxDays));
    out.slotCodes = slotCodes;
    out.days.clear();
    for (QDate d = first; d <= last; d = d.addDays(1))
        out.days << d;
    const QHash<QString, quint32> colors = StatusColors(cnn, back);
    std::vector<StatusBooking> bookings;
    QSqlQuery q = cnn.query(QStringLiteral("select ") + kColumns +
                                QStringLiteral(", BookDate from RSVBook  Where  TblName = ?   And  BookDate >= ? And BookDate <= ?  Order by BookDate , RsvCode "),
                            {hall, first, last});
    while (q.next())
        bookings.push_back(readBooking(q, true));
    PlacePeriodStatus(out, bookings, colors);
}

QHash<QString, quint32> StatusColors(DbConn &cnn, quint32 back)
{
    QHash<QString, quint32> h;
    QSqlQuery q = cnn.query(QStringLiteral("Select Dscp, Remark From xxCode  Where CodeType = ? Order by RNo "), {QStringLiteral("RsvType")});
    while (q.next()) {
        // Rows come in RNo order and only the first colour of each status is kept, so a repeated
        // description later in xxCode changes nothing.
        const QString status = field(q, 0);
        if (!h.contains(status))
            h.insert(status, DayCellColor(field(q, 1), back));
    }
    return h;
}

bool HallExists(DbConn &cnn, const QString &hall)
{
    return cnn.scalar(QStringLiteral("Select count(*) from TblInfo  Where TblName = ? "), {hall}).toInt() > 0;
}

GridQuery HallPickList()
{
    // No bound values; halls of types R and T, ordered by type, then by number.
    return {QStringLiteral(" Select TblName from Tblinfo    WHERE TblType in ('R','T')  Order by tbltype , tblno "), {}};
}

QList<QPair<QString, int>> CellRuns(const QStringList &cells)
{
    // Example: "A", "A", " ", "B" gives (A,2), (" ",1), (B,1); an empty list gives no run.
    QList<QPair<QString, int>> runs;
    for (const QString &c : cells) {
        if (!runs.isEmpty() && runs.back().first == c)
            ++runs.back().second;
        else
            runs.append({c, 1});
    }
    return runs;
}

PrintRow RunsPrintRow(const QString &firstFormat, const QString &first, const QStringList &slotCells, int cellTwips)
{
    PrintRow r;
    QStringList fmt{firstFormat};
    r.cells << first;
    for (const auto &[text, n] : CellRuns(slotCells)) {
        // Each run becomes one field as wide as its cells together: a run of 3 with cellTwips 400
        // gives "<1200".
        fmt << QStringLiteral("<%1").arg(n * cellTwips);
        r.cells << text;
    }
    r.format = fmt.join(QLatin1Char('|')) + QLatin1Char(';');
    return r;
}

}
