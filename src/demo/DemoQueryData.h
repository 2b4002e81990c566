#pragma once
// Demo data for the query windows: holds of the demo sales users that end within the
// week, notes on several days around today, and a month full of weddings whose
// preparation steps fill the schedule. The bookings take the afternoon (15:00-17:00),
// which the other demo bookings leave free.
#include <QDate>
#include <QString>

class DbConn;

namespace qmp {
// Adds n held bookings ending today to six days ahead, numbered from the counter of the
// month of today, for the users sales1..sales3 in turn (user: only that one).
void FillDemoHolds(DbConn &c, const QDate &today, int n, const QString &user = QString());
// Holds, day notes and the full schedule month (the month after today's). Raises QmpError on failure.
void FillDemoQueryData(DbConn &c, const QDate &today);
}
