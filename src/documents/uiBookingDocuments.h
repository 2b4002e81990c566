#pragma once
// The document buttons of the booking window: each takes a snapshot of what the window
// shows and hands it to the document writers of the core (BookingDocuments.h).
#include "BookingDocuments.h"

class fmQMP460;

class uiBookingDocuments
{
public:
    enum class Kind { EventOrder, VerticalMenu, TableCard, WesternMenu, StandSign };
    // Connects cmdPrintEO, cmdPrint8, CmdPrint9A, cmdPrint01 and cmdPrintF01 of the window.
    static void Attach(fmQMP460 *form);
    // What the window shows: every text box, the printed dish list, equipment and notes.
    static qmp::DocSnapshot Snapshot(const fmQMP460 *form);
    // Runs one button's document; the issue count box goes up when the event order was counted.
    static qmp::DocResult Run(fmQMP460 *form, Kind kind);
};
