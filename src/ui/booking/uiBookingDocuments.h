#pragma once
// The document buttons of the booking window: each takes a snapshot of what the window
// shows and hands it to the document writers of the core (BookingDocuments.h).
#include "core/documents/BookingDocuments.h"

class fmQMP460;

class uiBookingDocuments
{
public:
    enum class Kind { EventOrder, VerticalMenu, TableCard, WesternMenu, StandSign, KitchenOrder };
    // Connects cmdPrintEO, cmdPrint8, CmdPrint9A, cmdPrint01, cmdPrintF01, cmdPrint10A,
    // cmdPRINT10 and cmdPrintCost of the window.
    static void Attach(fmQMP460 *form);
    // What the window shows: every text box, the printed dish list, equipment and notes.
    static qmp::DocSnapshot Snapshot(const fmQMP460 *form);
    // Runs one button's document; the issue count box goes up when the event order was counted.
    static qmp::DocResult Run(fmQMP460 *form, Kind kind);
    // cmdPRINT10: the kitchen tickets in the preview, shown modally.
    static void PrintKitchenTickets(fmQMP460 *form);
    // cmdPrintCost: the cost sheet in the preview, shown beside the booking window.
    static void PrintCostSheet(fmQMP460 *form);
};
