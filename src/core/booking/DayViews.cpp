/*
 * Builds the plain-data views of the calendar and day pages from database reads. LayoutMonth
 * places each day of a month in a week row and weekday column and colours listed days by class;
 * ReadDayTip and ReadDayNotes collect one day's bookings and notes. For the day grid, ReadHallTree
 * flattens halls into a parent-indexed list and ReadTimeSlots gives the slot columns. QryData
 * sizes a DayPlan from both, places each booking with DispRec, and sends the rest, followed by
 * that day's cancellations, to the hold list.
 */
#include "core/booking/DayViews.h"
#include "core/booking/BookingFormRules.h"
#include "core/data/DbConn.h"
#include "core/base/Helpers.h"
#include "core/calendar/LunarCalendar.h"
#include "core/base/Logs.h"
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <functional>

using namespace qmp;

namespace {
QString numText(double v)
{
    // Whole values print without decimals, others with two: 12 gives "12", 12.5 gives "12.50".
    return v == double(qint64(v)) ? QString::number(qint64(v)) : QString::number(v, 'f', 2);
}
QString field(const QSqlQuery &q, int i) { return CellText(q.value(i)); }
}

// ---- month calendar ---------------------------------------------------------

QString CalMonth::tag() const
{
    // Zero padding makes tags compare correctly as text: year 2026, month 3 gives "2026/03".
    return QStringLiteral("%1/%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

QString CalMonth::caption() const
{
    return QString::number(year) + QStringLiteral("年 ") + QString::number(month) + QStringLiteral("月");
}

int CalMonth::dayAt(int row, int col) const
{
    // Linear search over the month's days; cells before the first day or after the last match
    // nothing.
    for (const CalDay &d : days)
        if (d.row == row && d.col == col)
            return d.day;
    return 0;
}

CalMonth qmp::LayoutMonth(QDate date, const QList<GoodDay> &goodDays, const std::array<int, 3> &colors)
{
    CalMonth m;
    if (!date.isValid())
        return m;
    m.year = date.year();
    m.month = date.month();
    const QDate first(m.year, m.month, 1);
    int row = 1;
    // QDate::dayOfWeek runs 1 Monday to 7 Sunday, so % 7 maps Sunday to 0 and keeps Monday to
    // Saturday as 1 to 6.
    int col = first.dayOfWeek() % 7;   // Sunday 0 .. Saturday 6
    for (int d = 1; d <= first.daysInMonth(); ++d) {
        CalDay c;
        c.day = d;
        c.row = row;
        c.col = col;
        QString suffix;
        // Days beyond the end of goodDays use a default-constructed GoodDay.
        const GoodDay g = d - 1 < goodDays.size() ? goodDays[d - 1] : GoodDay{};
        if (g.listed) {
            c.fore = 0xFF0000;
            // Only the first letter of the trimmed, upper-cased remark counts: " b-grade" gives
            // "B", the second colour and the suffix "(B)"; a listed day with another letter gets
            // back 0x00FFFF, fore 0x0000FF and no suffix.
            const QString grade = g.remark.trimmed().toUpper().left(1);
            const int idx = grade == u"A" ? 0 : grade == u"B" ? 1 : grade == u"C" ? 2 : -1;
            if (idx >= 0) {
                // Masking keeps the low 24 bits, so any int setting yields a 0xBBGGRR colour.
                c.back = quint32(colors[size_t(idx)]) & 0xFFFFFF;
                suffix = QStringLiteral("(") + grade + QStringLiteral(")");
            } else {
                c.back = 0x00FFFF;
                c.fore = 0x0000FF;
            }
        }
        c.text = QStringLiteral(" ") + QString::number(d) + suffix;
        c.lunar = CLunarText(QDate(m.year, m.month, d));
        m.days.append(c);
        // After Saturday the walk wraps to Sunday of the next row; a 31-day month starting on
        // Saturday puts day 31 at row 6, col 0, so weekRows becomes 6.
        if (++col > 6) {
            col = 0;
            ++row;
        }
    }
    // A valid date always produces at least 28 days, so last() is only reached on a non-empty
    // list.
    m.weekRows = m.days.last().row >= 6 ? 6 : 5;
    return m;
}

bool qmp::ReadCalMonth(QDate date, const std::array<int, 3> &colors, CalMonth &out, DbConn &cnn)
{
    QList<GoodDay> days;
    // The read is attempted only for a valid date, but LayoutMonth always runs, so out is replaced
    // even on failure; the return tells whether the day classes were read.
    const bool ok = date.isValid() && ReadMonthGoodDays(date.year(), date.month(), days, cnn);
    out = LayoutMonth(date, days, colors);
    return ok;
}

// ---- day tip and notes ------------------------------------------------------

QString qmp::HallSortKey(const QVariant &areaNo, const QVariant &tblNo)
{
    const QString area = CellText(areaNo).trimmed();
    bool numeric = false;
    const int a = area.toInt(&numeric);
    // A numeric area "3" becomes "03" and a text area stays as it is; with hall number 7 the key
    // is "03007".
    const QString areaKey = numeric ? QStringLiteral("%1").arg(a, 2, 10, QLatin1Char('0')) : area;
    return areaKey + QStringLiteral("%1").arg(qint64(Val(tblNo)), 3, 10, QLatin1Char('0'));
}

std::vector<HallEntry> qmp::ReadHallList(DbConn &cnn)
{
    std::vector<HallEntry> out;
    QSqlQuery q = cnn.query(QStringLiteral("Select AreaNo , tblNo  , tblName from tblInfo "));
    while (q.next())
        out.push_back({field(q, 2), HallSortKey(q.value(0), q.value(1))});
    return out;
}

std::vector<TipRow> qmp::ReadDayTip(QDate day, bool byClick, const QHash<QString, QString> &hallKeys, DbConn &cnn)
{
    std::vector<TipRow> rows;
    QHash<QString, QString> kitchen;
    QSqlQuery k = cnn.query(QStringLiteral("Select RsvCode, DeptRmk from DEPTNOTE where DeptName = ? "
                                           " and RsvCode in (Select RsvCode From RSVBOOK Where BookDate = ?) Order by RNo"),
                            {QStringLiteral("入廚單"), day});
    // Only the first kitchen note in RNo order is kept for each booking.
    while (k.next())
        if (!kitchen.contains(field(k, 0)))
            kitchen.insert(field(k, 0), field(k, 1));
    // The SQL order only decides ties, because the rows are re-sorted by the key built below.
    const QString order = byClick ? QStringLiteral(" order by tblname, timecode , timeB , timee    ")
                                  : QStringLiteral(" order by   timecode , tblname, timeB , timee  ");
    QSqlQuery q = cnn.query(QStringLiteral(" SELECT rsvcode, RsvType, TimeCode, timeb, timee, TblName, TitlePrint, RsvCount, RsvSeat,"
                                           " CorpName, amt , rsvname From RSVBOOK Where BookDate = ?") + order, {day});
    while (q.next()) {
        TipRow r;
        for (int i = 0; i < 12; ++i)
            r.cells << field(q, i);
        r.cells << kitchen.value(r.cells[0]);
        // Halls missing from hallKeys get "99999", which sorts after every key made from a
        // two-digit area and a three-digit hall number.
        const QString hallKey = hallKeys.value(r.cells[5], QStringLiteral("99999"));
        const QString slot = r.cells[2], start = r.cells[3], end = r.cells[4];
        // For a click with hall key "03007", slot "1", 11:30 to 14:00, the key is "03007" + "1" +
        // "11:30" + "14:00"; a hover puts the hall key last.
        r.cells << (byClick ? hallKey + slot + start + end : slot + start + end + hallKey);
        // Only slots 1 and 2, and slot 0 on a click, get a colour; every other row keeps
        // kNoCellColor.
        if (slot == u"1")
            r.color = 0xFFFF00;
        else if (slot == u"2")
            r.color = 0xFF00FF;
        else if (slot == u"0" && byClick)
            r.color = 0x00FFFF;
        rows.push_back(std::move(r));
    }
    // stable_sort keeps the SQL order among equal keys; cells[13] is the key appended above.
    std::stable_sort(rows.begin(), rows.end(), [](const TipRow &a, const TipRow &b) { return a.cells[13] < b.cells[13]; });
    return rows;
}

QStringList qmp::ReadDayNotes(QDate day, DbConn &cnn)
{
    QStringList notes;
    QSqlQuery q = cnn.query(QStringLiteral("select notetext from rsvnote  Where bookdate = ? Order by rno "), {day});
    while (q.next())
        notes << field(q, 0);
    return notes;
}

// ---- day grid -----------------------------------------------------------------

std::vector<HallNode> qmp::ReadHallTree(DbConn &cnn)
{
    struct Hall { QString name, type, area, parent; };
    std::vector<Hall> all;
    QSqlQuery q = cnn.query(QStringLiteral("Select TblName, TblType, AreaNo, Remark from TblInfo  Order by TblType , Areano , TblNo "));
    while (q.next())
        all.push_back({field(q, 0), field(q, 1).trimmed(), field(q, 2), field(q, 3)});
    std::vector<HallNode> out;
    QSet<QString> listed;
    // Lists every hall whose Remark names parent directly after it, depth first; listed stops a
    // hall from appearing twice, and the empty-parent check keeps top-level halls out of child
    // lists.
    std::function<void(const QString &, int, int)> children = [&](const QString &parent, int level, int parentIdx) {
        for (const Hall &h : all) {
            if (h.parent != parent || parent.isEmpty() || listed.contains(h.name))
                continue;
            listed.insert(h.name);
            out.push_back({h.name, h.area, level, parentIdx});
            children(h.name, level + 1, int(out.size()) - 1);
        }
    };
    for (const Hall &h : all) {
        // Only R and T halls without a parent start the tree; a hall whose parent chain never
        // reaches one of them is not listed.
        if ((h.type != u"R" && h.type != u"T") || !h.parent.isEmpty() || listed.contains(h.name))
            continue;
        listed.insert(h.name);
        out.push_back({h.name, h.area, 0, -1});
        children(h.name, 1, int(out.size()) - 1);
    }
    return out;
}

QStringList qmp::ReadTimeSlots(DbConn &cnn)
{
    QStringList slotCodes;
    QSqlQuery q = cnn.query(QStringLiteral("Select Code From xxCode  Where CodeType = ? order by Code "), {QStringLiteral("BookTime")});
    while (q.next())
        slotCodes << field(q, 0).trimmed();
    return slotCodes;
}

int qmp::SlotIndex(const QStringList &slotCodes, const QString &time)
{
    for (int i = 0; i < slotCodes.size(); ++i) {
        if (slotCodes[i] == time)
            return i;
        // Times compare as text, which follows time order for zero-padded "HH:MM". With slots
        // "11:00" and "17:00", "12:30" gives 0, "17:00" gives 1, while "10:00" and "18:00" give
        // -1.
        if (i + 1 < slotCodes.size() && slotCodes[i] < time && slotCodes[i + 1] > time)
            return i;
    }
    return -1;
}

DayPlan::DayPlan(int halls, const QStringList &slotCodes)
    : m_slots(slotCodes), m_cells(size_t(qMax(0, halls)), std::vector<SlotCell>(size_t(slotCodes.size())))
{
}

bool DayPlan::DispRec(int hall, const QString &code, const QString &text, quint32 color, const QString &start, const QString &end)
{
    if (hall < 0 || hall >= halls())
        return false;
    const int c1 = SlotIndex(m_slots, start);
    const int c2 = SlotIndex(m_slots, end);
    if (c1 < 0 || c2 < 0 || c2 < c1)
        return false;
    auto &row = m_cells[size_t(hall)];
    // Every cell is checked before any is written, so a failed placement leaves the row unchanged.
    for (int c = c1; c <= c2; ++c)
        if (!row[size_t(c)].empty())
            return false;
    for (int c = c1; c <= c2; ++c)
        row[size_t(c)] = {code, text, color};
    return true;
}

QString qmp::DayCellText(const DayBooking &b, const QString &custApp)
{
    if (custApp == u"WEDDINGS") {
        // A title "Party" with 30 tables, 300 persons, amount 0 and fee 1200 gives "Party (30T
        // 300P@1200)".
        QString s = b.title + QStringLiteral(" (") + numText(b.maxTables) + QStringLiteral("T ") + numText(b.maxPersons) + QStringLiteral("P");
        if (b.amount != 0)
            s += QStringLiteral(" ") + numText(b.amount) + QStringLiteral(")");
        else
            s += QStringLiteral("@") + numText(b.feePerPerson) + QStringLiteral(")");
        return s;
    }
    return b.title + QStringLiteral(" ") + ShortRsvCode(b.code);
}

QString qmp::ShortRsvCode(const QString &code)
{
    // "X1234-5" gives "1234-5" and "X1234-56" gives "1234-56"; codes shorter than the count come
    // back whole.
    if (code.size() >= 2 && code.at(code.size() - 2) == u'-')
        return code.right(6);
    if (code.size() >= 3 && code.at(code.size() - 3) == u'-')
        return code.right(7);
    return code.right(4);
}

quint32 qmp::DayCellColor(const QString &remark, quint32 back)
{
    const QString first = remark.trimmed().left(1).toUpper();
    static const QHash<QString, quint32> palette{{QStringLiteral("R"), 0xC0C0FF}, {QStringLiteral("G"), 0x00FF00},
                                                 {QStringLiteral("B"), 0xFFC0C0}, {QStringLiteral("Y"), 0x00FFFF},
                                                 {QStringLiteral("C"), 0xFFFF00}, {QStringLiteral("M"), 0xFF00FF},
                                                 {QStringLiteral("W"), 0xFFFFFF}};
    // An empty remark or a letter outside the palette falls back to back.
    return palette.value(first, back);
}

bool qmp::WaitingStatus(const QString &status)
{
    // Only the start of the status is tested, so any text may follow these words.
    return status.startsWith(QStringLiteral("後補")) || status.startsWith(QStringLiteral("候補")) || status.startsWith(QStringLiteral("延期"));
}

namespace {
QHash<QString, QString> statusRemarks(DbConn &cnn)
{
    // Keeps the first remark read for a repeated description, unlike StatusRemarks, which keeps
    // the last.
    QHash<QString, QString> h;
    QSqlQuery q = cnn.query(QStringLiteral("Select Dscp, Remark From xxCode  Where CodeType = ? "), {QStringLiteral("RsvType")});
    while (q.next())
        if (!h.contains(field(q, 0)))
            h.insert(field(q, 0), field(q, 1));
    return h;
}

const QString kBookingColumns = QStringLiteral(
    "RsvCode, TblName, TitlePrint, CorpName, TimeB, TimeE, RsvType, RsvName, RsvCount, RsvCountMax, RsvSeatMax, Amt, FeeA");

DayBooking readBooking(const QSqlQuery &q)
{
    DayBooking b;
    b.code = field(q, 0);
    b.hall = field(q, 1);
    b.title = field(q, 2);
    b.customer = field(q, 3);
    b.start = field(q, 4).trimmed();
    b.end = field(q, 5).trimmed();
    b.status = field(q, 6);
    b.sales = field(q, 7);
    b.tables = Val(q.value(8));
    b.maxTables = Val(q.value(9));
    b.maxPersons = Val(q.value(10));
    b.amount = Val(q.value(11));
    b.feePerPerson = Val(q.value(12));
    return b;
}

HoldRow holdRow(const DayBooking &b, const QString &reason, quint32 color, bool withReason)
{
    const QString blanks(6, u' ');
    HoldRow r;
    // An empty start or end is shown as six spaces; the reason cell is added only when withReason
    // is set.
    r.cells = {b.code, b.hall, b.title, b.customer, b.start.isEmpty() ? blanks : b.start, b.end.isEmpty() ? blanks : b.end,
               numText(b.tables), numText(b.maxTables), numText(b.amount), b.sales, b.status};
    if (withReason)
        r.cells << reason;
    r.color = color;
    return r;
}
}

void qmp::QryData(QDate day, const std::vector<HallNode> &halls, const QStringList &slotCodes, const QString &custApp,
                  quint32 back, DayView &out, DbConn &cnn)
{
    out.plan = DayPlan(int(halls.size()), slotCodes);
    out.hold.clear();
    out.placedHalls.clear();
    const QHash<QString, QString> remarks = statusRemarks(cnn);
    QHash<QString, int> hallRow;
    // Walking backwards lets an earlier index overwrite a later one with the same name.
    for (int i = int(halls.size()) - 1; i >= 0; --i)
        hallRow.insert(halls[size_t(i)].name, i);   // the first row of a name wins
    QSqlQuery q = cnn.query(QStringLiteral("select ") + kBookingColumns + QStringLiteral(" from RSVBook  Where  BookDate = ?  Order by RsvCode "), {day});
    while (q.next()) {
        const DayBooking b = readBooking(q);
        const quint32 color = DayCellColor(remarks.value(b.status), back);
        QString reason;
        const int row = hallRow.value(b.hall, -1);
        // Reasons are tested in this order: unknown hall, waiting status (held with an empty
        // reason), missing time, slot clash; placed bookings skip the hold list through continue.
        if (row < 0)
            reason = QStringLiteral("廳別不存在");
        else if (WaitingStatus(b.status))
            reason = QString();
        else if (b.start.isEmpty() || b.end.isEmpty())
            reason = QStringLiteral("時段未輸入");
        else if (!out.plan.DispRec(row, b.code, DayCellText(b, custApp), color, b.start, b.end))
            reason = QStringLiteral("時段重複");
        else {
            out.placedHalls << row;
            continue;
        }
        out.hold.push_back(holdRow(b, reason, color, true));
    }
    // Cancellations are appended after the unplaced bookings and are chosen by DocDate, not
    // BookDate.
    AddToHoldList(day, back, out.hold, cnn);
}

void qmp::AddToHoldList(QDate day, quint32 back, std::vector<HoldRow> &hold, DbConn &cnn)
{
    const QHash<QString, QString> remarks = statusRemarks(cnn);
    QSqlQuery q = cnn.query(QStringLiteral("select ") + kBookingColumns +
                                QStringLiteral(" from rsvBook  Where  docDate = ?   And  RsvType LIKE ?  ORDER BY BOOKDATE DESC "),
                            {day, QStringLiteral("取消%")});
    while (q.next()) {
        const DayBooking b = readBooking(q);
        const qint64 c = StatusListColor(remarks.value(b.status).trimmed());
        // A negative StatusListColor result falls back to back.
        hold.push_back(holdRow(b, QString(), c < 0 ? back : quint32(c), false));
    }
}

QStringList qmp::TreeFamily(const std::vector<HallNode> &halls, int index)
{
    QStringList out;
    if (index < 0 || index >= int(halls.size()))
        return out;
    // A parent index pointing back into the walk would loop: each row is taken once.
    std::vector<bool> seen(halls.size(), false);
    seen[size_t(index)] = true;
    // Ancestors are added nearest first; the walk stops at -1, an out-of-range index or a row
    // already seen.
    for (int p = halls[size_t(index)].parent; p >= 0 && p < int(halls.size()) && !seen[size_t(p)]; p = halls[size_t(p)].parent) {
        seen[size_t(p)] = true;
        out << halls[size_t(p)].name;
    }
    out << halls[size_t(index)].name;
    // Descendants are found by scanning for rows whose parent is the given index, depth first in
    // list order; seen prevents repeats.
    const std::function<void(int)> children = [&](int parent) {
        for (int i = 0; i < int(halls.size()); ++i)
            if (halls[size_t(i)].parent == parent && !seen[size_t(i)]) {
                seen[size_t(i)] = true;
                out << halls[size_t(i)].name;
                children(i);
            }
    };
    children(index);
    return out;
}
