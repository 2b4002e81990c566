#pragma once
// Printing a grid as a report, with the column marks that choose what is
// printed, and the status-panel message of the booking window.
#include <QString>

class FlexGrid;
class QLabel;
class frmPrint;

// Selects every column (all) or toggles one: a selected column has the tag "RPT" and a red heading.
void SetPrintField(FlexGrid *grid, int col, bool all = false);
// Clears every mark.
void ReturnPrintField(FlexGrid *grid);

struct PrintTotals { QString tables, maxTables, amount; bool withAmount = true; };
// Lays out the marked visible columns of the grid as a report in frmPrint and
// shows the preview; true when the report was built.
bool PrintGrid(FlexGrid *grid, const QString &title, const QString &condition, double fontSize, const PrintTotals &totals,
               frmPrint *window = nullptr);

// The text on the status panel, lit up while it beeps (default twice); the text stays.
void DispElaMsg(QLabel *panel, const QString &text, int beeps = 2);
