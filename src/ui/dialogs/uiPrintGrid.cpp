/*
 * Marks grid columns for printing and prints the marked, visible ones as a report in the print
 * preview window; it also lights up a status panel while it beeps. A column's mark is its column
 * data tag. SetPrintField sets or toggles the tag, ReturnPrintField clears it, and PrintGrid reads
 * it to pick its columns; the heading cell's colour follows the tag. PrintGrid builds one table
 * format from the chosen columns, fits the page orientation to their total width, and sends every
 * row both to the page and to the window's CSV cells.
 */
#include "ui/dialogs/uiPrintGrid.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Logs.h"
#include "ui/widgets/PageDocument.h"
#include "ui/dialogs/frmPrint.h"
#include <QLabel>
#include <QTimer>

static bool isMarked(const FlexGrid *grid, int col)
{
    // A column counts as marked only when its data is exactly the string "RPT".
    return grid->colData(col).toString() == u"RPT";
}

void SetPrintField(FlexGrid *grid, int col, bool all)
{
    auto mark = [&](int c, bool on) {
        grid->setColData(c, on ? QVariant(QStringLiteral("RPT")) : QVariant());
        // Only the heading cell in row 0 is recoloured; unmarking restores the grid's own colour.
        grid->setCellForeColor(0, c, 0, c, on ? 0x0000FF : FlexGrid::NoColor);
    };
    if (all) {
        // Selecting all marks hidden columns too; PrintGrid still leaves them out.
        for (int c = 0; c < grid->cols(); ++c)
            mark(c, true);
        return;
    }
    // An index outside the grid is ignored.
    if (col >= 0 && col < grid->cols())
        mark(col, !isMarked(grid, col));
}

void ReturnPrintField(FlexGrid *grid)
{
    for (int c = 0; c < grid->cols(); ++c) {
        grid->setColData(c, QVariant());
        grid->setCellForeColor(0, c, 0, c, FlexGrid::NoColor);
    }
}

bool PrintGrid(FlexGrid *grid, const QString &title, const QString &condition, double fontSize, const PrintTotals &totals,
               frmPrint *window)
{
    return qmp::Guard(QStringLiteral("PrintGrid"), Reporter::Log, [&] {
        frmPrint &w = window ? *window : frmPrint::instance();
        // 1. The printed columns: visible and marked.
        QStringList format, header;
        QVector<int> cols;
        int width = 0;
        for (int c = 0; c < grid->cols(); ++c) {
            if (grid->colHidden(c) || !isMarked(grid, c))
                continue;
            const int a = grid->colAlignment(c);
            // Each column becomes its alignment sign followed by its width. A right-aligned column
            // 1500 wide gives ">1500", and two columns join to "<800|>1500;".
            const QString mark = (a >= FlexGrid::AlignCenterTop && a <= FlexGrid::AlignCenterBottom) ? QStringLiteral("^")
                                 : (a >= FlexGrid::AlignRightTop && a <= FlexGrid::AlignRightBottom) ? QStringLiteral(">")
                                                                                                       : QStringLiteral("<");
            format << mark + QString::number(grid->colWidth(c));
            header << grid->textMatrix(0, c);
            width += grid->colWidth(c);
            cols << c;
        }
        const QString fmt = format.join(QLatin1Char('|')) + QLatin1Char(';');
        // 2. Page setup; landscape when the columns do not fit across a portrait page.
        w.ResetPage(26);
        PageDocument *doc = w.vsp();
        doc->setOrientation(PageDocument::Portrait);
        // Portrait is set first and kept unless the summed column widths exceed the printable
        // width between the margins.
        if (width > doc->pageWidth() - doc->marginLeft() - doc->marginRight())
            doc->setOrientation(PageDocument::Landscape);
        // 3. Title and condition.
        w.fvHeader = title;
        doc->startDoc();
        doc->setFontSize(14);
        doc->setFontBold(true);
        doc->paragraph(title.isEmpty() ? QStringLiteral("查詢報表") + AppTitle() : title);
        if (!condition.isEmpty()) {
            doc->setFontBold(false);
            doc->paragraph(condition);
        }
        doc->setFontSize(fontSize);
        doc->setFontBold(false);
        // 4. The heading row, 5. one row per data row. The rows go to the page and to the CSV
        // rows as cells: a "|" or ";" typed into a booking is text, not a separator.
        doc->setTableSep(QStringLiteral("|;"));
        if (!cols.isEmpty()) {
            w.AddFGCells(header);
            QVector<QStringList> body;
            body.reserve(grid->rows());
            // Rows start below the grid's fixed rows, so the heading row is not printed twice.
            for (int r = grid->fixedRows(); r < grid->rows(); ++r) {
                QStringList cells;
                for (int c : cols)
                    cells << grid->textMatrix(r, c);
                w.AddFGCells(cells);
                body.push_back(std::move(cells));
            }
            // The yellow heading row repeats on every page the list continues on.
            if (body.isEmpty())
                doc->addTableCells(fmt, {}, {header}, PageDocument::NoColor, 0x00FFFF);
            else
                doc->addTableCells(fmt, {header}, body, 0x00FFFF);
        }
        // 6. Totals.
        QStringList total{QStringLiteral(" "), QStringLiteral("總桌數: ") + totals.tables,
                          QStringLiteral("   預估總桌數: ") + totals.maxTables};
        if (totals.withAmount)
            total << QStringLiteral("   總金額 : ") + totals.amount;
        // The totals go in a separate four-column table with no heading, and are also copied to
        // the CSV rows.
        doc->addTableCells(QStringLiteral("1000|2500|3200|3000;"), {}, {total});
        w.AddFGCells(total);
        // 7.
        doc->endDoc();
        w.ShowModal();
        return true;
    });
}

void DispElaMsg(QLabel *panel, const QString &text, int beeps)
{
    panel->setText(text);
    panel->setStyleSheet(QStringLiteral("background: #000080; color: white;"));
    // Beeps are spaced 200 ms apart and the highlight is cleared after the last one. With 2 beeps
    // they sound at 0 and 200 ms and the colour goes at 400 ms; with 0 beeps the colour still
    // lasts 200 ms. The timers use the panel as their context, so they are dropped if the panel is
    // destroyed.
    for (int i = 0; i < beeps; ++i)
        QTimer::singleShot(200 * i, panel, [] { Dialogs().beep(); });
    QTimer::singleShot(200 * qMax(1, beeps), panel, [panel] { panel->setStyleSheet(QString()); });
}
