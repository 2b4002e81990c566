/*
 * Shows the booking status of one hall over a period of days. The query row holds a hall box and
 * begin and end date boxes. cmdQry_Click checks those inputs, reads the status of every day and
 * time slot, and lays it into the grid with one row per day and one column per slot. ShowForm
 * fills the boxes, runs the query once and only then shows the window modally. cmdPrint_Click
 * prints whatever the grid last held, and the slot list is read from the database on the first
 * query and kept for the window's life.
 */
#include "fmQryBook2.h"
#include "DialogService.h"
#include "FlexGrid.h"
#include "Globals.h"
#include "Helpers.h"
#include "Logs.h"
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
    if (TrimBlanks(hall).isEmpty()) {
        Dialogs().messageBox(DialogService::Icon::Information, windowTitle(), QStringLiteral("請指定廳別"));
        return false;
    }
    m_txtTable->setText(TrimBlanks(hall));
    // A begin date that dateArg cannot read falls back to today. A missing end closes a month-long
    // period: a begin on the 15th gives an end on the 14th of the next month.
    QDate b = dateArg(dateB);
    if (!b.isValid())
        b = QDate::currentDate();
    QDate e = dateArg(dateE);
    if (!e.isValid())
        e = b.addMonths(1).addDays(-1);
    m_txtDateB->setText(DBDateDisp(b));
    m_txtDateE->setText(DBDateDisp(e));
    // The query runs before the window opens, so the window appears already filled, and any failed
    // check is already showing its message through showMsg.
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
        // Both ends are counted, so a begin and end on the same day make a period of one day.
        if (b.daysTo(e) + 1 > kStatusPeriodMaxDays) {
            showMsg(QStringLiteral("查詢期間不可超過%1天").arg(kStatusPeriodMaxDays));
            return;
        }
        if (m_slots.isEmpty()) {
            m_slots = ReadTimeSlots(gvCnn);
            if (m_slots.isEmpty()) {
                Dialogs().messageBox(DialogService::Icon::Information, windowTitle(), QStringLiteral("請先設定可供預訂的時段"));
                return;
            }
        }
        // An unknown hall is only reported here; its status is still read and shown below.
        if (!HallExists(gvCnn, hall))
            showMsg(QStringLiteral("輸入的廳別不存在"));
        PeriodStatus st;
        ReadPeriodStatus(gvCnn, hall, b, e, m_slots, FlexGrid::NoColor, st);
        FlexGrid *g = m_fgList;
        g->setRedraw(false);
        // The layout is rebuilt only when the slot count changed. Hidden column 0 holds the
        // yyyy/MM/dd date, column 1 the shown date and weekday, and each slot gets a column from 2
        // on. Each slot caption is prefixed with ^, as the 日期 heading is.
        if (g->cols() != int(m_slots.size()) + 2) {
            g->setRows(0);
            g->setFormatString(QStringLiteral("date|^日期|") + QStringList(m_slots).replaceInStrings(QRegularExpression(QStringLiteral("^")), QStringLiteral("^")).join(QLatin1Char('|')));
            g->setFixedCols(2);
            g->setColHidden(0, true);
            g->setFixedAlignment(-1, FlexGrid::AlignCenterCenter);
        }
        QVector<QStringList> rows;
        for (int i = 0; i < st.days.size(); ++i) {
            const QDate d = st.days[i];
            QStringList cells{d.toString(QStringLiteral("yyyy/MM/dd")), d.toString(QStringLiteral("MM/dd")) + QLatin1Char(' ') + CWeekDay(d)};
            for (const StatusCell &c : st.cells[size_t(i)])
                cells << c.text;
            rows.push_back(cells);
        }
        g->setDataRows(std::move(rows));
        for (int i = 0; i < st.days.size(); ++i) {
            bool any = false;
            for (int c = 0; c < int(m_slots.size()); ++c) {
                const StatusCell &cell = st.cells[size_t(i)][size_t(c)];
                if (!cell.empty()) {
                    // Grid row 0 is the heading, so day i sits in row i + 1 and slot c in column c
                    // + 2. Only filled cells are coloured, and a day with at least one filled cell
                    // has its row merged.
                    g->setCellBackColor(i + 1, c + 2, i + 1, c + 2, cell.color);
                    any = true;
                }
            }
            if (any)
                g->setMergeRow(i + 1, true);
        }
        g->autoSize(1, g->cols() - 1, 120);
        g->setRedraw(true);
    });
}

void fmQryBook2::cmdPrint_Click()
{
    Guard(QStringLiteral("fmQryBook2_cmdPrint_Click"), Reporter::Msg, [&] {
        // Fewer than three columns means no slot column has been laid out yet, so there is nothing
        // to print.
        if (m_fgList->cols() < 3)
            return;
        printGrid(QStringLiteral("期間訂席狀況表"),
                  {QStringLiteral("廳別:") + m_txtTable->text(),
                   QStringLiteral("查詢期間:") + m_txtDateB->text() + QLatin1Char('-') + m_txtDateE->text()},
                  1100, 1, 2, m_fgList->cols() - 2, [this](int r) { return m_fgList->textMatrix(r, 1); });
    });
}
