/*
 * Builds the booking window's calendar page and day page, then drives both through
 * uiCalendarPages, which finds every grid and box by the object names the Build functions give
 * them, so both pages must exist in fmQMP460 before its constructor runs. BuildGrids reads the
 * halls and time slots once and lays out the day grids; DispTblBook depends on that layout.
 * DoCalendar loads a month into m_month and the calendar cells, and DoCalWithCDate then places the
 * lunar-date boxes and the today frame over the laid-out cells. The visible day grid fgList holds
 * the cell texts, and the hidden fgList2 holds the booking codes of the same cells, which double
 * clicks open.
 */
#include "ui/booking/uiCalendarPages.h"
#include "core/booking/BookingCheck.h"
#include "core/booking/BookingRecord.h"
#include "core/data/DbConn.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FlexGrid.h"
#include "ui/widgets/FlexGridModel.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "core/data/Messages.h"
#include "core/app/Startup.h"
#include "core/calendar/LunarCalendar.h"
#include "ui/booking/fmQMP460.h"
#include "ui/booking/uiDayCommands.h"
#include "ui/widgets/uiEdit.h"
#include "ui/widgets/uiPageParts.h"
#include <QAbstractButton>
#include <QPushButton>
#include <QVBoxLayout>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTabWidget>
#include <QTimer>

using namespace qmp;

namespace {
// The colour is packed with red in the low byte and blue in the high byte, so 0xE8D8C8 gives red
// 0xC8, green 0xD8 and blue 0xE8.
QColor bgr(quint32 c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
// A day colour so dark that the blue and red texts of the calendar cannot be read on it.
bool darkBack(quint32 c)
{
    // Weighted brightness with the 0.299/0.587/0.114 luma weights: 0xFF0000 (pure blue here)
    // scores about 29 and counts as dark, while white scores 255 and does not.
    const QColor q = bgr(c);
    return 0.299 * q.red() + 0.587 * q.green() + 0.114 * q.blue() < 110;
}
// ShowDayTip hides the first and last columns of the tip grid, so only the columns between them
// are seen.
const QString kTipHead = QStringLiteral("|狀態|時段|時間起|時間迄|廳別|宴會名稱|桌數|人數|客戶名|金額|業務|入廚單|");
// Column 0 holds the booking code that fgHoldList_DblClick opens; the first two columns are fixed,
// and DispTblBook colours each row from column 2 on.
const QString kHoldHead = QStringLiteral("訂席編號|廳別/場地|宴會主題|客戶名稱|時間起->|<<-迄|保證|預估|金額|訂席業務|狀態|備註");
}

// The object names given here are the keys the constructor uses to find the controls, so renaming
// one breaks that lookup. The navigation row spans both columns, the calendar takes rows 1–2 on
// the left, the side grids the right, and the day tip row 3.
QWidget *uiCalendarPages::BuildCalendarPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageCalendar"));
    auto *g = new QGridLayout(page);
    auto *nav = new QHBoxLayout;
    nav->addWidget(ui::Button("cmdLeft", QStringLiteral("◀")));
    nav->addWidget(ui::Button("cmdRight", QStringLiteral("▶")));
    nav->addStretch();
    nav->addWidget(ui::Button("cmdLunarQuery", QStringLiteral("查詢農曆")));
    nav->addWidget(ui::Button("cmdPrintSchedule", QStringLiteral("訂席時程查詢")));
    g->addLayout(nav, 0, 0, 1, 2);
    auto *cal = ui::Grid("fgCal");
    g->addWidget(cal, 1, 0, 2, 1);
    // The lunar dates of the days are drawn into boxes over the calendar cells.
    for (int i = 0; i <= 31; ++i) {
        // The boxes are children of the calendar grid so that the constructor can find them with
        // findChild on it and DoCalWithCDate can place them in its coordinates; box 0 is made but
        // never shown.
        auto *box = new QLineEdit(cal);
        box->setObjectName(QStringLiteral("txtCDate_%1").arg(i));
        box->setReadOnly(true);
        box->setFrame(false);
        box->hide();
    }
    auto *side = new QVBoxLayout;
    side->addWidget(ui::Grid("fgNote"), 1);
    side->addWidget(ui::Grid("fgTblList"), 2);
    g->addLayout(side, 1, 1, 2, 1);
    // The day tip lists a day's bookings in twelve columns: under the calendar, as wide as the
    // page (beside it, a quarter of the width showed five of them).
    auto *tip = ui::Grid("fgDateTip");
    // Its room is kept while it is hidden: coming and going under a resting pointer, it made
    // the calendar shrink and grow, and the pointer then rested on another day.
    tip->setFixedHeight(200);
    // Keeping the size while hidden means showing or hiding the tip never moves the other widgets
    // of the grid layout.
    QSizePolicy keep = tip->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    tip->setSizePolicy(keep);
    g->addWidget(tip, 3, 0, 1, 2);
    // The calendar column gets three quarters of the width and the side grids one quarter.
    g->setColumnStretch(0, 3);
    g->setColumnStretch(1, 1);
    return page;
}

// The loop below only creates and names the buttons; nothing here connects their clicks.
QWidget *uiCalendarPages::BuildDayPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageDay"));
    auto *v = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("訂席日期:")));
    auto *proc = ui::Field("textProcDate");
    proc->setMaximumWidth(120);
    top->addWidget(proc);
    const std::pair<const char *, const char *> buttons[] = {
        {"cmdBrowseBook", "桌況查詢"}, {"cmdBrowseBook2", "期間查詢"}, {"cmdTableNote", "當日備註"}, {"cmdPrintKeep", "保留明細表"},
        {"cmdCopyBook", "複製訂席資料"}, {"cmdCopyBook3", "複製多日"}, {"cmdChgDate", "換日-同時段"}, {"cmdChgTable", "換廳房"}};
    for (const auto &[name, caption] : buttons)
        top->addWidget(ui::Button(name, QString::fromUtf8(caption)));
    top->addStretch();
    v->addLayout(top);
    // The day grid takes three parts of the height and the bottom row one; in that row the hold
    // list takes two parts and fgList2 one, though the constructor hides fgList2.
    v->addWidget(ui::Grid("fgList"), 3);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ui::Grid("fgHoldList"), 2);
    bottom->addWidget(ui::Grid("fgList2"), 1);
    v->addLayout(bottom, 1);
    return page;
}

uiCalendarPages::uiCalendarPages(fmQMP460 *window) : QObject(window), m_w(window)
{
    // Every control is found by name, so both pages must already be built into the window.
    m_cal = m_w->control<FlexGrid>(QStringLiteral("fgCal"));
    m_tip = m_w->control<FlexGrid>(QStringLiteral("fgDateTip"));
    m_note = m_w->control<FlexGrid>(QStringLiteral("fgNote"));
    m_tblList = m_w->control<FlexGrid>(QStringLiteral("fgTblList"));
    m_list = m_w->control<FlexGrid>(QStringLiteral("fgList"));
    m_list2 = m_w->control<FlexGrid>(QStringLiteral("fgList2"));
    m_hold = m_w->control<FlexGrid>(QStringLiteral("fgHoldList"));
    m_procDate = m_w->control<QLineEdit>(QStringLiteral("textProcDate"));

    // The calendar: seven day columns, six week rows, no scrolling.
    m_cal->setFormatString(QStringLiteral("^週日|^週一|^週二|^週三|^週四|^週五|^週六"));
    // One heading row plus six week rows, the most weeks a month can touch.
    m_cal->setRows(7);
    m_cal->setFixedCols(0);
    m_cal->setEditable(false);
    m_cal->setFontSize(15);
    m_cal->setBackColorFixed(0xE8D8C8);
    m_cal->view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cal->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tracking on the view and its viewport makes mouseMoved fire with no button held, which
    // drives the hover day tip.
    m_cal->view()->setMouseTracking(true);
    m_cal->view()->viewport()->setMouseTracking(true);
    QPalette pal = m_cal->view()->palette();
    pal.setColor(QPalette::Highlight, bgr(0xFFD8A8));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    m_cal->view()->setPalette(pal);
    // The calendar's resize and show events are caught in eventFilter, so the lunar boxes can
    // follow the cells.
    m_cal->installEventFilter(this);
    for (int i = 0; i <= 31; ++i) {
        // Boxes 0 to 31 are looked up; a missing one stays null and is skipped here and in
        // DoCalWithCDate.
        m_boxes[i] = m_cal->findChild<QLineEdit *>(QStringLiteral("txtCDate_%1").arg(i));
        if (!m_boxes[i])
            continue;
        // A box passes the pointer on to the calendar cell under it.
        m_boxes[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_boxes[i]->setFocusPolicy(Qt::NoFocus);
        QFont f = m_boxes[i]->font();
        f.setPointSize(11);
        m_boxes[i]->setFont(f);
    }
    // A red border laid over today's cell; it lets the mouse through so clicks still reach the
    // cell below.
    m_today = new QFrame(m_cal);
    m_today->setObjectName(QStringLiteral("frmCalToday"));
    m_today->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_today->setStyleSheet(QStringLiteral("QFrame#frmCalToday { border: 3px solid #d02020; background: transparent; }"));
    m_today->hide();

    // The month label left of the month buttons' stretch.
    if (QWidget *right = m_w->control(QStringLiteral("cmdRight"))) {
        // Walks from cmdRight up to the page's grid layout and takes the navigation row at (0,0);
        // the label goes in at cmdRight's index, between the two arrow buttons. If any link is
        // missing, m_lblMonth stays null, and DoCalendar checks for that.
        if (auto *grid = qobject_cast<QGridLayout *>(right->parentWidget()->layout()))
            if (QLayoutItem *item = grid->itemAtPosition(0, 0))
                if (auto *nav = qobject_cast<QHBoxLayout *>(item->layout())) {
                    m_lblMonth = new QLabel;
                    m_lblMonth->setObjectName(QStringLiteral("lblCalMonth"));
                    QFont f = m_lblMonth->font();
                    f.setPointSize(16);
                    f.setBold(true);
                    m_lblMonth->setFont(f);
                    m_lblMonth->setMinimumWidth(160);
                    m_lblMonth->setAlignment(Qt::AlignCenter);
                    nav->insertWidget(nav->indexOf(right), m_lblMonth);
                }
    }

    // Only the heading row at first; the tip stays hidden until a day with bookings is shown.
    m_tip->setFormatString(kTipHead);
    m_tip->setRows(1);
    m_tip->setEditable(false);
    m_tip->setSelectionMode(FlexGrid::SelectByRow);
    m_tip->hide();
    // One column with no heading row, hidden until ShowDayTip finds notes for a day.
    m_note->setCols(1);
    m_note->setFixedRows(0);
    m_note->setRows(0);
    m_note->setEditable(false);
    m_note->setExtendLastCol(true);
    m_note->hide();
    // fgList2 is never shown; it only carries the booking codes behind the cells of fgList.
    m_tblList->hide();
    m_list2->hide();

    // In hover mode the tip follows the cell under the pointer; in click mode pointer moves are
    // ignored.
    connect(m_cal, &FlexGrid::mouseMoved, this, [this] {
        if (m_tipByClick)
            return;
        ShowDayTip(m_cal->mouseRow(), m_cal->mouseCol(), false);
    });
    // In click mode the tip is read for the current cell after a click.
    connect(m_cal, &FlexGrid::clicked, this, [this] {
        if (m_tipByClick)
            ShowDayTip(m_cal->row(), m_cal->col(), true);
    });
    connect(m_cal, &FlexGrid::doubleClicked, this, [this] { fgCal_DblClick(m_cal->mouseRow(), m_cal->mouseCol()); });
    connect(m_list, &FlexGrid::doubleClicked, this, [this] { fgList_DblClick(m_list->mouseRow(), m_list->mouseCol()); });
    // Remembers the clicked cell for OpenPickedCell; DispTblBook resets it to -1.
    connect(m_list, &FlexGrid::clicked, this, [this] {
        m_pickedRow = m_list->row();
        m_pickedCol = m_list->col();
    });
    connect(m_hold, &FlexGrid::doubleClicked, this, [this] { fgHoldList_DblClick(m_hold->mouseRow()); });
    if (auto *b = m_w->control<QAbstractButton>(QStringLiteral("cmdLeft")))
        connect(b, &QAbstractButton::clicked, this, &uiCalendarPages::cmdLeft_Click);
    if (auto *b = m_w->control<QAbstractButton>(QStringLiteral("cmdRight")))
        connect(b, &QAbstractButton::clicked, this, &uiCalendarPages::cmdRight_Click);
    if (auto *b = m_w->control<QAbstractButton>(QStringLiteral("cmdLunarQuery")))
        connect(b, &QAbstractButton::clicked, this, &uiCalendarPages::cmdLunarQuery_Click);
    // startDoc is a stored callable, and cmdLunarQuery_Click calls it only when it is set.
    startDoc = [](const QString &target) { return StartDoc(target); };
    m_commands = new uiDayCommands(m_w, this);
    connect(m_procDate, &QLineEdit::editingFinished, this, &uiCalendarPages::textProcDate_Validate);
    // The date box is filtered for double clicks (the date picker) and the day grid for resizes
    // (the slot widths).
    m_procDate->installEventFilter(this);
    m_list->installEventFilter(this);
}

QDate uiCalendarPages::procDate() const
{
    // A bad or empty text gives an invalid QDate, which callers test before use.
    return QDate::fromString(DBDateSave(m_procDate->text()), QStringLiteral("yyyy/MM/dd"));
}

void uiCalendarPages::setProcDate(QDate d)
{
    m_procDate->setText(DBDateDisp(d));
}

bool uiCalendarPages::BuildGrids()
{
    // Returns true only when at least one top-level hall (level 0) was read.
    return Guard(QStringLiteral("fmQMP460_BuildGrids"), Reporter::Msg, [&] {
        QString mouseFix;
        getParamValue(QStringLiteral("MouseFix"), mouseFix);
        // Click mode is on when the MouseFix parameter is "Y" in any case and with spaces trimmed,
        // or when the site's custApp is "VX".
        m_tipByClick = mouseFix.trimmed().toUpper() == u"Y" || m_w->params().custApp == u"VX";

        // Hall list with the sort keys of the day tip.
        const std::vector<HallEntry> list = ReadHallList(gvCnn);
        m_tblList->setFormatString(QStringLiteral("廳別|排序"));
        m_tblList->setRows(1);
        QVector<QStringList> rows;
        m_hallKeys.clear();
        for (const HallEntry &h : list) {
            rows.append({h.name, h.key});
            // When a hall name appears more than once, the first key read is kept.
            if (!m_hallKeys.contains(h.name))
                m_hallKeys.insert(h.name, h.key);
        }
        m_tblList->appendRows(rows);

        m_slots = ReadTimeSlots(gvCnn);
        m_halls = ReadHallTree(gvCnn);
        // Two left-aligned columns, then one centred column per time slot; fgList gets one more
        // trailing column for the parent row number, hidden below.
        QString head = QStringLiteral("<廳別|<區");
        for (const QString &s : m_slots)
            head += QStringLiteral("|^") + s;
        m_list2->setFormatString(head);
        m_list->setFormatString(head + QStringLiteral("|"));
        // The index of that trailing parent column.
        const int last = m_list->cols() - 1;
        for (FlexGrid *g : {m_list, m_list2}) {
            g->setRows(1);
            g->setEditable(false);
            g->setFixedCols(2);
            g->setBackColor(kBack);
            for (int c = 2; c < 2 + m_slots.size(); ++c)
                g->setColAlignment(c, FlexGrid::AlignCenterCenter);
            g->setColAlignment(0, FlexGrid::AlignLeftCenter);
            g->setColAlignment(1, FlexGrid::AlignLeftCenter);
        }
        m_list->setColHidden(last, true);
        m_list->setColWidth(0, 1900);
        m_list->setColWidth(1, 500);
        rows.clear();
        QVector<QStringList> rows2;
        // Hall i fills grid row i + 1 in both grids, so tree indexes and grid rows differ by one
        // everywhere below.
        for (const HallNode &h : m_halls) {
            QStringList r{h.name, h.area};
            for (int i = 0; i < m_slots.size(); ++i)
                r << QString();
            rows2.append(r);
            r << QString::number(h.parent + 1);   // grid row of the parent; 0 for a top-level hall
            rows.append(r);
        }
        m_list->appendRows(rows);
        m_list2->appendRows(rows2);
        m_list->setOutlineCol(0);
        // Outline levels build the collapsible hall tree; names of sub-halls are coloured by
        // level, odd levels with one colour and even levels with the other, while top-level halls
        // keep the default colour.
        for (int i = 0; i < int(m_halls.size()); ++i) {
            const int r = i + 1;
            m_list->setRowOutlineLevel(r, m_halls[size_t(i)].level);
            m_list->setIsSubtotal(r, true);
            const int level = m_halls[size_t(i)].level;
            if (level > 0)
                m_list->setCellForeColor(r, 0, r, 0, level % 2 ? 0xFF0000 : 0x0040A0);
        }
        m_list->setMergeCells(true);
        // Row -1 sets the height of every row.
        m_list->setRowHeight(-1, 420);
        // The slot columns share the width the first two leave.
        QResizeEvent ev(m_list->size(), m_list->size());
        QCoreApplication::sendEvent(m_list, &ev);

        m_hold->setFormatString(kHoldHead);
        m_hold->setRows(1);
        m_hold->setFixedCols(2);
        m_hold->setEditable(false);
        m_hold->setSelectionMode(FlexGrid::SelectByRow);
        m_hold->autoSize();
        for (const HallNode &h : m_halls)
            if (h.level == 0)
                return true;
        return false;
    });
}

// ---- calendar ---------------------------------------------------------------------

void uiCalendarPages::DoCalendar(QDate date)
{
    // An invalid date leaves the calendar as it is.
    Guard(QStringLiteral("fmQMP460_DoCalendar"), Reporter::Msg, [&] {
        if (!date.isValid())
            return;
        m_cal->setRedraw(false);
        // The grid is cleared and its heading and rows are set again before the month is filled.
        m_cal->clear(true);
        m_cal->setFormatString(QStringLiteral("^週日|^週一|^週二|^週三|^週四|^週五|^週六"));
        m_cal->setRows(7);
        CalMonth m;
        ReadCalMonth(date, m_w->params().goodDateColor, m, gvCnn);
        m_month = m;
        // The tag is the month key; ShowDayTip appends "/dd" to it.
        m_cal->setTag(m.tag());
        m_cal->setCellBackColor(1, 0, 6, 6, kBack);
        for (const CalDay &d : m.days) {
            m_cal->setTextMatrix(d.row, d.col, d.text);
            m_cal->setCellBackColor(d.row, d.col, d.row, d.col, d.back);
            // Days with a dark background get white text in place of their own colour.
            m_cal->setCellForeColor(d.row, d.col, d.row, d.col, darkBack(d.back) ? 0xFFFFFF : d.fore);
            m_cal->setCellAlignment(d.row, d.col, d.row, d.col, FlexGrid::AlignRightBottom);
        }
        if (m_lblMonth)
            m_lblMonth->setText(m.caption());
        sizeCalendar();
        // m.days is indexed by day - 1, so the given day of the month becomes the current cell.
        const CalDay &sel = m.days[date.day() - 1];
        m_cal->setCurrentCell(sel.row, sel.col);
        m_cal->setRedraw(true);
        // Clearing both last keys makes the next hover or click show its tip even for a day with
        // the same number.
        m_lastHoverDate.clear();
        m_lastClickDate.clear();
    });
}

void uiCalendarPages::sizeCalendar()
{
    // Each week row gets an equal share of the viewport height: 600 pixels over 5 weeks gives 120
    // pixels a row, and the sixth row is hidden.
    const int weeks = m_month.weekRows;
    const int w = m_cal->view()->viewport()->width();
    const int h = m_cal->view()->viewport()->height();
    m_cal->setColWidth(-1, m_cal->pixelsToTwipsX(w / 7));
    for (int r = 1; r <= 6; ++r) {
        m_cal->setRowHidden(r, r > weeks);
        m_cal->setRowHeight(r, m_cal->pixelsToTwipsY(h / weeks));
    }
}

void uiCalendarPages::DoCalWithCDate()
{
    Guard(QStringLiteral("fmQMP460_DoCalWithCDate"), Reporter::Msg, [&] {
        sizeCalendar();
        QTableView *v = m_cal->view();
        const QDate today = QDate::currentDate();
        const QColor selBack = v->palette().color(QPalette::Highlight);
        m_today->hide();
        int n = 0;
        for (int r = 1; r <= 6; ++r)
            for (int c = 0; c <= 6; ++c) {
                const int day = m_month.dayAt(r, c);
                if (day == 0)
                    continue;
                // Grid rows count the heading, so the fixed rows are subtracted to reach the model
                // row; a cell with no valid rectangle gets no box and does not advance the box
                // count.
                const QRect cell = v->visualRect(m_cal->model()->index(r - m_cal->fixedRows(), c));
                if (!cell.isValid())
                    continue;
                const QPoint tl = v->viewport()->mapTo(m_cal, cell.topLeft());
                // Boxes are used in the order the days appear, row by row; past box 31 no box is
                // used.
                QLineEdit *box = ++n <= 31 ? m_boxes[n] : nullptr;
                if (box) {
                    // The box is inset 50 twips on each side and is at least one text line plus 2
                    // pixels high, or a third of the cell less 20 twips when that is taller.
                    const int dx = m_cal->twipsToPixelsX(50), dy = m_cal->twipsToPixelsY(50);
                    box->setGeometry(tl.x() + dx, tl.y() + dy, cell.width() - 2 * dx,
                                     qMax(box->fontMetrics().height() + 2, cell.height() / 3 - m_cal->twipsToPixelsY(20)));
                    box->setText(m_month.days[day - 1].lunar);
                    const bool selected = r == m_cal->row() && c == m_cal->col();
                    QPalette p = box->palette();
                    // The selected cell's box takes the highlight colour so it blends with the
                    // selection; others take the day's background, with white text on dark days.
                    p.setColor(QPalette::Base, selected ? selBack : bgr(m_month.days[day - 1].back));
                    const bool dark = !selected && darkBack(m_month.days[day - 1].back);
                    p.setColor(QPalette::Text, dark ? QColor(Qt::white) : bgr(0xC00000));
                    box->setPalette(p);
                    box->show();
                    box->raise();
                }
                if (QDate(m_month.year, m_month.month, day) == today) {
                    m_today->setGeometry(QRect(tl, cell.size()));
                    m_today->show();
                    m_today->raise();
                }
            }
        // Boxes left over from a longer month are hidden, as is the unused box 0.
        for (int i = n + 1; i <= 31; ++i)
            if (m_boxes[i])
                m_boxes[i]->hide();
        if (m_boxes[0])
            m_boxes[0]->hide();
    });
}

void uiCalendarPages::ShowDayTip(int row, int col, bool byClick)
{
    Guard(QStringLiteral("fmQMP460_fgCal_DayTip"), Reporter::Msg, [&] {
        // Rows under 1, columns under 0 and cells without a day hide the tip.
        const int day = row >= 1 && col >= 0 ? m_month.dayAt(row, col) : 0;
        if (day == 0) {
            m_tip->hide();
            return;
        }
        // The key is the month tag plus the zero-padded day: day 5 adds "/05".
        const QString stored = m_cal->tag() + QStringLiteral("/%1").arg(day, 2, 10, QLatin1Char('0'));
        // Hover and click keep separate last keys; a repeat of the same key does no database read.
        QString &last = byClick ? m_lastClickDate : m_lastHoverDate;
        if (stored == last)
            return;
        last = stored;
        const QDate date(m_month.year, m_month.month, day);
        // Day notes are read only in hover mode; in click mode the note grid keeps what it had.
        if (!byClick) {
            const QStringList notes = ReadDayNotes(date, gvCnn);
            m_note->setRows(0);
            QVector<QStringList> rows;
            for (const QString &n : notes)
                rows.append({n});
            m_note->appendRows(rows);
            m_note->setVisible(!notes.isEmpty());
        }
        const std::vector<TipRow> tip = ReadDayTip(date, byClick, m_hallKeys, gvCnn);
        m_tip->setRedraw(false);
        m_tip->setRows(1);
        QVector<QStringList> rows;
        for (const TipRow &t : tip)
            rows.append(t.cells);
        m_tip->appendRows(rows);
        // Rows whose colour is kNoCellColor keep the grid's own background.
        for (int i = 0; i < int(tip.size()); ++i)
            if (tip[size_t(i)].color != kNoCellColor)
                m_tip->setCellBackColor(i + 1, 0, i + 1, m_tip->cols() - 1, tip[size_t(i)].color);
        m_tip->autoSize(1, m_tip->cols() - 1, 120);
        m_tip->setColHidden(0, true);
        m_tip->setColHidden(m_tip->cols() - 1, true);
        m_tip->setRedraw(true);
        // A day with no bookings hides the tip while the notes may still show.
        m_tip->setVisible(!tip.empty());
        m_w->DispMsg(stored);
    });
}

void uiCalendarPages::fgCal_DblClick(int row, int col)
{
    const int day = row >= 1 && col >= 0 ? m_month.dayAt(row, col) : 0;
    // A year of 0 means no month has been loaded yet.
    if (m_month.year == 0)
        return;
    if (day == 0)
        return;
    setProcDate(QDate(m_month.year, m_month.month, day));
    // The window is switched to its page at index 1.
    m_w->pages()->setCurrentIndex(1);
}

void uiCalendarPages::cmdLeft_Click()
{
    // The base is the typed date, or today when it is invalid; addMonths clamps the day, so 31
    // March goes to the last day of February.
    const QDate d = (procDate().isValid() ? procDate() : QDate::currentDate()).addMonths(-1);
    DoCalendar(d);
    setProcDate(d);
    // Pending layout and resize events run first (without user input), so DoCalWithCDate places
    // the boxes over the new cell sizes.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    DoCalWithCDate();
}

void uiCalendarPages::cmdRight_Click()
{
    const QDate d = (procDate().isValid() ? procDate() : QDate::currentDate()).addMonths(1);
    DoCalendar(d);
    setProcDate(d);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    DoCalWithCDate();
}

bool uiCalendarPages::textProcDate_Validate()
{
    const QString text = m_procDate->text().trimmed();
    // An empty box is accepted and changes nothing.
    if (text.isEmpty())
        return true;
    const QString withSep = dateAddSep(text);
    const QString stored = DBDateSave(withSep);
    // DBDateSave gives an empty text for a date it cannot read.
    if (stored.isEmpty()) {
        m_w->DispMsg(LocalMsg(QStringLiteral("ErrorDate")));
        // Focus is set back after the current focus change has finished, through a zero-delay
        // timer.
        QTimer::singleShot(0, m_procDate, [box = m_procDate] { box->setFocus(); });
        return false;
    }
    // The text is rewritten only when adding separators changed it.
    if (withSep != m_procDate->text())
        m_procDate->setText(withSep);
    DoCalendar(procDate());
    DoCalWithCDate();
    // On the day page the grid follows the date typed: it showed the day before under it.
    if (m_w->pages()->currentIndex() == fmQMP460::PageDay && procDate() != m_gridDay)
        DispTblBook(m_procDate->text());
    return true;
}

void uiCalendarPages::textProcDate_DblClick()
{
    QString picked;
    // A cancelled picker or an empty answer leaves the date as it was.
    if (!Dialogs().pickDate(DBDateSave(m_procDate->text()), picked) || picked.isEmpty())
        return;
    // The picker answers in the display form already (with a ROC calendar too).
    m_procDate->setText(picked);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    DispTblBook(m_procDate->text());
}

QString uiCalendarPages::DefaultLunarWWW()
{
    // Used by cmdLunarQuery_Click when the LunarWWW parameter is blank.
    return QStringLiteral("https://zh.wikipedia.org/wiki/%E8%BE%B2%E6%9B%86");
}

void uiCalendarPages::cmdLunarQuery_Click()
{
    // Works on the calendar's current cell; a cell with no day does nothing.
    const int day = m_month.dayAt(m_cal->row(), m_cal->col());
    if (day == 0)
        return;
    const QDate date(m_month.year, m_month.month, day);
    setProcDate(date);
    DispCDate(date);
    QString www;
    getParamValue(QStringLiteral("LunarWWW"), www);
    if (startDoc)
        startDoc(www.trimmed().isEmpty() ? DefaultLunarWWW() : www.trimmed());
}

// ---- day grid -----------------------------------------------------------------------

void uiCalendarPages::sizeSlotColumns()
{
    // The hidden last column takes no share, or a blank strip would stay at the right.
    int slotCount = 0;
    // Counts slot columns from column 2 on that are not hidden; with none there is nothing to
    // size.
    for (int c = 2; c < m_list->cols(); ++c)
        slotCount += m_list->colHidden(c) ? 0 : 1;
    if (slotCount == 0)
        return;
    // The slots share the room the view shows (inside its frame and scroll bar), so that
    // no horizontal scroll bar appears for a strip of a few pixels.
    const QTableView *v = m_list->view();
    // With a 1000-pixel viewport, columns 0 and 1 of 190 and 50 pixels and a 17-pixel scroll bar,
    // 743 pixels remain, so five slots get 148 pixels each.
    int room = v->maximumViewportSize().width() - v->columnWidth(0) - v->columnWidth(1);
    if (v->verticalScrollBar()->isVisible())
        room -= v->verticalScrollBar()->width();
    for (int c = 2; c < m_list->cols(); ++c)
        if (!m_list->colHidden(c))
            m_list->setColWidth(c, m_list->pixelsToTwipsX(qMax(0, room / slotCount)));
}

quint32 uiCalendarPages::rowBack(int gridRow) const
{
    // Odd grid rows take kBack and even rows kBackAlt, so the first hall row gets kBack.
    return gridRow % 2 ? kBack : kBackAlt;
}

bool uiCalendarPages::DispTblBook(const QString &date)
{
    return Guard(QStringLiteral("fmQMP460_DispTblBook"), Reporter::Msg, [&] {
        // Both failures show a message and return false with the grids unchanged.
        if (date.trimmed().isEmpty()) {
            m_w->DispMsg(QStringLiteral("請指定要查詢的日期"));
            return false;
        }
        const QDate day = QDate::fromString(DBDateSave(date), QStringLiteral("yyyy/MM/dd"));
        if (!day.isValid()) {
            m_w->DispMsg(LocalMsg(QStringLiteral("ErrorDate")));
            return false;
        }
        // A picked cell from the day shown before is dropped, and m_gridDay records the day now
        // shown for textProcDate_Validate.
        m_pickedRow = m_pickedCol = -1;
        m_gridDay = day;
        const int firstSlot = 2, lastSlot = 1 + int(m_slots.size());
        m_list->setRedraw(false);
        // Every slot cell of both grids is emptied and each fgList row gets its striped background
        // again before the day's bookings are written.
        m_list->setCellBackColor(1, 0, m_list->rows() - 1, m_list->cols() - 1, FlexGrid::NoColor);
        for (int r = 1; r < m_list->rows(); ++r) {
            for (int c = firstSlot; c <= lastSlot; ++c) {
                m_list->setTextMatrix(r, c, QString());
                m_list2->setTextMatrix(r, c, QString());
            }
            m_list->setCellBackColor(r, 0, r, m_list->cols() - 1, rowBack(r));
        }
        m_list2->setCellBackColor(1, 0, m_list2->rows() - 1, m_list2->cols() - 1, FlexGrid::NoColor);
        m_list->outline(0);   // sub-halls show under a hall that has a booking in one of them

        // QryData fills m_day with the slot plan, the halls that have bookings and the hold rows
        // for the day.
        QryData(day, m_halls, m_slots, m_w->params().custApp, kBack, m_day, gvCnn);
        for (int i = 0; i < m_day.plan.halls(); ++i)
            for (int s = 0; s < int(m_slots.size()); ++s) {
                const SlotCell &cell = m_day.plan.cell(i, s);
                if (cell.empty())
                    continue;
                // The text goes to fgList and the booking code to the same cell of fgList2; both
                // get the cell colour.
                m_list->setTextMatrix(i + 1, firstSlot + s, cell.text);
                m_list->setCellBackColor(i + 1, firstSlot + s, i + 1, firstSlot + s, cell.color);
                m_list2->setTextMatrix(i + 1, firstSlot + s, cell.code);
                m_list2->setCellBackColor(i + 1, firstSlot + s, i + 1, firstSlot + s, cell.color);
            }
        // Walks up each booked hall's parent chain until parent -1, opening every ancestor row so
        // the booking is visible after the collapse above.
        for (int i : m_day.placedHalls)
            for (int p = m_halls[size_t(i)].parent; p >= 0; p = m_halls[size_t(p)].parent)
                m_list->setIsCollapsed(p + 1, false);
        m_list->setRedraw(true);

        m_hold->setRedraw(false);
        m_hold->setRows(1);
        QVector<QStringList> rows;
        for (const HoldRow &h : m_day.hold)
            rows.append(h.cells);
        m_hold->appendRows(rows);
        for (int i = 0; i < int(m_day.hold.size()); ++i)
            m_hold->setCellBackColor(i + 1, 2, i + 1, m_hold->cols() - 1, m_day.hold[size_t(i)].color);
        m_hold->autoSize(-1, -1, 120);
        m_hold->setRedraw(true);
        // The status line shows the date text and its weekday.
        m_w->DispMsg(m_procDate->text() + QStringLiteral("  (") + CWeekDay(day) + QStringLiteral(") "));
        return true;
    });
}

void uiCalendarPages::fgList_DblClick(int row, int col)
{
    // Only the slot columns of hall rows are handled; the name columns and the heading are
    // ignored.
    if (row < 1 || row >= m_list->rows() || col < 2 || col > 1 + int(m_slots.size()))
        return;
    const QString code = m_list2->textMatrix(row, col);
    // A cell with a code opens that booking through openBooking, when it is set, and stops there.
    if (!code.isEmpty()) {
        if (openBooking)
            openBooking(code);
        return;
    }
    // A free cell: a new booking of the hall at the slot, when no hall above or below holds it.
    Guard(QStringLiteral("fmQMP460_fgList_DblClick"), Reporter::Msg, [&] {
        // Rows beyond the hall list and windows whose policy hides amounts get no new booking.
        if (row > int(m_halls.size()) || m_w->policy().hidesAmounts())
            return true;
        const QString hall = m_halls[size_t(row - 1)].name;
        // The slot name is the column's heading text.
        const QString slot = m_list->textMatrix(0, col).trimmed();
        const QDate day = procDate();
        // The hall and slot must pass CheckTblTime for the typed day before a new booking is
        // started.
        if (!day.isValid() || !CheckTblTime(gvCnn, Dialogs(), day, hall, slot, QString(), 0, true))
            return true;
        // Only the "VX" site passes the venue's list price; others pass an empty one.
        const QString listPrice = m_w->params().custApp == u"VX" ? VenueListPrice(gvCnn, hall) : QString();
        m_w->GetRecDetail(QString(), hall, slot, listPrice);
        return true;
    });
}

bool uiCalendarPages::OpenPickedCell()
{
    // Returns false only when no hall row was picked; every other case returns true, even when
    // nothing opens.
    if (m_pickedRow < 1 || m_pickedRow >= m_list->rows() || m_pickedRow > int(m_halls.size()))
        return false;
    // A picked slot cell acts like a double click on it.
    if (m_pickedCol >= 2 && m_pickedCol <= 1 + int(m_slots.size())) {
        fgList_DblClick(m_pickedRow, m_pickedCol);
        return true;
    }
    // The hall alone: a new booking of the hall without a time slot.
    if (!m_w->policy().hidesAmounts()) {
        const QString hall = m_halls[size_t(m_pickedRow - 1)].name;
        m_w->GetRecDetail(QString(), hall, QString(), m_w->params().custApp == u"VX" ? VenueListPrice(gvCnn, hall) : QString());
    }
    return true;
}

bool uiCalendarPages::CheckDup(QDate date, const QString &hall, const QString &timeB, const QString &timeE, qint64 skipRNo)
{
    return Guard(QStringLiteral("CheckDup"), Reporter::Msg, [&] {
        int index = -1;
        // The first hall whose name equals the trimmed name is used; an unknown hall returns
        // false.
        for (int i = 0; i < int(m_halls.size()) && index < 0; ++i)
            if (m_halls[size_t(i)].name == hall.trimmed())
                index = i;
        if (index < 0)
            return false;
        // No clash across the hall's TreeFamily in that time span returns true; a clash shows a
        // message and returns false.
        if (!FindClash(gvCnn, date, TreeFamily(m_halls, index), timeB.trimmed(), timeE.trimmed(), skipRNo, true))
            return true;
        SureRequest sure;
        sure.title = QStringLiteral("訊息視窗");
        sure.msg = date.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("廳別時段重複!!");
        sure.pvReturn = QStringLiteral("N");
        Dialogs().sureShowMsg(sure);
        return false;
    });
}

void uiCalendarPages::fgHoldList_DblClick(int row)
{
    // Row 0 (the heading), rows out of range and an unset openBooking do nothing.
    if (row < 1 || row >= m_hold->rows() || !openBooking)
        return;
    const QString code = m_hold->textMatrix(row, 0);
    if (!code.isEmpty())
        openBooking(code);
}

bool uiCalendarPages::eventFilter(QObject *watched, QEvent *event)
{
    // A double click on the date box opens the picker and is consumed; every other event passes
    // on.
    if (watched == m_procDate && event->type() == QEvent::MouseButtonDblClick) {
        textProcDate_DblClick();
        return true;
    }
    if (watched == m_list && event->type() == QEvent::Resize)
        sizeSlotColumns();
    // Once a month is loaded, a resize or show of the calendar places the boxes again after the
    // event is done, when the cells have their new geometry.
    if (watched == m_cal && (event->type() == QEvent::Resize || event->type() == QEvent::Show) && m_month.year) {
        // The cells follow the window's size; the boxes follow the cells.
        QTimer::singleShot(0, this, [this] { DoCalWithCDate(); });
    }
    return QObject::eventFilter(watched, event);
}
