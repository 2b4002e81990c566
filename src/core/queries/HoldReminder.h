#pragma once
// Expiring holds: bookings whose status begins with "保留", grouped by the day their
// hold ends (TakeDate + KeepDay days): "今天到期", "明天到期", "後天到期" and
// "大後天到期" (three days or more ahead). Shown as a reminder when the booking window
// starts (counted from today, events of the last 181 days only) and printed as the hold
// list (counted from the processing date, no age limit).
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

class DbConn;

namespace qmp {

// Column titles of the rows (15 columns), and the printed format of them.
QString HoldHeading();
QString HoldPrintFormat();

struct HoldGroup
{
    QString title;
    std::vector<QStringList> rows;   // 15 cells each, by booking number
};

struct HoldFilter
{
    QDate day;               // the day the groups count from
    QString custApp;         // installation kind; "VX" limits "今天到期" to holds ending that day
    QString userId;          // the user; only their own bookings unless their group sees all
    QString group;           // rights group
    bool recentOnly = true;  // reminder: only events after day - 181 days
};

// Groups that see every user's holds: ADMIN, ADMINK, QXVEN, MGR1 (any letter case).
bool HoldSeesAll(const QString &group);
// The four groups in order (one query). Outside VX, "今天到期" lists every hold, so a
// booking may stand there and under its own expiry day.
std::vector<HoldGroup> ReadHoldGroups(DbConn &cnn, const HoldFilter &filter);
// True when a group holds a booking.
bool AnyHold(const std::vector<HoldGroup> &groups);

}
