#pragma once
// The monthly preparation schedule: one row per booking, one column per day of the
// month, and in each day cell the preparation step (a department note due a number of
// days before the event) that is current on that day, coloured by the step's colour
// letter of the note templates (RSVPRE.Remark1).
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class DbConn;

namespace qmp {

struct ScheduleStep
{
    int preDay = 0;
    QString text;
};

struct ScheduleRow
{
    QString code;
    QString title;
    QStringList cells;      // one per day of the month; " " where no step is current
    QStringList letters;    // the colour letter of each cell, empty for none
};

struct ScheduleMonth
{
    int year = 0, month = 0;
    QDate first, last;
    int days() const { return first.isValid() ? int(first.daysTo(last)) + 1 : 0; }
    std::vector<ScheduleRow> rows;
    QString heading() const;        // "2026年12月 訂席時程表查詢"
    QStringList columnTitles() const;  // "主題", "1", ... "N"
};

// The first and last day of the month.
ScheduleMonth ScheduleMonthOf(int year, int month);
// The background of a step's colour letter (0xBBGGRR): R, G, Y, B, C, M; white otherwise.
quint32 ScheduleColor(const QString &letter);
// The row of one booking: steps sorted by lead time, largest first (step date = booking
// date - lead time, so dates ascend). Each day before the booking date shows the last
// step whose date is on or before it; the booking date and later days are blank. False
// (no row) when the booking has no step or its first step lies after the month.
// colors: step text -> colour letter for the booking's function type.
bool ScheduleRowOf(const ScheduleMonth &m, QDate bookDate, const std::vector<ScheduleStep> &steps,
                   const QHash<QString, QString> &colors, ScheduleRow &row);
// Fills m.rows from the bookings after the first day of the month (up to its last day plus the
// longest lead time of any note: no later booking can show), by booking number, with a fixed
// number of queries (the longest lead time, bookings, their notes, the colour letters).
void ReadSchedule(DbConn &cnn, ScheduleMonth &m);

}
