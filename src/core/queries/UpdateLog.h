#pragma once
// The update log of one booking: its department notes with their due dates and the
// history of changes the activity table xxAPLog holds for it.
#include "core/data/GridRows.h"
#include <QDate>
#include <QString>

class DbConn;

namespace qmp {

// The booking's date (invalid when there is no such booking).
QDate BookingDateOf(DbConn &cnn, const QString &code);
// The change history of the booking under the program: user, status (the logged
// action), what changed, workstation and time, oldest first.
GridQuery APLogOf(const QString &progId, const QString &code);

}
