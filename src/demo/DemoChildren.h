#pragma once
// The demo site's rented equipment and department notes: an equipment catalogue in the
// groups a hotel rents (stage, sound, lighting, projection, flowers, decoration, drinks
// packages) from several suppliers with equipment templates, department-note templates
// for weddings, meetings and year-end parties, and equipment and notes on many bookings.
#include <QtGlobal>

class DbConn;

namespace qmp {
// Adds the catalogue and templates, then equipment and notes to the stored bookings that
// have none yet (about six in ten of those not cancelled); seed makes it repeatable.
// Raises QmpError on failure.
void FillDemoChildren(DbConn &c, quint32 seed = 512);
}
