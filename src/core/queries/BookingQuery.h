#pragma once
// The booking query's condition: the boxes of the query window (by control
// name) turned into a WHERE clause over RSVBOOK with "?" placeholders and the
// values bound to them. Typed text only ever becomes a bound value, so it can
// never change the statement; LIKE patterns escape the wildcards typed by the
// user, so "%" and "_" in a box match themselves.
#include "core/data/Connection.h"
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

class DbConn;

namespace qmp {

struct BookingCondition
{
    QString where;        // " Where ..." with "?" placeholders; empty = every row
    QVariantList values;  // bound in placeholder order (dates as QDate, end of a date range as QDateTime 23:59:59)

    // Why the boxes give no condition, empty when they do: a box holds a NUL character, which
    // the database server cannot take in a text. where and values are then empty.
    QString refusal;
    QString refusedBox;   // the control name of that box

    bool isEmpty() const { return where.isEmpty(); }
    // The clause with the values written in as literals (QuotStr / QuotDate), for showing
    // or printing the condition; never executed.
    QString display() const;
    // The clause for the activity log: the statement as it runs, its conditions named with
    // "?" placeholders and no typed value (names, telephone numbers stay out of the log).
    QString logText() const;
};

// The texts of the query window's boxes, keyed by control name ("txtDateB", "cboBookDate", ...).
using QueryBoxes = QHash<QString, QString>;

// The condition of the boxes. Rows are joined by the word of their drop-down ("AND" or
// "OR"; empty or anything else = "AND"); a trailing joining word is dropped. Date boxes
// hold typed dates in the site's display form. No filled box = empty condition. A text box
// holding a NUL character gives no condition but the refusal.
BookingCondition BuildBookingCondition(const QueryBoxes &boxes);

// "Select count(*) From <table>" + the condition; raises QmpError when it fails or when the
// condition was refused.
int CountBookings(DbConn &cnn, const QString &table, const BookingCondition &condition);

// The captains of the bookings for the captain box's pick list: "Select distinct Captain From
// rsvbook Order By Captain", as cell texts; a booking without one gives the empty text, listed
// first on both database kinds. Raises QmpError when the query fails.
QStringList DistinctCaptains(DbConn &cnn);

// The end-date rule of the query window: with a QMPUPDATE window (qmpUpdate > 0) and a
// status box that does not begin with "已", an end date needs a start date and may not lie
// before it. Returns the message to show ("起的日期,不可以空值" / "迄的日期不可於小於起日期"),
// empty when the end date is accepted as it is.
QString CheckEndDateRange(int qmpUpdate, const QString &rsvType, const QString &dateB, const QString &dateE);

// Whether a row of a query result is hidden from a user: outside the groups "ADMIN" and
// "ADMINK", with a QMPUPDATE window of n days (n != 0), a booking whose status begins
// with "已訂" and whose booking date lies before today - n days.
bool HiddenByUpdateWindow(const QString &group, int qmpUpdate, const QString &rsvType, const QDate &bookDate,
                          const QDate &today);

}
