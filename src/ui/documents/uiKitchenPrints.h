#pragma once
// The kitchen production order tickets and the cost sheet laid out in the preview window
// (the data comes from KitchenPrints.h).
#include "core/documents/KitchenPrints.h"

class frmPrint;

namespace uiKitchenPrints {

// Resets the preview (30 CSV columns) and writes the tickets, the CSV rows with them.
void WriteTickets(frmPrint &w, const qmp::KitchenTicketSet &set);
// Resets the preview's page (no CSV rows) and writes the cost sheet of the booking s shows.
void WriteCostSheet(frmPrint &w, const qmp::DocSnapshot &s, const qmp::CostSheet &c);

} // namespace uiKitchenPrints
