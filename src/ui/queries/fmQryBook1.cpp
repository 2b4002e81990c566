/*
 * Fills the single-date booking status grid. buildGrid runs once and lays out the halls as tree
 * rows and the time slots as columns, with a hidden last column that keeps each hall's parent row.
 * cmdQry_Click reads the date's status and rewrites only the rows that held or now hold bookings.
 * The slot list, the hall list and m_filledRows persist between queries, so each query must clear
 * what the previous one wrote. ShowForm fills the date, builds and queries before showing the
 * window.
 */
#include "ui/queries/fmQryBook1.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include <QLineEdit>
#include <QRegularExpression>

using namespace qmp;

fmQryBook1::fmQryBook1(QWidget *parent) : uiStatusFrame(QStringLiteral("fmQryBook1"), QStringLiteral("訂席狀況查詢"), parent)
{
    m_txtDate = addBox("txtDate", QStringLiteral("查詢日期:"), 110, true);
    m_fgList->setFixedCols(1);
    finishQueryRow();
}

bool fmQryBook1::buildGrid()
{
    if (m_built)
        return true;
    // Slots and halls are read only on a successful build; a failed build leaves m_built false, so
    // the next query tries again.
    m_slots = ReadTimeSlots(gvCnn);
    if (m_slots.isEmpty()) {
        Dialogs().messageBox(DialogService::Icon::Information, windowTitle(), QStringLiteral("請先設定可供預訂的時段"));
        return false;
    }
    m_halls = ReadHallTree(gvCnn);
    if (m_halls.empty()) {
        Dialogs().messageBox(DialogService::Icon::Information, windowTitle(), QStringLiteral("沒有建立廳別資料"));
        return false;
    }
    FlexGrid *g = m_fgList;
    g->setRedraw(false);
    // Each slot name gets a leading ^ (the pattern ^ matches the start of every string), so slots
    // A, B, C give "<廳別|^A|^B|^C|parent".
    g->setFormatString(QStringLiteral("<廳別|") + QStringList(m_slots).replaceInStrings(QRegularExpression(QStringLiteral("^")), QStringLiteral("^")).join(QLatin1Char('|'))
                       + QStringLiteral("|parent"));
    g->setFixedCols(1);
    g->setColHidden(g->cols() - 1, true);
    g->setFixedAlignment(-1, FlexGrid::AlignCenterCenter);
    QVector<QStringList> rows;
    for (const HallNode &h : m_halls) {
        QStringList cells(g->cols());
        cells[0] = h.name;
        // The parent is stored as its grid row: halls sit in rows from 1 in tree order, so hall
        // index p is row p+1, and 0 marks a top-level hall.
        cells[g->cols() - 1] = QString::number(h.parent < 0 ? 0 : h.parent + 1);
        rows.push_back(cells);
    }
    g->appendRows(rows);
    for (int i = 0; i < int(m_halls.size()); ++i) {
        const int r = i + 1;
        g->setRowOutlineLevel(r, m_halls[size_t(i)].level);
        g->setIsSubtotal(r, true);
        // Sub-halls alternate colours by depth: levels 1 and 3 are red, level 2 dark blue;
        // top-level names keep the default colour.
        if (m_halls[size_t(i)].level > 0)
            g->setCellForeColor(r, 0, r, 0, m_halls[size_t(i)].level % 2 ? 0xFF0000 : 0x0040A0);
    }
    g->setOutlineCol(0);
    // Collapses the tree to level 0, so only top-level halls show until a query opens a booked
    // branch.
    g->outline(0);
    g->setRedraw(true);
    m_built = true;
    return true;
}

int fmQryBook1::hallRow(const QString &hall) const { return m_fgList->findRow(hall, 1, 0); }

void fmQryBook1::ShowForm(const QString &date)
{
    const QDate d = dateArg(date);
    // A date that dateArg can't read, including an empty one, falls back to today.
    m_txtDate->setText(DBDateDisp(d.isValid() ? d : QDate::currentDate()));
    // The window still opens when the grid can't be built; buildGrid has already shown its message
    // then.
    if (buildGrid())
        cmdQry_Click();
    showModal();
}

void fmQryBook1::cmdQry_Click()
{
    Guard(QStringLiteral("fmQryBook1_cmdQry_Click"), Reporter::Msg, [&] {
        showMsg(QString());
        if (TrimBlanks(m_txtDate->text()).isEmpty()) {
            showMsg(QStringLiteral("請指定要查詢的日期"));
            return;
        }
        const QDate day = boxDate(m_txtDate);
        if (!day.isValid()) {
            showMsg(QStringLiteral("日期格式錯誤"));
            return;
        }
        if (!buildGrid())
            return;
        FlexGrid *g = m_fgList;
        const int last = int(m_slots.size());
        const FlexGrid::RedrawPause pause(g);
        DayStatus st;
        ReadDayStatus(gvCnn, day, m_halls, m_slots, FlexGrid::NoColor, st);
        // Only the rows the last query filled (1) and the rows of this one (2) hold texts and
        // colours: each is written whole, in one change; cells that keep their value are left alone.
        std::vector<char> touched(m_halls.size());
        for (int r : std::as_const(m_filledRows))
            touched[size_t(r - 1)] = 1;
        // A hall booked again is marked 2, overriding its 1. Example: the last query filled rows 3
        // and 5, and this one books hall indexes 4 and 6. Row 3 is rewritten with the day's empty
        // cells, rows 5 and 7 get the bookings, and m_filledRows becomes {5, 7}.
        for (int i : std::as_const(st.bookedHalls))
            touched[size_t(i)] = 2;
        m_filledRows.clear();
        QStringList texts(last);
        QVector<quint32> colors(last);
        for (int i = 0; i < int(touched.size()); ++i) {
            if (!touched[size_t(i)])
                continue;
            const std::vector<StatusCell> &cells = st.cells[size_t(i)];
            // texts and colors are reused for every row; all last entries are overwritten each
            // time, so nothing leaks from the previous row.
            for (int c = 0; c < last; ++c) {
                texts[c] = cells[size_t(c)].text;
                colors[c] = cells[size_t(c)].empty() ? FlexGrid::NoColor : cells[size_t(c)].color;
            }
            g->setRowCells(i + 1, 1, texts, colors);
            // A row that was only cleared turns merging off again; only rows with bookings keep it
            // on.
            g->setMergeRow(i + 1, touched[size_t(i)] == 2);
            if (touched[size_t(i)] == 2)
                m_filledRows << i + 1;
        }
        for (int i : std::as_const(st.bookedHalls)) {
            // Every hall above a booked sub-hall opens, so the booking is in sight.
            for (int p = m_halls[size_t(i)].parent; p >= 0; p = m_halls[size_t(p)].parent)
                g->setIsCollapsed(p + 1, false);
        }
        g->autoSize(0, 0, 120);
        fitSlotColumns(1, last);
    });
}

void fmQryBook1::cmdPrint_Click()
{
    Guard(QStringLiteral("fmQryBook1_cmdPrint_Click"), Reporter::Msg, [&] {
        // Nothing is printed before the grid exists, for example when halls or slots were missing.
        if (!m_built)
            return;
        printGrid(QStringLiteral("單日訂席狀況表"), {QStringLiteral("查詢日期:") + m_txtDate->text()}, 2500, 0, 1, int(m_slots.size()),
                  [this](int r) { return QString(2 * m_fgList->rowOutlineLevel(r), QLatin1Char(' ')) + m_fgList->textMatrix(r, 0); });
    });
}
