#pragma once
// Reading a booking and the lists the booking window shows: the booking row with
// its equipment and dishes, the other halls of its group, the code lists that the
// result list and the print command look up, and the set menus of the menu page.
// Every function works on the connection it is given.
#include "core/data/GridRows.h"
#include <QHash>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

class DbConn;

namespace qmp {


// The booking with this code: every RSVBOOK column (names compare without regard to case); none when missing.
std::optional<QSqlRecord> LoadBooking(DbConn &cnn, const QString &code);
// The same with the booking's version (UpdDate as the database's own text, as BookingVersion
// reads it) taken in the same statement, so that the version belongs to exactly the values shown.
std::optional<QSqlRecord> LoadBooking(DbConn &cnn, const QString &code, QString &version);
// The other bookings of the code's group (same first 11 characters) that are not cancelled, as the booking
// page lists them: "A,05/02,B" (a hall repeated from the row before shows the booking's date instead).
QString OtherHallsOfGroup(DbConn &cnn, const QString &code);

// The equipment rows of a booking, in the fourteen columns of the equipment grid.
GridQuery RentRowsOf(const QString &code);
// The dishes of a booking, in the ten columns of the dish grids.
GridQuery DishRowsOf(const QString &code);
// All set menus: price code, name, description, price, remark.
GridQuery SetMenus();

// Code -> description of a code type (e.g. "TIMECODE").
QHash<QString, QString> CodeDescriptions(DbConn &cnn, const QString &codeType);
// Status description -> remark (the colour letter) of code type "RsvType".
QHash<QString, QString> StatusRemarks(DbConn &cnn);

// The report layouts of the result list (code type "QMP460RPT"): code, name and the
// columns to print (remark "3|5|7").
struct ReportLayout
{
    QString code, name;
    QList<int> columns;
};
std::vector<ReportLayout> ReportLayouts(DbConn &cnn);

// Number of halls.
int HallCount(DbConn &cnn);

}
