/*
 * Builds the shared booking-status window and carries its behaviour. The constructor lays out the
 * heading band, an empty row for query boxes, the grid and the status bar. Derived windows then
 * add boxes through addBox and close the row with finishQueryRow. Boxes listed as date boxes, or
 * stored in m_hallBox, are watched by eventFilter: a double-click opens a picker, and leaving the
 * box runs Box_Validate, which sends focus back on failure. The same filter refits the slot
 * columns whenever the grid is resized, using the range remembered by the last fitSlotColumns
 * call. printGrid turns the grid's data rows into a landscape report through frmPrint.
 */
#include "ui/queries/uiStatusFrame.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "ui/widgets/PageDocument.h"
#include "core/queries/StatusGrid.h"
#include "ui/dialogs/frmPrint.h"
#include "ui/widgets/FormPosition.h"
#include "ui/widgets/uiEdit.h"
#include "ui/dialogs/uiPrintGrid.h"
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace qmp;

// The grid and every box get this window as their event filter, so eventFilter sees their resizes,
// double-clicks and focus changes.
uiStatusFrame::uiStatusFrame(const QString &name, const QString &heading, QWidget *parent) : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(heading);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *v = new QVBoxLayout(this);
    auto *head = new QWidget;
    head->setObjectName(QStringLiteral("elaHead"));
    head->setAutoFillBackground(true);
    head->setStyleSheet(QStringLiteral("#elaHead { background: #204080; } QLabel { color: white; }"));
    auto *h = new QHBoxLayout(head);
    // Three heading labels: index 0 is left empty here, index 1 takes the heading in 16-point
    // bold, and index 2 shows today's date in display form, pushed to the right by the stretch.
    for (int i = 0; i < 3; ++i) {
        m_lblHead[i] = new QLabel;
        m_lblHead[i]->setObjectName(QStringLiteral("lblHead_%1").arg(i));
    }
    QFont f = m_lblHead[1]->font();
    f.setPointSize(16);
    f.setBold(true);
    m_lblHead[1]->setFont(f);
    m_lblHead[1]->setText(heading);
    m_lblHead[2]->setText(DBDateDisp(QDate::currentDate()));
    h->addWidget(m_lblHead[0]);
    h->addWidget(m_lblHead[1]);
    h->addStretch();
    h->addWidget(m_lblHead[2]);
    v->addWidget(head);

    // The query row starts empty; addBox and finishQueryRow fill it later.
    m_boxes = new QHBoxLayout;
    v->addLayout(m_boxes);
    m_fgList = new FlexGrid;
    m_fgList->setObjectName(QStringLiteral("fgList"));
    m_fgList->setEditable(false);
    m_fgList->installEventFilter(this);
    v->addWidget(m_fgList, 1);

    auto *bar = new QHBoxLayout;
    m_cmdExit = new QPushButton(QStringLiteral("&Z離開"));
    m_cmdExit->setObjectName(QStringLiteral("cmdExit"));
    // With autoDefault off the button does not become the dialog's default when it takes focus, so
    // Enter in a box is not routed to it.
    m_cmdExit->setAutoDefault(false);
    connect(m_cmdExit, &QPushButton::clicked, this, &uiStatusFrame::cmdExit_Click);
    m_elaMsg = new QLabel;
    m_elaMsg->setObjectName(QStringLiteral("elaMsg"));
    m_elaMsg->setFrameShape(QFrame::StyledPanel);
    auto *mode = new QLabel;
    mode->setObjectName(QStringLiteral("lblMode"));
    mode->setMinimumWidth(80);
    mode->setFrameShape(QFrame::StyledPanel);
    auto *sbar = new QWidget;
    sbar->setObjectName(QStringLiteral("elaSBar"));
    sbar->setLayout(bar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(m_cmdExit);
    bar->addWidget(m_elaMsg, 1);
    bar->addWidget(mode);
    v->addWidget(sbar);
    resize(1000, 640);
}

// Adds an optional caption label and a fixed-width box to the query row. Listing a box in
// m_dateBoxes is what makes eventFilter and Box_Validate treat it as a date. The box becomes the
// hall box only when the caller stores it in m_hallBox.
QLineEdit *uiStatusFrame::addBox(const char *name, const QString &label, int width, bool dateBox)
{
    if (!label.isEmpty())
        m_boxes->addWidget(new QLabel(label));
    auto *b = new QLineEdit;
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedWidth(width);
    b->installEventFilter(this);
    m_boxes->addWidget(b);
    if (dateBox)
        m_dateBoxes << b;
    return b;
}

QString uiStatusFrame::message() const { return m_elaMsg->text(); }

// An empty text clears the message area; any other text goes through DispElaMsg.
void uiStatusFrame::showMsg(const QString &text)
{
    if (text.isEmpty())
        m_elaMsg->clear();
    else
        DispElaMsg(m_elaMsg, text, 1);
}

void uiStatusFrame::finishQueryRow()
{
    // The button lambdas call the pure virtual handlers, so each derived window's cmdQry_Click and
    // cmdPrint_Click run; the stretch keeps the row packed to the left.
    m_cmdQry = new QPushButton(QStringLiteral("查詢"));
    m_cmdQry->setObjectName(QStringLiteral("cmdQry"));
    m_cmdQry->setAutoDefault(false);
    connect(m_cmdQry, &QPushButton::clicked, this, [this] { cmdQry_Click(); });
    m_cmdPrint = new QPushButton(QStringLiteral("列印"));
    m_cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    m_cmdPrint->setAutoDefault(false);
    connect(m_cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    m_boxes->addWidget(m_cmdQry);
    m_boxes->addWidget(m_cmdPrint);
    m_boxes->addStretch();
    InstallEditConventions(this);
}

void uiStatusFrame::showModal()
{
    // The window is centred first, so a test hook receives it already placed; when a hook is set,
    // exec is never entered and the call returns at once.
    SetFormCenter(this);
    if (execHook) {
        execHook(this);
        return;
    }
    exec();
}

void uiStatusFrame::cmdExit_Click()
{
    m_elaMsg->clear();
    hide();
}

void uiStatusFrame::closeEvent(QCloseEvent *event)
{
    // Closing by the frame leaves as "&Z離開" does, and only while that button may be used.
    if (!m_cmdExit->isEnabled()) {
        event->ignore();
        return;
    }
    cmdExit_Click();
    event->accept();
}

// Escape and any other reject follow the same rule as the frame's close button: nothing happens
// while "&Z離開" is disabled, otherwise the message is cleared before the dialog closes.
void uiStatusFrame::reject()
{
    if (!m_cmdExit->isEnabled())
        return;
    cmdExit_Click();
    QDialog::reject();
}

namespace {
// The date of a text in the stored form "yyyy/MM/dd"; invalid for any other text.
QDate storedDate(QStringView t)
{
    // Only the exact layout is read: ten characters with '/' at indexes 4 and 7 and digits
    // elsewhere, read as a 4-digit year and 2-digit month and day. Any other character returns an
    // invalid date early, and QDate itself rejects impossible values such as month 13 or day 32.
    if (t.size() != 10 || t[4] != u'/' || t[7] != u'/')
        return {};
    int v[3] = {};
    const int from[3] = {0, 5, 8}, len[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i)
        for (int k = from[i]; k < from[i] + len[i]; ++k) {
            if (t[k] < u'0' || t[k] > u'9')
                return {};
            v[i] = v[i] * 10 + (t[k].unicode() - u'0');
        }
    return QDate(v[0], v[1], v[2]);
}
}

QDate uiStatusFrame::boxDate(const QLineEdit *box)
{
    // The text is trimmed, given separators and converted to the stored form before parsing, so a
    // box holding only digits and one holding separators give the same date; an empty or
    // unreadable box gives an invalid QDate.
    return storedDate(DBDateSave(dateAddSep(TrimBlanks(box->text()))));
}

QDate uiStatusFrame::dateArg(const QString &text)
{
    const QString t = TrimBlanks(text);
    if (t.isEmpty())
        return {};
    const QDate stored = storedDate(t);
    // The caller's text is tried first as the stored form, then as typed display text through the
    // same conversion that boxDate uses.
    return stored.isValid() ? stored : storedDate(DBDateSave(dateAddSep(t)));
}

bool uiStatusFrame::Box_Validate(QLineEdit *box)
{
    const QString text = TrimBlanks(box->text());
    // Empty and read-only boxes always pass.
    if (text.isEmpty() || box->isReadOnly())
        return true;
    if (m_dateBoxes.contains(box)) {
        // The text is rewritten with separators before the check, so the user sees the normalised
        // form even when it then fails; on failure the text is selected for retyping.
        box->setText(dateAddSep(text));
        if (DBDateSave(box->text()).isEmpty()) {
            showMsg(QStringLiteral("日期格式錯誤"));
            box->selectAll();
            return false;
        }
    } else if (box == m_hallBox && !qmp::HallExists(gvCnn, text)) {
        showMsg(QStringLiteral("輸入的廳別不存在"));
        box->selectAll();
        return false;
    }
    return true;
}

void uiStatusFrame::Box_DblClick(QLineEdit *box)
{
    if (m_dateBoxes.contains(box)) {
        QString picked;
        // The picker starts from the box's current text and writes its choice back in display
        // form; cancelling either dialog leaves the box unchanged.
        if (Dialogs().pickDate(box->text(), picked) && !picked.isEmpty())
            box->setText(DBDateDisp(picked));
    } else if (box == m_hallBox) {
        const qmp::GridQuery q = qmp::HallPickList();
        PickResult r;
        if (Dialogs().pickList(PickRequest::Combo(q.sql, q.params), r) && r.picked)
            box->setText(r.code);
    }
}

void uiStatusFrame::fitSlotColumns(int slotCol, int nSlots)
{
    // The range is remembered before the checks, so a later resize refits it even when this call
    // returns early because the range lies outside the grid.
    m_slotCol = slotCol;
    m_nSlots = nSlots;
    FlexGrid *g = m_fgList;
    if (nSlots <= 0 || slotCol + nSlots > g->cols())
        return;
    const QTableView *v = g->view();
    // Room beside a vertical scroll bar when the rows are taller than the view (the view shows
    // its bar only later, once it has taken the rows).
    int rowsHeight = 0;
    for (int r = g->fixedRows(); r < g->rows(); ++r)
        rowsHeight += g->rowHidden(r) ? 0 : g->twipsToPixelsY(g->rowHeight(r));
    int room = v->maximumViewportSize().width();
    if (rowsHeight > v->maximumViewportSize().height())
        room -= v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v);
    // Visible columns before the slots are subtracted from the room at their own width, converted
    // from twips.
    for (int c = 0; c < slotCol; ++c)
        if (!g->colHidden(c))
            room -= g->twipsToPixelsX(g->colWidth(c));   // the grid's own width: the view follows it after a query
    const QFontMetrics fm(v->font());
    // The padding is 120 twips plus 10 pixels; at 96 dpi 120 twips are 8 pixels, giving 18.
    const int pad = g->twipsToPixelsX(120) + 10;
    // The equal share is only a floor: heading texts and run texts can widen it, never narrow it,
    // and every slot ends with the same width.
    int slot = qMax(0, room / nSlots);
    const QFontMetrics headFm(v->horizontalHeader()->font());
    for (int c = slotCol; c < slotCol + nSlots; ++c)
        slot = qMax(slot, headFm.horizontalAdvance(g->textMatrix(0, c)) + pad);
    // A booking over several slots shows its text across them: the run, not each slot, must hold it.
    for (int r = g->fixedRows(); r < g->rows(); ++r)
        for (int c = slotCol; c < slotCol + nSlots;) {
            const QString t = g->textMatrix(r, c);
            int end = c + 1;
            while (end < slotCol + nSlots && g->textMatrix(r, end) == t)
                ++end;
            if (!t.isEmpty())
                slot = qMax(slot, (fm.horizontalAdvance(t) + pad + (end - c) - 1) / (end - c));
            c = end;
        }
    // Widths are stored in twips; the grid converts them back to pixels for the view.
    for (int c = slotCol; c < slotCol + nSlots; ++c)
        g->setColWidth(c, g->pixelsToTwipsX(slot));
}

bool uiStatusFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The grid takes its size when the window is laid out to be shown (after the query that
    // fills it) and whenever the window is resized: the slots share its width again.
    if (watched == m_fgList && event->type() == QEvent::Resize && m_nSlots > 0)
        fitSlotColumns(m_slotCol, m_nSlots);
    // Only date boxes and the hall box get the picker and the check on leaving; other widgets fall
    // through to the base filter.
    auto *b = qobject_cast<QLineEdit *>(watched);
    if (b && (m_dateBoxes.contains(b) || b == m_hallBox)) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            Box_DblClick(b);
            // The double-click is consumed, so the line edit's own double-click handling does not
            // follow the picker.
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // There is no check when the window merely loses activation, a popup takes focus, the
            // window is hidden, or focus moves to "&Z離開", so the user can always leave an
            // unfinished box.
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || !isVisible()
                || QApplication::focusWidget() == m_cmdExit)
                return false;
            if (!Box_Validate(b)) {
                QPointer<QLineEdit> guard(b);
                // Focus returns on the next turn of the event loop, after the focus change under
                // way has finished; the QPointer skips the call if the box is deleted meanwhile.
                QTimer::singleShot(0, b, [guard] { if (guard) guard->setFocus(); });
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void uiStatusFrame::printHeading(PageDocument *doc, const QString &title, const QStringList &queryLine, int page, bool numbered)
{
    // The page number is joined to the query line with four spaces. The document is left bold at
    // 10 points, which is the state the column titles are drawn in.
    doc->setFontBold(true);
    doc->setFontSize(14);
    doc->paragraph(title);
    doc->moveDown(300);
    doc->setFontSize(12);
    QStringList line = queryLine;
    if (numbered)
        line << QStringLiteral("頁次:%1").arg(page);
    doc->paragraph(line.join(QStringLiteral("    ")));
    doc->moveDown(300);
    doc->setFontSize(10);
}

void uiStatusFrame::printGrid(const QString &title, const QStringList &queryLine, int firstWidth, int firstCol, int slotCol, int nSlots,
                              const std::function<QString(int row)> &firstText)
{
    frmPrint &w = frmPrint::blankInstance();
    PageDocument *doc = w.vsp();
    // Titles come from row 0 of the grid: firstCol's title for the first printed column, then each
    // slot column centred at width 700. The list is joined with '|' and closed with ';', the
    // separators given to setTableSep.
    QStringList titleFmt{QStringLiteral("<%1").arg(firstWidth)};
    QStringList titles{m_fgList->textMatrix(0, firstCol)};
    for (int c = slotCol; c < slotCol + nSlots; ++c) {
        titleFmt << QStringLiteral("^700");
        titles << m_fgList->textMatrix(0, c);
    }
    const QString titleFormat = titleFmt.join(QLatin1Char('|')) + QLatin1Char(';');
    const int dataRows = m_fgList->rows() - m_fgList->fixedRows();
    constexpr int kRowsPerPage = 27;
    // 27 rows to a page, each page with the heading and the column titles. Where long
    // titles wrap and the rows overflow a page, they continue on a new page with its own
    // heading and count from there; any report of more than one page is numbered.
    auto layout = [&](bool numbered) {
        w.ResetPage();
        w.fvHeader = title;
        doc->setOrientation(PageDocument::Landscape);
        doc->setTableSep(QStringLiteral("|;"));
        doc->setFontName(QStringLiteral("標楷體"));
        doc->setMargins(1500, 1000, 1500, 1000);
        auto pageHead = [&](int page) {
            printHeading(doc, title, queryLine, page, numbered);
            doc->setFontBold(true);
            doc->addTableCells(titleFormat, {}, {titles});
        };
        // ownBreak is true whenever this code starts a page itself: startDoc, the 27-row break and
        // endDoc. Only a page the document opens on overflow reaches the handler, which draws the
        // heading and restarts the row count.
        bool ownBreak = true;
        int onPage = 0;
        const auto conn = connect(doc, &PageDocument::newPageStarted, this, [&](int page) {
            if (ownBreak)
                return;
            pageHead(page);
            onPage = 0;
        });
        doc->startDoc();
        pageHead(1);
        ownBreak = false;
        for (int i = 0; i < dataRows; ++i) {
            if (onPage == kRowsPerPage) {
                ownBreak = true;
                doc->newPage();
                pageHead(doc->currentPage());
                ownBreak = false;
                onPage = 0;
            }
            const int r = i + m_fgList->fixedRows();
            QStringList cells;
            for (int c = slotCol; c < slotCol + nSlots; ++c)
                cells << m_fgList->textMatrix(r, c);
            // Each printed row is the first column's text from firstText, followed by the slot
            // cells, which RunsPrintRow groups into runs.
            const PrintRow row = RunsPrintRow(QStringLiteral("<%1").arg(firstWidth), firstText(r), cells, 700);
            doc->addTableCells(row.format, {}, {row.cells});
            ++onPage;
        }
        ownBreak = true;
        doc->endDoc();
        // The handler is disconnected before the lambda returns, because it captures this call's
        // locals by reference.
        disconnect(conn);
    };
    // Thirty data rows print numbered from the start. Twenty rows are first laid out unnumbered,
    // and only if wrapping pushed them onto a second page is the report laid out again with page
    // numbers.
    layout(dataRows > kRowsPerPage);
    if (dataRows <= kRowsPerPage && doc->pageCount() > 1)
        layout(true);
    w.ShowModal();
}
