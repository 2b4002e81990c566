#pragma once
// Finding places in the booking window's day grid (fgList): the row of a hall, the column of
// a slot start. Header-only: only the tests that link the windows include it.
#include "ui/widgets/FlexGrid.h"
#include <QString>

namespace daygrid {
// The grid row of the hall (its name in column 0), -1 when not shown.
inline int HallRow(const FlexGrid *g, const QString &hall)
{
    for (int r = 1; r < g->rows(); ++r)
        if (g->textMatrix(r, 0).trimmed() == hall)
            return r;
    return -1;
}
// The column of the slot that starts at start ("18:00"), -1 when there is none.
inline int SlotCol(const FlexGrid *g, const QString &start)
{
    for (int c = 2; c < g->cols() - 1; ++c)
        if (g->textMatrix(0, c) == start)
            return c;
    return -1;
}
}
