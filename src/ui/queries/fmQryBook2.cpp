/*
 * Shows one hall's bookings over a date range, with one grid row per day and one column per time
 * slot. ShowForm fills the hall and the dates (with defaults), runs the query and opens the
 * window. cmdQry_Click validates the boxes, reads the period status and rewrites the grid. It
 * keeps the grid's layout and rows while the slot count and the day count stay the same. The slot
 * list is read on the first query and then cached in m_slots.
 */
#include "ui/queries/fmQryBook2.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include <QLineEdit>
#include <QRegularExpression>

using namespace qmp;

fmQryBook2::fmQryBook2(QWidget *parent) : uiStatusFrame(QStringLiteral("fmQryBook2"), QStringLiteral("訂席期間查詢"), parent)
{
    m_txtTable = addBox("txtTable", QStringLiteral("廳別:"), 140, false);
    m_hallBox = m_txtTable;
    m_txtDateB = addBox("txtDateB", QStringLiteral("查詢日期:"), 110, true);
    m_txtDateE = addBox("txtDateE", QStringLiteral("-至-"), 110, true);
    finishQueryRow();
}

bool fmQryBook2::ShowForm(const QString &hall, const QString &dateB, const QString &dateE)
{
    // The hall is checked before anything is filled in, so an empty hall leaves all boxes
    // untouched.
    if (TrimBlanks(hall).isEmpty()) {
        Dialogs().messageBox(DialogService::Icon::Information, windowTitle(), QStringLiteral("請指定廳別"));
        return false;
    }
    m_txtTable->setText(TrimBlanks(hall));
    QDate b = dateArg(dateB);
    if (!b.isValid())
        b = QDate::currentDate();
    QDate e = dateArg(dateE);
    // The default end is one day short of a month after the start: a start on the 15th ends on the
    // 14th of the next month.
    if (!e.isValid())
        e = b.addMonths(1).addDays(-1);
    m_txtDateB->setText(DBDateDisp(b));
    m_txtDateE->setText(DBDateDisp(e));
    cmdQry_Click();
    showModal();
    return true;
}

void fmQryBook2::cmdQry_Click()
{
    Guard(QStringLiteral("fmQryBook2_cmdQry_Click"), Reporter::Msg, [&] {
        showMsg(QString());
        const QString hall = TrimBlanks(m_txtTable->text());
        if (hall.isEmpty()) {
            showMsg(QStringLiteral("請指定要查詢的廳別"));
            return;
        }
        const QDate b = boxDate(m_txtDateB), e = boxDate(m_txtDateE);
        if (!b.isValid() || !e.isValid()) {
            showMsg(QStringLiteral("日期格式錯誤"));
            return;
        }
        if (b > e) {
            showMsg(QStringLiteral("日期設定錯誤"));
            return;
        }
        // Both ends count, so a period from a day to itself is 1 day; the query is refused once
        // daysTo reaches kStatusPeriodMaxDays.
        if (b.daysTo(e) + 1 > kStatusPeriodMaxDays) {
            showMsg(QStringLiteral("查詢期間不可超過%1天").arg(kStatusPeriodMaxDays));
            return;
        }
        // A failed read leaves m_slots empty, so the next query reads the slots again.
        if (m_slots.isEmpty()) {
            m_slots = ReadTimeSlots(gvCnn);
            if (m_slots.isEmpty()) {
                Dialogs().messageBox(DialogService::Icon::Information, windowTitle(), QStringLiteral("請先設定可供預訂的時段"));
                return;
            }
        }
        // An unknown hall only sets the message; the period is still read and the grid rewritten.
        if (!HallExists(gvCnn, hall))
            showMsg(QStringLiteral("輸入的廳別不存在"));
        PeriodStatus st;
        ReadPeriodStatus(gvCnn, hall, b, e, m_slots, FlexGrid::NoColor, st);
        FlexGrid *g = m_fgList;
        const FlexGrid::RedrawPause pause(g);
        // Columns are the hidden stored date, the day text, then one per slot. The layout is
        // rebuilt only when the slot count differs from the grid's, and the old rows are dropped
        // first.
        if (g->cols() != int(m_slots.size()) + 2) {
            g->setRows(0);
            g->setFormatString(QStringLiteral("date|^日期|") + QStringList(m_slots).replaceInStrings(QRegularExpression(QStringLiteral("^")), QStringLiteral("^")).join(QLatin1Char('|')));
            g->setFixedCols(2);
            g->setColHidden(0, true);
            g->setFixedAlignment(-1, FlexGrid::AlignCenterCenter);
        }
        // One row per day; a period of as many days as before keeps its rows, and each row is
        // written whole in one change, cells that keep their value left alone.
        const int nDays = int(st.days.size());
        // Rows include the header, hence nDays + 1; a changed day count replaces all data rows.
        if (g->rows() != nDays + 1)
            g->setDataRows(QVector<QStringList>(nDays));
        const int nSlots = int(m_slots.size());
        QStringList texts(nSlots + 2);
        // Columns 0 and 1 keep NoColor on every row; only the slot entries are rewritten per day.
        QVector<quint32> colors(nSlots + 2, FlexGrid::NoColor);
        for (int i = 0; i < nDays; ++i) {
            const QDate d = st.days[i];
            texts[0] = StoredDateText(d);
            texts[1] = PeriodDayText(d);
            bool any = false;
            for (int c = 0; c < nSlots; ++c) {
                const StatusCell &cell = st.cells[size_t(i)][size_t(c)];
                texts[c + 2] = cell.text;
                colors[c + 2] = cell.empty() ? FlexGrid::NoColor : cell.color;
                any = any || !cell.empty();
            }
            // Writing from column 0 keeps the hidden stored date in step with the visible day
            // text.
            g->setRowCells(i + 1, 0, texts, colors);
            // Merging is on only for days with at least one booked slot.
            g->setMergeRow(i + 1, any);
        }
        g->autoSize(1, 1, 120);
        fitSlotColumns(2, nSlots);
    });
}

void fmQryBook2::cmdPrint_Click()
{
    Guard(QStringLiteral("fmQryBook2_cmdPrint_Click"), Reporter::Msg, [&] {
        // Fewer than three columns means the grid was never laid out with slots, so there is
        // nothing to print.
        if (m_fgList->cols() < 3)
            return;
        printGrid(QStringLiteral("期間訂席狀況表"),
                  {QStringLiteral("廳別:") + m_txtTable->text(),
                   QStringLiteral("查詢期間:") + m_txtDateB->text() + QLatin1Char('-') + m_txtDateE->text()},
                  1100, 1, 2, m_fgList->cols() - 2, [this](int r) { return m_fgList->textMatrix(r, 1); });
    });
}
