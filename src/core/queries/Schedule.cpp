#include "core/queries/Schedule.h"
#include "core/data/DbConn.h"
#include "core/base/Helpers.h"
#include "core/queries/StatusGrid.h"
#include <QSqlQuery>
#include <cmath>

namespace qmp {

QString ScheduleMonth::heading() const
{
    return QStringLiteral("%1年%2月 訂席時程表查詢").arg(year).arg(month);
}

QStringList ScheduleMonth::columnTitles() const
{
    QStringList t{QStringLiteral("主題")};
    for (int d = 1; d <= days(); ++d)
        t << QString::number(d);
    return t;
}

ScheduleMonth ScheduleMonthOf(int year, int month)
{
    ScheduleMonth m;
    m.year = year;
    m.month = month;
    m.first = QDate(year, month, 1);
    m.last = m.first.isValid() ? m.first.addMonths(1).addDays(-1) : QDate();
    return m;
}

quint32 ScheduleColor(const QString &letter)
{
    const QString l = letter.trimmed().toUpper();
    if (l == u"R") return 0x0000FF;
    if (l == u"G") return 0x00FF00;
    if (l == u"Y") return 0x00FFFF;
    if (l == u"B") return 0xFF0000;
    if (l == u"C") return 0xFFFF00;
    if (l == u"M") return 0xFF00FF;
    return 0xFFFFFF;
}

bool ScheduleRowOf(const ScheduleMonth &m, QDate bookDate, const std::vector<ScheduleStep> &steps,
                   const QHash<QString, QString> &colors, ScheduleRow &row)
{
    if (steps.empty() || !bookDate.isValid())
        return false;
    std::vector<QDate> dates;
    QStringList letters;
    for (const ScheduleStep &st : steps) {
        dates.push_back(bookDate.addDays(-st.preDay));
        letters << colors.value(st.text.trimmed());
    }
    if (dates.front() > m.last)
        return false;
    row.cells.clear();
    row.letters.clear();
    const QString blank = QStringLiteral(" ");
    // The steps' dates ascend, so the current step only moves on as the days go by: the
    // last step whose date is on or before the day (of two on one date, the later).
    int current = -1;
    for (QDate d = m.first; d <= m.last; d = d.addDays(1)) {
        while (current + 1 < int(steps.size()) && dates[size_t(current + 1)] <= d)
            ++current;
        const bool shown = d < bookDate && current >= 0;
        row.cells << (shown ? steps[size_t(current)].text : blank);
        row.letters << (shown ? letters[current] : QString());
    }
    return true;
}

void ReadSchedule(DbConn &cnn, ScheduleMonth &m)
{
    m.rows.clear();
    struct Booking { QString code, title, func; QDate date; std::vector<ScheduleStep> steps; };
    std::vector<Booking> bookings;
    QHash<QString, size_t> byCode;
    // A booking shows in the month when its earliest step falls in it: a booking after the month's
    // end by more than the longest lead time of any note never does, so the bookings read stop
    // there (a month long past no longer reads every booking after it).
    const QVariant lead = cnn.scalar(QStringLiteral("Select max(PreDay) From DeptNote "));
    if (lead.isNull())
        return; // no booking has a step to show
    const QDate until = m.last.addDays(qMax(0, int(std::ceil(Val(lead)))));
    QSqlQuery q = cnn.query(QStringLiteral("Select RsvCode , BookDate , TitlePrint ,FuncType From RsvBook  Where BookDate > ? And BookDate <= ?  Order by RsvCode "),
                            {m.first, until});
    while (q.next()) {
        const QString code = CellText(q.value(0));
        if (byCode.contains(code))
            continue;
        byCode.insert(code, bookings.size());
        bookings.push_back({code, CellText(q.value(2)), CellText(q.value(3)), StoredDate(q.value(1)), {}});
    }
    if (bookings.empty())
        return;
    // The notes of all those bookings at once, each booking's by lead time (largest first). The
    // distinct codes joined to the notes read each booking's notes through their index (as an
    // IN list the server may read every note of every year instead).
    QSqlQuery n = cnn.query(QStringLiteral("Select d.RsvCode , d.PreDay , d.DeptRmk from "
                                           " (Select distinct b.RsvCode From RsvBook b Where b.BookDate > ? And b.BookDate <= ?) k "
                                           " join DeptNote d on d.RsvCode = k.RsvCode "
                                           " Order by d.RsvCode , d.PreDay desc , d.rno "),
                            {m.first, until});
    while (n.next()) {
        const auto it = byCode.constFind(CellText(n.value(0)));
        if (it != byCode.constEnd())
            bookings[*it].steps.push_back({int(Val(n.value(1))), CellText(n.value(2))});
    }
    // Colour letters by function type and step text: the first template row of each.
    QHash<QString, QHash<QString, QString>> letters;
    QSqlQuery c = cnn.query(QStringLiteral("Select SpecFlag , PreTitle , Remark1 From RsvPre Order by RNo "));
    while (c.next()) {
        QHash<QString, QString> &h = letters[CellText(c.value(0)).trimmed()];
        const QString title = CellText(c.value(1)).trimmed();
        if (!h.contains(title))
            h.insert(title, CellText(c.value(2)));
    }
    for (const Booking &b : bookings) {
        ScheduleRow row;
        row.code = b.code;
        row.title = b.title;
        if (ScheduleRowOf(m, b.date, b.steps, letters.value(b.func.trimmed()), row))
            m.rows.push_back(std::move(row));
    }
}

}
