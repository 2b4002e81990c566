/*
 * Shows one month's schedule as a grid with a title column and one column per day, coloured by the
 * letter behind each cell, and prints the same month. Fill gets the month from ScheduleMonthOf,
 * lets ReadSchedule fill m_month's rows and colours each row run by run. m_month stays as the
 * source that cmdPrint_Click prints from. fitColumns divides the grid's width among the columns in
 * twips and runs again on every resize. The print window is created once and kept as a child.
 */
#include "ui/queries/fmViewSchedule.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "ui/widgets/PageDocument.h"
#include "core/queries/StatusGrid.h"
#include "ui/queries/fmPrintSchedule.h"
#include "ui/widgets/FormPosition.h"
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QStyle>
#include <QTableView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qmp;

fmViewSchedule::fmViewSchedule(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmViewSchedule"));
    setWindowTitle(QStringLiteral("訂席時程表查詢"));
    auto *v = new QVBoxLayout(this);
    auto *head = new QWidget;
    head->setObjectName(QStringLiteral("elaHead"));
    head->setStyleSheet(QStringLiteral("#elaHead { background: #204080; } QLabel { color: white; }"));
    auto *h = new QHBoxLayout(head);
    for (int i = 0; i < 3; ++i) {
        m_lblHead[i] = new QLabel;
        m_lblHead[i]->setObjectName(QStringLiteral("lblHead_%1").arg(i));
    }
    QFont f = m_lblHead[1]->font();
    f.setPointSize(16);
    f.setBold(true);
    m_lblHead[1]->setFont(f);
    m_lblHead[2]->setText(DBDateDisp(QDate::currentDate()));
    h->addWidget(m_lblHead[0]);
    h->addWidget(m_lblHead[1]);
    h->addStretch();
    auto *print = new QPushButton(QStringLiteral("列印"));
    print->setObjectName(QStringLiteral("cmdPrint"));
    print->setAutoDefault(false);
    h->addWidget(print);
    h->addWidget(m_lblHead[2]);
    v->addWidget(head);
    m_fg = new FlexGrid;
    m_fg->setObjectName(QStringLiteral("fgList"));
    m_fg->setEditable(false);
    m_fg->setFontSize(9);
    v->addWidget(m_fg, 1);
    auto *bar = new QHBoxLayout;
    auto *exit = new QPushButton(QStringLiteral("&Z離開"));
    exit->setObjectName(QStringLiteral("cmdExit"));
    exit->setAutoDefault(false);
    m_elaMsg = new QLabel;
    m_elaMsg->setObjectName(QStringLiteral("elaMsg"));
    m_elaMsg->setFrameShape(QFrame::StyledPanel);
    bar->addWidget(exit);
    bar->addWidget(m_elaMsg, 1);
    v->addLayout(bar);
    connect(print, &QPushButton::clicked, this, &fmViewSchedule::cmdPrint_Click);
    connect(exit, &QPushButton::clicked, this, &fmViewSchedule::cmdExit_Click);
    resize(1200, 640);
}

void fmViewSchedule::Fill(int year, int month)
{
    // The month is replaced before it is read, so the heading and the number of day columns follow
    // the new month even if reading fails.
    m_month = ScheduleMonthOf(year, month);
    m_lblHead[1]->setText(m_month.heading());
    FlexGrid *g = m_fg;
    g->setRedraw(false);
    g->setRows(0);
    QStringList fmt{QStringLiteral("<主題")};
    for (int d = 1; d <= m_month.days(); ++d)
        fmt << QStringLiteral("^%1").arg(d);
    g->setFormatString(fmt.join(QLatin1Char('|')));
    g->setFixedCols(0);
    // A failure while filling keeps the rows filled so far.
    Guard(QStringLiteral("fmViewSchedule_Fill"), Reporter::Msg, [&] { ReadSchedule(gvCnn, m_month); });
    QVector<QStringList> rows;
    for (const ScheduleRow &r : m_month.rows)
        rows.push_back(QStringList{r.title} + r.cells);
    g->appendRows(rows);
    for (int i = 0; i < int(m_month.rows.size()); ++i) {
        const ScheduleRow &r = m_month.rows[size_t(i)];
        // One colour call per run of equal letters.
        int col = 1;
        // CellRuns gives each letter with its run length. For example, letters A, A, empty, B give
        // (A,2), (empty,1), (B,1): columns 1 to 2 are coloured, column 3 is skipped and column 4
        // is coloured. The grid row is i + 1 because row 0 is the heading.
        for (const auto &[letter, n] : CellRuns(r.letters)) {
            if (!letter.isEmpty())
                g->setCellBackColor(i + 1, col, i + 1, col + n - 1, ScheduleColor(letter));
            col += n;
        }
        // Merging lets neighbouring equal cells in a row show as one span.
        g->setMergeRow(i + 1, true);
    }
    fitColumns();
    g->setRedraw(true);
}

void fmViewSchedule::fitColumns()
{
    FlexGrid *g = m_fg;
    // Without a day column there is nothing to share out, and days below would be zero.
    if (g->cols() < 2)
        return;
    // At 96 dots per inch this is 15 twips per pixel.
    const double twipsPerPx = 1440.0 / g->logicalDpiX();
    // The grid's own width (laid out also before it is first shown), less its frame and a
    // vertical scroll bar.
    if (layout())
        layout()->activate();
    const int px = g->width() - 2 * g->view()->frameWidth() - g->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - g->cols() - 4;
    const int avail = int(px * twipsPerPx);
    const int days = g->cols() - 1;
    const QFontMetrics fm(g->font());
    int title = 1700;
    for (int r = g->fixedRows(); r < g->rows(); ++r)
        title = qMax(title, int((fm.horizontalAdvance(g->textMatrix(r, 0)) + 16) * twipsPerPx));
    title = qMax(1700, qMin(title, avail * 2 / 5));
    // The title column takes from 1700 twips up to two fifths of the width. Each day gets an equal
    // share, but never under 350. For example, 15000 twips with a 2000-twip title and 31 days
    // gives 419 per day. The title column then gets 15000 - 12989 = 2011, which holds the rounding
    // leftover.
    const int day = qMax(350, (avail - title) / days);
    g->setColWidth(0, qMax(title, avail - day * days));
    for (int c = 1; c < g->cols(); ++c)
        g->setColWidth(c, day);
}

// The base class handles the resize first, then the columns are shared out again over the new
// width.
void fmViewSchedule::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitColumns();
}

void fmViewSchedule::ShowForm(int year, int month)
{
    Fill(year, month);
    SetFormCenter(this);
    if (execHook)
        execHook(this);
    else
        exec();
}

// Created on first use with this window as parent, then reused for every print.
fmPrintSchedule *fmViewSchedule::printWindow()
{
    if (!m_print)
        m_print = new fmPrintSchedule(this);
    return m_print;
}

// The header format gives the title 1500 twips, left-aligned, and each day 450 twips,
// right-aligned. Each schedule row is turned by RunsPrintRow into its own format and cells, so
// every row is added as a separate table.
void fmViewSchedule::cmdPrint_Click()
{
    Guard(QStringLiteral("fmViewSchedule_cmdPrint_Click"), Reporter::Msg, [&] {
        fmPrintSchedule *w = printWindow();
        QStringList fmt{QStringLiteral("<1500")};
        for (int d = 1; d <= m_month.days(); ++d)
            fmt << QStringLiteral(">450");
        w->ResetSchedulePage();
        w->fvHeader = m_month.heading();
        w->fvProgID = gvExeName;
        w->fvHeadLine = m_month.columnTitles().join(QLatin1Char('|'));
        w->fvHeadFmt = fmt.join(QLatin1Char('|')) + QLatin1Char(';');
        PageDocument *doc = w->vsp();
        doc->startDoc();
        doc->setFontSize(12);
        doc->paragraph(QStringLiteral("%1年%2月").arg(m_month.year).arg(m_month.month));
        doc->setFontSize(8);
        doc->addTableCells(w->fvHeadFmt, {}, {m_month.columnTitles()}, PageDocument::NoColor, 0x00FFFF);
        for (const ScheduleRow &r : m_month.rows) {
            const PrintRow row = RunsPrintRow(QStringLiteral("<1500"), r.title, r.cells, 450);
            doc->addTableCells(row.format, {}, {row.cells});
        }
        doc->endDoc();
        w->ShowModal();
    });
}

void fmViewSchedule::cmdExit_Click()
{
    m_elaMsg->clear();
    hide();
}

// Closing from the title bar also goes through cmdExit_Click, so the message line is cleared the
// same way.
void fmViewSchedule::closeEvent(QCloseEvent *event)
{
    cmdExit_Click();
    event->accept();
}
