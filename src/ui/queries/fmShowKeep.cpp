/*
 * Shows and prints the held bookings that ReadHoldGroups returns, as HoldGroup entries that each
 * carry a title and rows laid out by HoldHeading. ShowKeepMsg reads the groups for today with the
 * filter's last flag set and opens the window only when AnyHold finds a booking. Fill lays out
 * each group as a red title row, its rows and a blank separator, then sizes the window to the
 * columns. PrintKeepList reads from a given processing date with the flag cleared and writes each
 * group as a titled table into the shared frmPrint preview.
 */
#include "ui/queries/fmShowKeep.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Logs.h"
#include "ui/widgets/PageDocument.h"
#include "ui/dialogs/frmPrint.h"
#include "ui/widgets/FormPosition.h"
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

using namespace qmp;

fmShowKeep::fmShowKeep(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmShowKeep"));
    setWindowTitle(QStringLiteral("保留訂席到期提醒"));
    // The custom hint with only a title hint gives a title bar without a close button, so the
    // window closes by key or double-click.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::Tool);
    auto *v = new QVBoxLayout(this);
    m_fg = new FlexGrid;
    m_fg->setObjectName(QStringLiteral("fgList"));
    m_fg->setEditable(false);
    m_fg->setForeColor(0x500080);
    v->addWidget(m_fg);
    connect(m_fg, &FlexGrid::doubleClicked, this, &QDialog::accept);
    // Any key that reaches the grid closes the window with accept; the key value is left
    // unchanged.
    connect(m_fg, &FlexGrid::keyDown, this, [this](int &, Qt::KeyboardModifiers) { accept(); });
    setFixedSize(1100, 520);
}

void fmShowKeep::Fill(const std::vector<HoldGroup> &groups)
{
    FlexGrid *g = m_fg;
    g->setRedraw(false);
    // Clearing all rows before setting the format string rebuilds the heading and drops the
    // previous groups.
    g->setRows(0);
    g->setFormatString(HoldHeading());
    g->setFixedCols(0);
    g->setFixedAlignment(-1, FlexGrid::AlignCenterCenter);
    g->setColAlignment(-1, FlexGrid::AlignLeftCenter);
    const int n = g->cols();
    QList<QPair<int, QString>> titles;
    for (const HoldGroup &grp : groups) {
        // The title row starts empty, so autoSize below sizes the columns without the title text.
        g->appendRows({QStringList(n)});
        const int titleRow = g->rows() - 1;
        titles.append({titleRow, grp.title});
        g->setCellForeColor(titleRow, 0, titleRow, n - 1, 0xFF0000);
        g->setMergeRow(titleRow, true);
        QVector<QStringList> rows(grp.rows.begin(), grp.rows.end());
        g->appendRows(rows);
        // Each cell of the separator holds the same two blanks, so the merged row shows as one
        // blank strip between groups.
        g->appendRows({QStringList(n, QStringLiteral("  "))});
        g->setMergeRow(g->rows() - 1, true);
    }
    // The columns follow the bookings; the group titles span the row.
    g->autoSize(-1, -1, 120);
    // The same title goes into every cell of a merged row, so the merge shows it once across the
    // whole row.
    for (const auto &[row, title] : titles)
        for (int c = 0; c < n; ++c)
            g->setTextMatrix(row, c, title);
    g->setRedraw(true);
    // As wide as the columns, the frames and a vertical scroll bar (the list may be longer than
    // the box), within the screen: no column is cut at the right edge.
    const QTableView *view = g->view();
    const QMargins margins = layout()->contentsMargins();
    // For example, margins of 11 and 11, a frame of 1 on each side, a 16-pixel scroll bar and no
    // visible vertical header give 22 + 2 + 16 + 4 = 44 pixels. The column widths, converted from
    // twips, are added to that.
    int width = margins.left() + margins.right() + 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view)
                + (view->verticalHeader()->isVisible() ? view->verticalHeader()->width() : 0) + 4;
    for (int c = 0; c < n; ++c)
        width += g->twipsToPixelsX(g->colWidth(c));
    if (const QScreen *s = screen())
        width = qMin(width, s->availableGeometry().width() - 40);
    // The width is never below 600 pixels, and the height stays 520. For example, 44 pixels plus
    // 400 pixels of columns gives 444, which is raised to 600.
    setFixedSize(qMax(600, width), 520);
}

// Guard uses Reporter::Log here, so a failure while reading is logged rather than shown to the
// user.
bool fmShowKeep::ShowKeepMsg(const QString &custApp, const QString &userId, const QString &group)
{
    return Guard(QStringLiteral("fmShowKeep_ShowKeepMsg"), Reporter::Log, [&] {
        HoldFilter f{QDate::currentDate(), custApp, userId, group, true};
        const std::vector<HoldGroup> groups = ReadHoldGroups(gvCnn, f);
        if (!AnyHold(groups))
            return false;
        Fill(groups);
        SetFormCenter(this);
        if (execHook)
            execHook(this);
        else
            exec();
        return true;
    });
}

// Every key closes the window, Escape included, with accept rather than reject.
void fmShowKeep::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    accept();
}

// Each group becomes a 12-point title paragraph followed by an 8-point table. AddFGCells also
// passes the title, the heading and every row to the print window. A group without rows still
// prints its heading line through the other addTableCells form.
bool fmShowKeep::PrintKeepList(QDate procDate, const QString &custApp, const QString &userId, const QString &group)
{
    return Guard(QStringLiteral("fmQMP460_cmdPrintKeep_Click"), Reporter::Msg, [&] {
        HoldFilter f{procDate, custApp, userId, group, false};
        const std::vector<HoldGroup> groups = ReadHoldGroups(gvCnn, f);
        frmPrint &w = frmPrint::instance();
        w.ResetPage(15);
        w.fvHeader = QStringLiteral("訂席保留明細表");
        PageDocument *doc = w.vsp();
        doc->setOrientation(PageDocument::Landscape);
        doc->setTableSep(QStringLiteral("|;"));
        doc->startDoc();
        const QStringList heading = HoldHeading().split(QLatin1Char('|'));
        for (const HoldGroup &grp : groups) {
            doc->setFontSize(12);
            doc->paragraph(grp.title);
            doc->setFontSize(8);
            doc->moveDown(50);
            QVector<QStringList> body(grp.rows.begin(), grp.rows.end());
            w.AddFGCells({grp.title});
            w.AddFGCells(heading);
            for (const QStringList &r : body)
                w.AddFGCells(r);
            if (body.isEmpty())
                doc->addTableCells(HoldPrintFormat(), {}, {heading}, PageDocument::NoColor, 0x00FFFF);
            else
                doc->addTableCells(HoldPrintFormat(), {heading}, body, 0x00FFFF);
            doc->moveDown(200);
        }
        doc->endDoc();
        w.ShowModal();
        return true;
    });
}
