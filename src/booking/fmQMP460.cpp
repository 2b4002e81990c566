/*
 * Builds and runs the booking registration window. It has six pages in one tab widget (calendar,
 * day, booking fields, menu, result list, options), plus a command bar and a status bar. Every
 * control is created in code with an object name and is looked up later by that name. InitForm
 * must run after construction: it upgrades the booking table, reads m_params, and applies the
 * site- and group-dependent captions, visibility and rights. A query fills the result list, and
 * its current row drives DataDisp, which copies one RSVBOOK row and its child records into the
 * booking page. The form mode decides which commands are enabled and which pages may be chosen,
 * and printing uses either a stored column layout or columns the user marks.
 */
#include "fmQMP460.h"
#include "BookingFields.h"
#include "BackupData.h"
#include "Connection.h"
#include "DbConn.h"
#include "DialogService.h"
#include "FlexGrid.h"
#include "Globals.h"
#include "Helpers.h"
#include "Rights.h"
#include "Logs.h"
#include "Messages.h"
#include "Schema.h"
#include "Startup.h"
#include "UserSettings.h"
#include "uiEdit.h"
#include "uiGridLoad.h"
#include "uiPrintGrid.h"
#include "BookingQuery.h"
#include "fmQMP460Qry.h"
#include "fmQMP160.h"
#include "uiCalendarPages.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace qmp;

namespace {
// Captions of the six pages in tab order. The code refers to pages by index: 0 calendar, 1 day, 2
// booking, 3 menu, 4 result list, 5 options.
const char *kPageCaptions[] = {"月曆", "日訂席狀況", "訂席資料", "選擇菜單", "查詢瀏覽", "作業選項"};

// Unpacks a colour stored with red in the low byte, green in the next and blue in the third. For
// example, 0x336699 gives red 0x99, green 0x66 and blue 0x33; higher bits are ignored.
QColor bgrColor(qint64 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Sets both the Base role, which line edits paint, and the Window role, and turns on auto-fill so
// the widget actually draws its background.
void setBackColor(QWidget *w, qint64 bgr)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, bgrColor(bgr));
    p.setColor(QPalette::Window, bgrColor(bgr));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}
}

// Builds every control before anything else, so InitForm and the handlers can find them by name;
// the calendar pages object and the two callbacks are wired afterwards.
fmQMP460::fmQMP460(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmQMP460"));
    setWindowTitle(QStringLiteral("訂席登錄作業"));
    buildUi();
    resize(1180, 800);
    // The calendar and day pages; a booking shown there opens on the booking page.
    m_calPages = new uiCalendarPages(this);
    // Shows the booking with this code by reloading the list with just that booking, displaying
    // row 1 and opening the booking page. In the amount-hidden mode (WEDDING site, NoShowAmt Y,
    // not an amount group) nothing opens.
    m_calPages->openBooking = [this](const QString &code) {
        if (m_params.custApp == u"WEDDING" && m_params.noShowAmt == u"Y" && !amountGroup())
            return;
        // The booking page must be enabled before switching to it; m_listOpen keeps onTabChanging
        // from disabling it again during the switches below.
        m_tabPage->setTabEnabled(2, true);
        m_listOpen = true;
        // m_skipSwitch makes the next page change skip its page-specific work; onTabChanging
        // clears it when it is used, and it is cleared again below in case no change happened.
        m_skipSwitch = true;
        // No hiddenRows pointer is passed, so the QMPUpdate window does not filter this list.
        if (ShowResultList(QStringLiteral(" Where RsvCode = ? Order By RNo "), {code})) {
            m_fgRSVList->setRow(1);
            SetBrowseMode();
            // ShowResultList displays row 1 only in browse or init mode; calling DataDisp after
            // SetBrowseMode makes sure this booking is shown whatever the previous mode was.
            DataDisp(m_fgRSVList->textMatrix(1, 1));
            m_tabPage->setCurrentIndex(2);
        }
        m_skipSwitch = false;
        m_listOpen = false;
    };
    // The layouts are offered in the record pick list (frmCombo in record mode).
    pickLayout = [](const QStringList &codes, const QStringList &names) {
        // Each layout becomes one record of code and description; a missing name gives an empty
        // description.
        DlgRecordSet layouts;
        layouts.fields = {QStringLiteral("code"), QStringLiteral("dscp")};
        for (int i = 0; i < codes.size(); ++i)
            layouts.records << QVariantList{codes[i], names.value(i)};
        PickResult picked;
        // Returns the chosen row, which is also the index into codes, or -1 when pickList returns
        // false.
        return Dialogs().pickList(PickRequest::ComboRST(layouts), picked) ? picked.row : -1;
    };
}

// ---- layout ----------------------------------------------------------------

QPushButton *fmQMP460::button(const char *name, const QString &caption, QWidget *parent)
{
    // Auto-default is turned off so the button does not become a default button just by taking
    // focus.
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

FlexGrid *fmQMP460::grid(const char *name, QWidget *parent)
{
    auto *g = new FlexGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

// Created without a parent; it gets one when it is added to a layout or, for hidden fields,
// through setParent.
QLineEdit *fmQMP460::field(const char *name)
{
    auto *e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Stacks header, page tabs, command bar and status bar top to bottom; the tab widget gets stretch
// 1 so it takes the spare height.
void fmQMP460::buildUi()
{
    auto *central = new QWidget;
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    v->addWidget(buildHeader());

    m_tabPage = new QTabWidget;
    m_tabPage->setObjectName(QStringLiteral("tabPage"));
    m_tabPage->addTab(buildCalendarPage(), QString::fromUtf8(kPageCaptions[0]));
    m_tabPage->addTab(buildDayPage(), QString::fromUtf8(kPageCaptions[1]));
    m_tabPage->addTab(buildBookingPage(), QString::fromUtf8(kPageCaptions[2]));
    m_tabPage->addTab(buildMenuPage(), QString::fromUtf8(kPageCaptions[3]));
    m_tabPage->addTab(buildListPage(), QString::fromUtf8(kPageCaptions[4]));
    m_tabPage->addTab(buildOptionsPage(), QString::fromUtf8(kPageCaptions[5]));
    // Connected only after all pages are added, so the currentChanged emitted when the first tab
    // is added does not reach onTabChanging.
    connect(m_tabPage, &QTabWidget::currentChanged, this, &fmQMP460::onTabChanging);
    v->addWidget(m_tabPage, 1);
    v->addWidget(buildCommandBar());
    setCentralWidget(central);
    // The standard status bar is removed; a custom frame is added inside the central layout
    // instead.
    setStatusBar(nullptr);
    auto *sbar = buildStatusBar();
    v->addWidget(sbar);
}

QWidget *fmQMP460::buildHeader()
{
    auto *head = new QFrame;
    head->setObjectName(QStringLiteral("elaHead"));
    head->setFrameShape(QFrame::StyledPanel);
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(8, 2, 8, 2);
    const char *names[] = {"lblHead_0", "lblHead_1", "lblHead_2"};
    // The third label shows today's date in the display format used throughout the form.
    const QString texts[] = {QStringLiteral("QMP460"), QStringLiteral("訂席登錄作業"), DBDateDisp(QDate::currentDate())};
    for (int i = 0; i < 3; ++i) {
        auto *l = new QLabel(texts[i]);
        l->setObjectName(QString::fromLatin1(names[i]));
        QFont f = l->font();
        f.setPointSize(i == 1 ? 16 : 11);
        f.setBold(i == 1);
        l->setFont(f);
        // The middle label stretches and is centred, while the outer two keep their natural size.
        h->addWidget(l, i == 1 ? 1 : 0, i == 1 ? Qt::AlignCenter : Qt::AlignVCenter);
    }
    // The program label's tooltip reports the executable's modification time, but only when that
    // file can be found.
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    if (exe.exists())
        head->findChild<QLabel *>(QStringLiteral("lblHead_0"))
            ->setToolTip(QStringLiteral("檔案日期:") + exe.lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    head->findChild<QLabel *>(QStringLiteral("lblHead_1"))->setToolTip(QStringLiteral("V1.0.0"));
    return head;
}

QWidget *fmQMP460::buildCalendarPage()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    auto *nav = new QHBoxLayout;
    nav->addWidget(button("cmdLeft", QStringLiteral("◀")));
    nav->addWidget(button("cmdRight", QStringLiteral("▶")));
    nav->addStretch();
    nav->addWidget(button("cmdLunarQuery", QStringLiteral("查詢農曆")));
    nav->addWidget(button("cmdPrintSchedule", QStringLiteral("訂席時程查詢")));
    g->addLayout(nav, 0, 0, 1, 2);
    auto *cal = grid("fgCal");
    g->addWidget(cal, 1, 0, 2, 1);
    // The lunar dates of the days are drawn into boxes over the calendar cells.
    for (int i = 0; i <= 31; ++i) {
        // Parented to fgCal, so the boxes draw over the grid cells and move with it; 32 boxes with
        // suffixes 0 to 31 are made, all read-only and starting hidden.
        auto *box = new QLineEdit(cal);
        box->setObjectName(QStringLiteral("txtCDate_%1").arg(i));
        box->setReadOnly(true);
        box->setFrame(false);
        box->hide();
    }
    auto *side = new QVBoxLayout;
    side->addWidget(grid("fgDateTip"), 1);
    side->addWidget(grid("fgNote"), 1);
    side->addWidget(grid("fgTblList"), 2);
    g->addLayout(side, 1, 1, 2, 1);
    // The calendar column takes three quarters of the width and the side grids one quarter.
    g->setColumnStretch(0, 3);
    g->setColumnStretch(1, 1);
    return page;
}

QWidget *fmQMP460::buildDayPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageDay"));
    auto *v = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    auto *lbl = new QLabel(QStringLiteral("訂席日期:"));
    top->addWidget(lbl);
    // The processing date of the day page; onTabChanging passes its text to DispTblBook when page
    // 1 is opened.
    auto *proc = field("textProcDate");
    proc->setMaximumWidth(120);
    top->addWidget(proc);
    const std::pair<const char *, const char *> buttons[] = {
        {"cmdBrowseBook", "桌況查詢"}, {"cmdBrowseBook2", "期間查詢"}, {"cmdTableNote", "當日備註"}, {"cmdPrintKeep", "保留明細表"},
        {"cmdCopyBook", "複製訂席資料"}, {"cmdCopyBook3", "複製多日"}, {"cmdChgDate", "換日-同時段"}, {"cmdChgTable", "換廳房"}};
    for (const auto &[name, caption] : buttons)
        top->addWidget(button(name, QString::fromUtf8(caption)));
    top->addStretch();
    v->addLayout(top);
    auto *fgList = grid("fgList");
    // The filter lets eventFilter spread the time-slot columns whenever this grid is resized.
    fgList->installEventFilter(this);
    v->addWidget(fgList, 3);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(grid("fgHoldList"), 2);
    bottom->addWidget(grid("fgList2"), 1);
    v->addLayout(bottom, 1);
    return page;
}

QWidget *fmQMP460::fieldSection(int section)
{
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    // The main section places three label-editor pairs per row and the tab sections two. Slot s
    // sits at row s / pairs, label column (s % pairs) * 2 and editor column one to the right; with
    // two pairs, slot 4 sits at row 2, columns 0 and 1.
    const int pairsPerRow = section == int(FieldSection::Main) ? 3 : 2;
    int slot = 0;
    QLineEdit *previous = nullptr;
    // Fields follow the order of BookingFieldDefs, and only those of the requested section are
    // placed.
    for (const FieldDef &d : BookingFieldDefs()) {
        if (int(d.section) != section)
            continue;
        QLineEdit *e = field(d.name);
        e->setFocusPolicy(d.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        // Hidden fields are still created and parented so they can be found by name and filled by
        // DataDisp, but they take no layout slot.
        if (d.hidden) {
            e->setParent(w);
            e->hide();
            continue;
        }
        // A field without a caption sits beside the previous one (end time, second e-mail, ...).
        if (!*d.label && previous) {
            // Finds the editor box of the last placed slot and adds the field to it. If no such
            // box is found, the field falls through and gets its own slot with an empty label.
            auto *cell = g->itemAtPosition((slot - 1) / pairsPerRow, ((slot - 1) % pairsPerRow) * 2 + 1);
            if (cell && cell->layout()) {
                cell->layout()->addWidget(e);
                continue;
            }
        }
        auto *lbl = new QLabel(QString::fromUtf8(d.label));
        // The label name is "lbl" plus the field name without its first three characters (txtAbc
        // gives lblAbc); InitForm changes captions through such names.
        lbl->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(d.name).mid(3));
        lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The buddy lets a mnemonic in the caption move focus to the editor.
        lbl->setBuddy(e);
        auto *box = new QHBoxLayout;
        box->setSpacing(3);
        box->addWidget(e);
        g->addWidget(lbl, slot / pairsPerRow, (slot % pairsPerRow) * 2);
        g->addLayout(box, slot / pairsPerRow, (slot % pairsPerRow) * 2 + 1);
        previous = e;
        ++slot;
    }
    // Only the editor columns stretch, so labels keep their natural width.
    for (int c = 0; c < pairsPerRow; ++c)
        g->setColumnStretch(c * 2 + 1, 1);
    // A stretching row below the last used one keeps the fields packed at the top. For example,
    // five slots at two pairs use rows 0 to 2, and row 3 stretches.
    g->setRowStretch(slot / pairsPerRow + 1, 1);
    return w;
}

QWidget *fmQMP460::buildBookingPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    // The main fields sit above both tab widgets. vsIndexTab2 gets its sections in the order below
    // (index 3 is Marketing), which InitForm relies on when it renames tabs and enables index 3.
    auto *main = fieldSection(int(FieldSection::Main));
    main->setObjectName(QStringLiteral("elaMain"));
    v->addWidget(main);
    auto *h = new QHBoxLayout;
    m_vsIndexTab2 = new QTabWidget;
    m_vsIndexTab2->setObjectName(QStringLiteral("vsIndexTab2"));
    const std::pair<FieldSection, const char *> tabs2[] = {{FieldSection::Customer, "客戶"}, {FieldSection::Banquet, "宴席"},
                                                          {FieldSection::Event, "餐會活動"}, {FieldSection::Marketing, "行銷"},
                                                          {FieldSection::Other, "其它"}, {FieldSection::Log, "作業記錄"}};
    for (const auto &[sec, caption] : tabs2)
        m_vsIndexTab2->addTab(fieldSection(int(sec)), QString::fromUtf8(caption));
    h->addWidget(m_vsIndexTab2, 1);

    // vsIndexTab1 index 0 holds fgRsvRent, 1 fgRsvTRItem and 2 fgDeptNote; DataDisp and InitForm
    // select among them by these indexes.
    m_vsIndexTab1 = new QTabWidget;
    m_vsIndexTab1->setObjectName(QStringLiteral("vsIndexTab1"));
    auto *rent = new QWidget;
    auto *rv = new QVBoxLayout(rent);
    auto *rb = new QHBoxLayout;
    const std::pair<const char *, const char *> rentButtons[] = {{"cmdSelectEqptSet", "設備範本"}, {"cmdSelectSuppSet", "酒水範本"},
                                                                 {"cmdSelectEqp", "選擇設備"}, {"cmdAddItem", "新增"}, {"cmdDeleteItem", "刪除"}};
    for (const auto &[name, caption] : rentButtons)
        rb->addWidget(button(name, QString::fromUtf8(caption)));
    rb->addStretch();
    rv->addLayout(rb);
    rv->addWidget(grid("fgRsvRent"), 1);
    m_vsIndexTab1->addTab(rent, QStringLiteral("酒水/設備"));

    auto *menu = new QWidget;
    auto *mv = new QVBoxLayout(menu);
    auto *mb = new QHBoxLayout;
    mb->addWidget(button("cmdPrintEO", QStringLiteral("列印確認單")));
    for (const char *name : {"chkL2R"}) {
        auto *c = new QCheckBox(QStringLiteral("由左至右"));
        c->setObjectName(QString::fromLatin1(name));
        mb->addWidget(c);
    }
    auto *lblPaper = new QLabel(QStringLiteral("發單次數"));
    mb->addWidget(lblPaper);
    // The print count box takes focus only by click, so tabbing skips it.
    auto *paper = field("txtPaperOut");
    paper->setFocusPolicy(Qt::ClickFocus);
    paper->setMaximumWidth(60);
    mb->addWidget(paper);
    mb->addStretch();
    mv->addLayout(mb);
    mv->addWidget(grid("fgRsvTRItem"), 1);
    m_vsIndexTab1->addTab(menu, QStringLiteral("菜單"));

    auto *notes = new QWidget;
    auto *nv = new QVBoxLayout(notes);
    auto *nb = new QHBoxLayout;
    const std::pair<const char *, const char *> noteButtons[] = {
        {"cmdAddDeptNote", "新增備註"}, {"cmdDeleteDeptNote", "刪除備註"}, {"cmdAutoDeptNote", "帶入範本"}};
    for (const auto &[name, caption] : noteButtons)
        nb->addWidget(button(name, QString::fromUtf8(caption)));
    nb->addStretch();
    nv->addLayout(nb);
    nv->addWidget(grid("fgDeptNote"), 1);
    m_vsIndexTab1->addTab(notes, QStringLiteral("部門備註"));
    h->addWidget(m_vsIndexTab1, 1);
    v->addLayout(h, 1);
    return page;
}

QWidget *fmQMP460::buildMenuPage()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    g->addWidget(new QLabel(QStringLiteral("訂席桌菜")), 0, 0);
    g->addWidget(grid("fgTRSET"), 1, 0);
    g->addWidget(new QLabel(QStringLiteral("菜色明細")), 0, 1);
    g->addWidget(grid("fgTRSetItem"), 1, 1);
    g->addWidget(new QLabel(QStringLiteral("本次訂席菜單")), 2, 0);
    g->addWidget(grid("fg1"), 3, 0);
    auto *edit = button("cmdEditMenu", QStringLiteral("菜色新增"));
    connect(edit, &QPushButton::clicked, this, [this] { fmQMP160::ShowForm(this); });
    g->addWidget(edit, 0, 1, Qt::AlignRight);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("客戶訂席記錄")));
    right->addWidget(grid("fgCustRec"), 1);
    auto *noteRow = new QHBoxLayout;
    auto *lbl = new QLabel(QStringLiteral("特殊事項"));
    noteRow->addWidget(lbl);
    auto *rmk = field("txtSpecRmk");
    rmk->setFocusPolicy(Qt::ClickFocus);
    noteRow->addWidget(rmk);
    right->addLayout(noteRow);
    g->addLayout(right, 3, 1);
    g->setRowStretch(1, 1);
    g->setRowStretch(3, 1);
    return page;
}

QWidget *fmQMP460::buildListPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    // Kept as a member because the list logic reaches it directly; column 1 of each data row holds
    // the booking code passed to DataDisp.
    m_fgRSVList = grid("fgRSVList");
    v->addWidget(m_fgRSVList, 1);
    auto *totals = new QHBoxLayout;
    // Adds a caption and its read-only, right-aligned total boxes to the totals row; a null label
    // name leaves the label unnamed.
    auto add = [&](const char *lblName, const QString &caption, std::initializer_list<const char *> boxes) {
        auto *l = new QLabel(caption);
        if (lblName) l->setObjectName(QString::fromLatin1(lblName));
        totals->addWidget(l);
        for (const char *b : boxes) {
            auto *e = field(b);
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
            e->setAlignment(Qt::AlignRight);
            e->setMaximumWidth(140);
            totals->addWidget(e);
        }
    };
    add("lblAmt", QStringLiteral("總金額"), {"textTAmt"});
    add("lblTRsvCount", QStringLiteral("總桌數(保證/預估)"), {"textTRsvCount", "textMaxCount"});
    add("lblRsvSeat", QStringLiteral("總人數(保證/預估)"), {"textRsvSeat", "textRsvSeatMax"});
    totals->addStretch();
    v->addLayout(totals);
    // Row changes display the row's booking, and the sort handlers re-show row 1 after sorting.
    connect(m_fgRSVList, &FlexGrid::rowColChanged, this, &fmQMP460::onListRowChange);
    connect(m_fgRSVList, &FlexGrid::doubleClicked, this, &fmQMP460::onListDblClick);
    connect(m_fgRSVList, &FlexGrid::afterSort, this, [this](int, int) { onListAfterSort(); });
    connect(m_fgRSVList, &FlexGrid::beforeSort, this, [this](int col, int &, bool &cancel) {
        // While print columns are chosen a header click marks the column instead of sorting.
        if (m_printFieldSelect) {
            cancel = true;
            SetPrintField(m_fgRSVList, col);
        }
    });
    return page;
}

QWidget *fmQMP460::buildOptionsPage()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    auto *colours = new QGroupBox(QStringLiteral("設定顏色"));
    auto *cg = new QGridLayout(colours);
    const char *boxes[] = {"textGoodDateColorA", "textGoodDateColorB", "textGoodDateColorC"};
    const char *labels[] = {"A吉日", "B吉日", "C吉日"};
    for (int i = 0; i < 3; ++i) {
        cg->addWidget(new QLabel(QString::fromUtf8(labels[i])), i, 0);
        auto *e = field(boxes[i]);
        e->setReadOnly(true);
        e->setToolTip(QStringLiteral("按兩下選擇顏色"));
        // Double-clicks on these read-only boxes reach eventFilter, which calls ColorBox_DblClick
        // with the box's index.
        e->installEventFilter(this);
        cg->addWidget(e, i, 1);
    }
    g->addWidget(colours, 0, 0);
    auto *print = new QGroupBox(QStringLiteral("列印選項"));
    auto *pv = new QVBoxLayout(print);
    const std::pair<const char *, const char *> checks[] = {
        {"ckPrint10", "出品單依廚房分頁"}, {"ckPrint4", "列印成本"}, {"ckCmdPrint10", "隱藏出品單按鈕"},
        {"ckCmdPrint10A", "隱藏出品單(A)按鈕"}, {"chkNotDispCost", "不顯示成本"}};
    for (const auto &[name, caption] : checks) {
        auto *c = new QCheckBox(QString::fromUtf8(caption));
        c->setObjectName(QString::fromLatin1(name));
        pv->addWidget(c);
    }
    g->addWidget(print, 1, 0);
    auto *flagRow = new QHBoxLayout;
    flagRow->addWidget(new QLabel(QStringLiteral("特殊標記")));
    flagRow->addWidget(field("txtSpecFlag"));
    g->addLayout(flagRow, 2, 0);
    // Read-only; InitForm fills it with the parameter note.
    m_txtNote = new QPlainTextEdit;
    m_txtNote->setObjectName(QStringLiteral("txtNote"));
    m_txtNote->setReadOnly(true);
    g->addWidget(m_txtNote, 0, 1, 4, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(3, 1);
    return page;
}

QWidget *fmQMP460::buildCommandBar()
{
    auto *bar = new QFrame(this); // in the window's tree at once, so its buttons can be found by name
    bar->setObjectName(QStringLiteral("elaCBar"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 2, 4, 2);
    // The & marks the letter after it as the button's keyboard mnemonic.
    const std::pair<const char *, const char *> left[] = {{"cmdQuery", "&Q查詢"}, {"cmdUpdate", "&U修正"}, {"cmdDelete", "&D刪除"},
                                                         {"cmdPrint", "&P列印"}, {"cmdBrowse", "&B瀏覽"}};
    for (const auto &[name, caption] : left)
        h->addWidget(button(name, QString::fromUtf8(caption)));
    h->addSpacing(16);
    const std::pair<const char *, const char *> nav[] = {{"cmdFirst", "|◀"}, {"cmdPrevious", "◀"}, {"cmdNext", "▶"}, {"cmdLast", "▶|"}};
    // Tooltips follow the order of nav, one per button.
    const char *tips[] = {"第一筆", "上一筆", "下一筆", "最後一筆"};
    int i = 0;
    for (const auto &[name, caption] : nav) {
        auto *b = button(name, QString::fromUtf8(caption));
        b->setToolTip(QString::fromUtf8(tips[i++]));
        b->setMaximumWidth(44);
        h->addWidget(b);
    }
    h->addStretch();
    h->addWidget(button("cmdExec", QStringLiteral("&Y確認")));
    h->addWidget(button("cmdCancel", QStringLiteral("&X取消")));
    connect(control<QPushButton>("cmdPrint"), &QPushButton::clicked, this, &fmQMP460::cmdPrint_Click);
    connect(control<QPushButton>("cmdQuery"), &QPushButton::clicked, this, &fmQMP460::cmdQuery_Click);
    connect(control<QPushButton>("cmdExec"), &QPushButton::clicked, this, &fmQMP460::cmdExec_Click);

    connect(control<QPushButton>("cmdUpdate"), &QPushButton::clicked, this, &fmQMP460::cmdUpdate_Click);
    connect(control<QPushButton>("cmdBrowse"), &QPushButton::clicked, this, &fmQMP460::cmdBrowse_Click);
    connect(control<QPushButton>("cmdCancel"), &QPushButton::clicked, this, &fmQMP460::cmdCancel_Click);
    // The four navigation buttons share cmdNavigate and differ only in the command they pass.
    connect(control<QPushButton>("cmdFirst"), &QPushButton::clicked, this, [this] { cmdNavigate(NavCommand::First); });
    connect(control<QPushButton>("cmdPrevious"), &QPushButton::clicked, this, [this] { cmdNavigate(NavCommand::Previous); });
    connect(control<QPushButton>("cmdNext"), &QPushButton::clicked, this, [this] { cmdNavigate(NavCommand::Next); });
    connect(control<QPushButton>("cmdLast"), &QPushButton::clicked, this, [this] { cmdNavigate(NavCommand::Last); });
    return bar;
}

QWidget *fmQMP460::buildStatusBar()
{
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("elaSBar"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 2, 4, 2);
    auto *exit = button("cmdExit", QStringLiteral("&E 離開"));
    connect(exit, &QPushButton::clicked, this, &fmQMP460::cmdExit_Click);
    h->addWidget(exit);
    m_elaMsg = new QLabel;
    m_elaMsg->setObjectName(QStringLiteral("elaMsg"));
    m_elaMsg->setFrameShape(QFrame::Panel);
    m_elaMsg->setFrameShadow(QFrame::Sunken);
    m_elaMsg->setMinimumWidth(400);
    // The filter lets a mouse press on the message panel clear it.
    m_elaMsg->installEventFilter(this);
    h->addWidget(m_elaMsg, 1);
    m_lblMode = new QLabel;
    m_lblMode->setObjectName(QStringLiteral("lblMode"));
    m_lblMode->setFrameShape(QFrame::Panel);
    m_lblMode->setFrameShadow(QFrame::Sunken);
    m_lblMode->setMinimumWidth(180);
    h->addWidget(m_lblMode);
    // After InitForm this label shows the user ID, with the connection's file or host as its
    // tooltip.
    m_lblStatus = new QLabel;
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    m_lblStatus->setFrameShape(QFrame::Panel);
    m_lblStatus->setFrameShadow(QFrame::Sunken);
    m_lblStatus->setMinimumWidth(100);
    h->addWidget(m_lblStatus);
    return bar;
}

// ---- start-up ----------------------------------------------------------------

bool fmQMP460::amountGroup() const
{
    // The group ID is upper-cased before the check, so group matching here ignores case.
    return IsAmountGroup(gvGrpID.toUpper());
}

// Resets the list to the header row alone, using the column set that ResultListColumns gives for
// the current edition.
void fmQMP460::setupResultList()
{
    FlexGrid *g = m_fgRSVList;
    const auto cols = ResultListColumns(m_params.custApp);
    // Redraw stays off during setup and is turned back on at the end.
    g->setRedraw(false);
    g->setCols(int(cols.size()));
    g->setFixedRows(1);
    g->setRows(1);
    g->setFixedCols(0);
    for (int c = 0; c < int(cols.size()); ++c) {
        g->setTextMatrix(0, c, cols[size_t(c)].header);
        g->setColAlignment(c, cols[size_t(c)].align == ListColumn::Right ? FlexGrid::AlignRightCenter
                              : cols[size_t(c)].align == ListColumn::Center ? FlexGrid::AlignCenterCenter
                                                                             : FlexGrid::AlignLeftCenter);
        g->setFixedAlignment(c, FlexGrid::AlignCenterCenter);
        // Widths are in the grid's twip units, as the resize handler's pixelsToTwipsX conversion
        // shows. Columns 1, 5 and 10 get wider values after this default.
        g->setColWidth(c, 1200);
    }
    g->setColWidth(1, 1500);
    g->setColWidth(5, 2400);
    g->setColWidth(10, 2000);
    // Column 0 is hidden, and column 1 carries the booking code.
    g->setColHidden(0, true);
    // In the amount-hidden mode the amount columns are hidden as well.
    if (m_params.custApp == u"WEDDING" && m_params.noShowAmt == u"Y" && !amountGroup())
        for (int c : AmountHiddenColumns())
            g->setColHidden(c, true);
    g->setSelectionMode(FlexGrid::SelectByRow);
    // Header sorting is on; the beforeSort and afterSort handlers in buildListPage react to it.
    g->setHeaderSort(true);
    g->setEditable(false);
    g->setRedraw(true);
}

// The colours come from m_params, so this runs after ReadFormParams and again after each colour
// change.
void fmQMP460::applyGoodDateColors()
{
    const char *boxes[] = {"textGoodDateColorA", "textGoodDateColorB", "textGoodDateColorC"};
    for (int i = 0; i < 3; ++i)
        setBackColor(control(QString::fromLatin1(boxes[i])), m_params.goodDateColor[size_t(i)]);
}

// Runs the start-up steps inside Guard. The lambda returns false, and the form should not be used,
// when no halls exist or BuildGrids fails.
bool fmQMP460::InitForm()
{
    return Guard(QStringLiteral("InitForm"), Reporter::Msg, [&] {
        // 1. Only administrators may type the cancellation date and reason.
        if (gvGrpID.toUpper() == u"ADMIN") {
            control("txtCancelDate")->setFocusPolicy(Qt::StrongFocus);
            control("txtCancelRmk")->setFocusPolicy(Qt::StrongFocus);
        }
        // 2. Old databases gain the booking columns added over the years.
        UpgradeRsvBookA();
        // 4. Parameters (the second schema step reads QMPUpdate and TAmt_Service first).
        m_params = ReadFormParams();
        UpgradeRsvBookB();
        // 5. The parameter note.
        m_txtNote->setPlainText(ParamNote());
        // 6. Captions of the editions.
        if (m_params.custApp != u"WEDDING")
            control<QLabel>("lblDocCode")->setText(QStringLiteral("訂金單編號"));
        if (m_params.custApp == u"ZUDAVERI") {
            const char *caps[] = {"客戶", "宴席", "餐會活動", "活動日", "其它", "作業記錄"};
            // Renames all six section tabs in the order buildBookingPage created them.
            for (int i = 0; i < 6; ++i)
                m_vsIndexTab2->setTabText(i, QString::fromUtf8(caps[i]));
            control<QLabel>("lblTestingDate")->setText(QStringLiteral("活動日"));
            control<QLabel>("lblMan")->setText(QStringLiteral("第1聯絡人/新郎"));
            control<QLabel>("lblWoman")->setText(QStringLiteral("第2聯絡人/新娘"));
        }
        if (m_params.custApp == u"ORCHID")
            control<QLabel>("lblPRJName")->setText(QStringLiteral("負責單位"));
        // 8. Total boxes.
        const char *amountBoxes[] = {"textTAmt", "textRsvSeatMax", "textTRsvCount", "textMaxCount", "textRsvSeat", "lblAmt"};
        // All total boxes and the amount label are shown first, then hidden again in the
        // amount-hidden mode. With POWERAMT "QMP", only the amount box and its label are then
        // limited to amount groups.
        for (const char *b : amountBoxes)
            control(QString::fromLatin1(b))->setVisible(true);
        if (m_params.custApp == u"WEDDING" && m_params.noShowAmt == u"Y" && !amountGroup())
            for (const char *b : amountBoxes)
                control(QString::fromLatin1(b))->setVisible(false);
        if (m_params.powerAmt == u"QMP") {
            control("lblAmt")->setVisible(amountGroup());
            control("textTAmt")->setVisible(amountGroup());
        }
        // 9. Status bar.
        m_lblStatus->setText(gvUserID);
        // The connection string is parsed only for the tooltip, which shows a file-based source's
        // file and otherwise the host.
        const ConnInfo source = ParseConnStr(gvCnn.connectionString());
        m_lblStatus->setToolTip(source.file.isEmpty() ? source.host : source.file);
        m_lblMode->clear();
        DispMsg(QStringLiteral("V.1.0.0"));
        // 10. Print options of this user.
        const QString qmp = QStringLiteral("QMP");
        // Reads a Y/N setting of the QMP area, ticks the named check box and returns the state. A
        // missing setting counts as N unless another default is given, as for ckCmdPrint10A.
        auto check = [&](const char *name, const QString &section, const QString &def = QStringLiteral("N")) {
            const bool on = GetSetting(qmp, section, QString::fromLatin1(name), def) == u"Y";
            control<QCheckBox>(QString::fromLatin1(name))->setChecked(on);
            return on;
        };
        check("chkL2R", QStringLiteral("QMP410"));
        check("ckPrint10", QStringLiteral("QMP410"));
        check("ckPrint4", QStringLiteral("QMP460"));
        check("ckCmdPrint10", QStringLiteral("QMP460"));
        check("ckCmdPrint10A", QStringLiteral("QMP460"), QStringLiteral("Y"));
        // The cost check box uses the executable's name as its section, unlike the others.
        check("chkNotDispCost", gvExeName);
        // 11. Colour boxes of the day classes.
        applyGoodDateColors();
        // 12. Page 0, today as processing date.
        control<QLineEdit>("textProcDate")->setText(DBDateDisp(QDate::currentDate()));
        // Signals are blocked so onTabChanging does not run, and m_currentPage is set by hand to
        // match.
        m_tabPage->blockSignals(true);
        m_tabPage->setCurrentIndex(0);
        m_tabPage->blockSignals(false);
        m_currentPage = 0;
        m_calPages->DoCalendar(QDate::currentDate());
        // 13. The result list.
        setupResultList();
        // 14. The child-record grids, with their headings.
        const QString itemHead = QStringLiteral("項.|菜式名稱|菜式說明|菜式外語|菜式別|送廚別|項目代號|影像檔名|備註說明|成  本");
        const std::pair<const char *, QString> heads[] = {
            {"fgDeptNote", QStringLiteral("RNO|前置|日期|部門|部門名稱|事  項|備註|登錄者|建檔日期|修改日期")},
            {"fgTRSET", QStringLiteral("價 別|訂席桌菜|說  明|價格|備註說明")},
            {"fgTRSetItem", itemHead}, {"fgRsvTRItem", itemHead}, {"fg1", itemHead},
            {"fgCustRec", QStringLiteral("訂席日期|時段|宴客主題|聯絡人|桌金|聯絡電話|行動|訂席編號")},
            {"fgRsvRent", QStringLiteral("記錄序號|訂席代號|編號|名稱|單位|數量|單價|金額|起始時間|歸還時間|備註說明|消費日期|建檔日期|修改日期")}};
        // Each child grid gets its heading format and is cut back to its heading row.
        for (const auto &[name, head] : heads) {
            FlexGrid *g = control<FlexGrid>(QString::fromLatin1(name));
            g->setFormatString(head);
            g->setRows(1);
        }
        // 15.
        SetInitMode();
        // 16. Cost controls: the check box that hides costs is for the cost groups only; their
        // stock database must open when one is named.
        const QString grp = gvGrpID.toUpper();
        const bool costGroup = grp == u"ADMIN" || grp == u"ACC" || grp == u"ADMINK" || grp == u"MGR";
        auto *noCost = control<QCheckBox>("chkNotDispCost");
        noCost->setVisible(false);
        // The probe connection only tests that the stock database opens. On failure the check box
        // stays hidden and the log gets the masked connection string.
        if (costGroup && !m_params.cntWNLStr.isEmpty()) {
            DbConn wnl(QStringLiteral("wnl_probe"));
            if (ConnectADO(m_params.cntWNLStr, wnl))
                noCost->setVisible(true);
            else
                WriteLog(MaskConnStr(m_params.cntWNLStr) + QStringLiteral(":") + LocalMsg(QStringLiteral("Connect_WNL_Fail")));
        }
        // 17. Template folder.
        m_docPath = m_params.docPath.isEmpty() ? gvProgDir + QStringLiteral("/../DAT") : m_params.docPath;
        if (!QFileInfo(m_docPath).isDir())
            Dialogs().messageBox(DialogService::Icon::None, QStringLiteral("訊息視窗"),
                                 m_docPath + QStringLiteral("\n範本檔路徑錯誤:\n請檢查參數(DocPath)"));
        DispMsg(QStringLiteral("範本檔路徑: ") + m_docPath);
        // 18. The day-tip grid's first column is hidden; the backup folder of saved bookings.
        control<FlexGrid>("fgDateTip")->setColHidden(0, true);
        m_backPath = GetBackPath();
        // 19. Halls must exist.
        if (gvCnn.scalar(QStringLiteral("SELECT count(*) FROM TblInfo")).toInt() == 0) {
            Dialogs().messageBox(DialogService::Icon::Information, AppTitle(), QStringLiteral("沒有建立廳別資料"));
            return false;
        }
        if (!m_calPages->BuildGrids()) {
            Dialogs().messageBox(DialogService::Icon::Information, AppTitle(), QStringLiteral("沒有建立廳別資料"));
            return false;
        }
        // 20. The marketing page of the booking tabs.
        m_vsIndexTab2->setTabEnabled(3, m_params.custApp == u"WEDDING" || m_params.custApp == u"ZUDAVERI");
        m_vsIndexTab2->setCurrentIndex(0);
        // 21. Options page for the framework's own group and user; the booking page waits for a booking.
        m_tabPage->setTabEnabled(5, gvUserID.toUpper() == u"ROVO" || gvGrpID == u"QXVEN");
        m_tabPage->setTabEnabled(2, false);
        // 22. Moving and copying need the add right.
        const bool add = gvAFlag == u"Y";
        for (const char *b : {"cmdChgDate", "cmdCopyBook", "cmdCopyBook3"})
            showButton(b, add);
        if (!add)
            showButton("cmdChgTable", false);
        if (m_params.custApp == u"VX" && !IsAdminGroup(gvGrpID) && gvGrpID != u"QXVEN")
            for (const char *b : {"cmdChgTable", "cmdChgDate", "cmdCopyBook", "cmdCopyBook3"})
                showButton(b, false);
        // 23. Amount-hidden sites also hide the commands that show a booking.
        if (m_params.custApp == u"WEDDING" && m_params.noShowAmt == u"Y" && !amountGroup())
            for (const char *b : {"cmdBrowse", "cmdUpdate", "cmdDelete"})
                showButton(b, false);
        // 24.
        if (m_params.custApp == u"LINDEN")
            m_vsIndexTab1->setCurrentIndex(2);
        return true;
    });
}

// A name without a control is ignored.
void fmQMP460::showButton(const char *name, bool visible)
{
    if (QWidget *w = control(QString::fromLatin1(name)))
        w->setVisible(visible);
}

// ---- modes ---------------------------------------------------------------------

void fmQMP460::setMode(FormMode mode)
{
    // The mode is stored before setButtons reads it, and the label shows the localized mode name.
    m_mode = mode;
    m_lblMode->setText(LocalMsg(ModeName(mode)));
    setButtons();
}

void fmQMP460::setButtons()
{
    // ControlsFor maps the mode to flags. The query button, the browse commands, the navigation
    // buttons and confirm/cancel each follow one flag.
    const ModeControls c = ControlsFor(m_mode);
    auto en = [&](const char *name, bool on) {
        if (QWidget *w = control(QString::fromLatin1(name)))
            w->setEnabled(on);
    };
    en("cmdQuery", c.query);
    for (const char *b : {"cmdUpdate", "cmdDelete", "cmdPrint", "cmdBrowse"})
        en(b, c.browseCommands);
    for (const char *b : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"})
        en(b, c.navigation);
    en("cmdExec", c.execCancel);
    en("cmdCancel", c.execCancel);
}

void fmQMP460::SetInitMode()
{
    m_elaMsg->clear();
    // show() is called here, so the first call from InitForm makes the window visible.
    show();
    QWidget *booking = m_tabPage->widget(2);
    ClearTextBoxes(booking);
    LockControls(booking);
    setMode(FormMode::Init);
    control<QLineEdit>("txtWedTel")->clear();
    control<QLineEdit>("txtWedTel1")->clear();
    control("cmdDeleteDeptNote")->setEnabled(false);
    control("cmdDeleteItem")->setEnabled(false);
    EnableEdit(false);
    control("chkNotDispCost")->setEnabled(true);
}

// setMode must come before EnableEdit, because EnableEdit resets the child grids and fills the
// default dates only when m_mode is already AddNew.
void fmQMP460::SetAddNewMode()
{
    m_elaMsg->clear();
    QWidget *booking = m_tabPage->widget(2);
    ClearTextBoxes(booking);
    UnlockControls(booking);
    setMode(FormMode::AddNew);
    EnableEdit(true);
}

// The fields keep the shown booking; EnableEdit then looks up its backup file because m_mode is
// already Update.
void fmQMP460::SetUpdateMode()
{
    m_elaMsg->clear();
    UnlockControls(m_tabPage->widget(2));
    setMode(FormMode::Update);
    EnableEdit(true);
}

// Unless this runs during the day-page switch (m_tabInitiated set), browsing moves to the result
// list page.
void fmQMP460::SetBrowseMode()
{
    m_elaMsg->clear();
    LockControls(m_tabPage->widget(2));
    setMode(FormMode::Browse);
    EnableEdit(false);
    if (!m_tabInitiated)
        m_tabPage->setCurrentIndex(4);
}

// Print setup disables the two delete buttons and focuses the confirm button, which prints in this
// mode.
void fmQMP460::SetPrintCfgMode()
{
    m_elaMsg->clear();
    setMode(FormMode::PrintCfg);
    for (const char *b : {"cmdDeleteDeptNote", "cmdDeleteItem"})
        control(QString::fromLatin1(b))->setEnabled(false);
    EnableEdit(false);
    control("cmdExec")->setFocus();
}

// Switches the booking's edit commands and the menu page on or off; switching on also resets
// per-mode state as below.
void fmQMP460::EnableEdit(bool on)
{
    const char *editButtons[] = {"cmdSelectEqptSet", "cmdSelectSuppSet", "cmdAddItem", "cmdDeleteItem", "cmdSelectEqp",
                                 "cmdAddDeptNote", "cmdDeleteDeptNote", "cmdAutoDeptNote"};
    if (on) {
        m_elaMsg->clear();
        // The backup file name is cleared at every start of editing and set again only for an
        // update.
        m_backupFile.clear();
        // Outside a day-page switch, editing moves to the booking page, enabling it first.
        if (!m_tabInitiated) {
            m_tabPage->setTabEnabled(2, true);
            m_tabPage->setCurrentIndex(2);
        }
        for (const char *b : editButtons)
            control(QString::fromLatin1(b))->setEnabled(true);
        control<FlexGrid>("fgDeptNote")->setEditable(true);
        // The menu page is enabled only while editing; onTabChanging uses its enabled state to
        // tell editing from viewing.
        m_tabPage->setTabEnabled(3, true);
        if (m_mode == FormMode::AddNew) {
            // A new booking starts with these child grids cut to their fixed rows, and to at least
            // one row.
            for (const char *g : {"fg1", "fgRsvTRItem", "fgRsvRent", "fgDeptNote"}) {
                FlexGrid *grid = control<FlexGrid>(QString::fromLatin1(g));
                grid->setRows(qMax(1, grid->fixedRows()));
            }
            const QString today = DBDateDisp(QDate::currentDate());
            control<QLineEdit>("txtTakeDate")->setText(today);
            control<QLineEdit>("txtDocDate")->setText(today);
            control<QLineEdit>("txtRsvType")->setText(m_params.defRsvType);
            showButton("cmdPrintEO", false);
        } else if (m_mode == FormMode::Update) {
            // The backup file of the shown booking (booking date, code, backup folder).
            if (!GetBakFileName(DBDateSave(control<QLineEdit>("txtBookDate")->text()), control<QLineEdit>("txtRsvCode")->text(),
                                m_backPath, m_backupFile))
                m_backupFile.clear();
        }
    } else {
        // Leaving edit enables the list again and brings back the confirmation print button that
        // new bookings hide.
        m_fgRSVList->setEnabled(true);
        showButton("cmdPrintEO", true);
        if (m_mode == FormMode::Init) {
            FlexGrid *rent = control<FlexGrid>("fgRsvRent");
            rent->setRows(qMax(1, rent->fixedRows()));
        }
        m_tabPage->setTabEnabled(3, false);
        for (const char *b : editButtons)
            control(QString::fromLatin1(b))->setEnabled(false);
        control<FlexGrid>("fgDeptNote")->setEditable(false);
    }
}

// ---- messages --------------------------------------------------------------------

QString fmQMP460::message() const { return m_elaMsg->text(); }

// With beeps above zero the text goes through DispElaMsg with that beep count; otherwise it is
// only set on the panel.
void fmQMP460::DispMsg(const QString &text, int beeps)
{
    if (beeps > 0)
        DispElaMsg(m_elaMsg, text, beeps);
    else
        m_elaMsg->setText(text);
}

// ---- the booking -------------------------------------------------------------------

bool fmQMP460::DataDisp(const QString &code)
{
    // Returns false when no RSVBOOK row has the code, and the fields then keep their earlier
    // contents.
    return Guard(QStringLiteral("fmQMP460_DataDisp"), Reporter::Msg, [&] {
        m_elaMsg->clear();
        Dialogs().setBusy(true);
        // The local destructor turns the busy state off on every exit from the lambda, including
        // the early return.
        struct Done { ~Done() { Dialogs().setBusy(false); } } done;
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT * FROM RSVBOOK WHERE RsvCode = ?"), {code});
        if (!q.next())
            return false;
        const QSqlRecord rec = q.record();
        // Each field definition with a column name is copied from the row. A definition without a
        // column, a missing control or a missing column is skipped.
        for (const FieldDef &d : BookingFieldDefs()) {
            if (!*d.column)
                continue;
            auto *e = control<QLineEdit>(QString::fromLatin1(d.name));
            const int i = rec.indexOf(QString::fromLatin1(d.column));
            if (!e || i < 0)
                continue;
            const QVariant v = q.value(i);
            switch (d.show) {
            case FieldShow::Date: e->setText(DBDateDisp(v)); break;
            // Numbers show up to 15 significant digits without trailing zeros, so 1500.0 shows as
            // 1500 and 0.25 as 0.25.
            case FieldShow::Number: e->setText(QString::number(Val(v), 'g', 15)); break;
            // Same format, except that zero leaves the box empty.
            case FieldShow::NumberBlankZero: e->setText(Val(v) == 0 ? QString() : QString::number(Val(v), 'g', 15)); break;
            // Other values show as text: a date-time uses the full timestamp format, and null
            // gives an empty box.
            default: e->setText(v.isNull() ? QString() : (v.typeId() == QMetaType::QDateTime
                                                            ? v.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                                                            : v.toString()));
            }
        }
        const QDateTime take = DateValue(q.value(QStringLiteral("TakeDate")));
        // The keep date is TakeDate plus KeepDay days, so a KeepDay of 7 gives the day one week
        // after the take date. An invalid TakeDate leaves the box empty.
        control<QLineEdit>("txtKeep")->setText(take.isValid() ? DBDateDisp(take.date().addDays(int(Val(q.value(QStringLiteral("KeepDay"))))))
                                                              : QString());
        const QString status = q.value(QStringLiteral("RsvType")).toString();
        // The query is released before the grid loads below run their own queries.
        q = QSqlQuery();
        // Sites that hide amounts also hide the contact data of booked bookings.
        if (m_params.custApp == u"WEDDING" && m_params.noShowAmt == u"Y" && !amountGroup() && status.contains(QStringLiteral("已"))) {
            for (const char *f : {"txtContact", "txtTel", "txtMobil", "txtAmt", "txtMan", "txtWoman", "txtWedTel", "txtWedTel1", "txtFax", "txtEMail"})
                control<QLineEdit>(QString::fromLatin1(f))->clear();
            // These bookings cannot be updated either.
            control("cmdUpdate")->setEnabled(false);
        }
        // Equipment and dishes of the booking.
        LoadFG(control<FlexGrid>("fgRsvRent"),
               QStringLiteral("Select RNo , RsvCode ,  EqptNo ,  EqptName , RentUnit , RentQty , RentPrice ,  RentAmt , RentTimeB , RentTimeE , "
                              "Remark ,  BookDate ,FileDate , UpdDate  From RSVRENT WHERE RsvCode = ? Order by Rno "),
               false, {code});
        control<FlexGrid>("fgRsvRent")->autoSize();
        // The two empty columns fill the image-file and cost places of the ten-column item
        // heading.
        const QString items = QStringLiteral("SELECT ItemNo, ItemName,DscpName , ForeignName ,ItemType ,  KPType, ItemCode, '' as ImgFile, Remark , '' "
                                             " FROM RSVTRITEM WHERE RsvCode = ? ORDER BY ItemNo");
        // The same dish items fill the menu page's fg1 and the booking page's menu tab.
        LoadFG(control<FlexGrid>("fg1"), items, false, {code});
        LoadFG(control<FlexGrid>("fgRsvTRItem"), items, false, {code});
        // Other halls of the same booking group.
        QString other, previousHall;
        // Group members share the first 11 characters of the booking code; cancelled ones and this
        // booking itself are left out.
        QSqlQuery g = gvCnn.query(QStringLiteral("Select tblName,bookdate  from rsvbook  Where rsvcode like ?   And rsvcode <> ?"
                                                 "   And NOT( RSVTYPE LIKE '%取消%'  ) "),
                                  {code.left(11) + QStringLiteral("%"), code});
        while (g.next()) {
            const QString hall = g.value(0).toString();
            // A hall repeated from the previous row is listed by that row's date instead. For
            // example, rows A, A, B give "A,MM/dd,B", with the second row's day.
            other += QLatin1Char(',') + (hall == previousHall ? DateValue(g.value(1)).toString(QStringLiteral("MM/dd")) : hall);
            previousHall = hall;
        }
        control<QLineEdit>("txtOtherTbl")->setText(other.mid(1));
        // With other halls the equipment tab opens, otherwise the menu tab.
        m_vsIndexTab1->setCurrentIndex(other.isEmpty() ? 1 : 0);
        // Delete is offered only while browsing; in every other mode DataDisp disables it.
        control("cmdDelete")->setEnabled(m_mode == FormMode::Browse);
        return true;
    });
}

// ---- the result list -----------------------------------------------------------------

bool fmQMP460::ShowResultList(const QString &condition, const QVariantList &params, int *hiddenRows)
{
    // Loads the query into the list, then filters, completes and colours each row. Returns true
    // only when at least one data row remains.
    return Guard(QStringLiteral("fmQMP460_ShowResultList"), Reporter::Msg, [&] {
        FlexGrid *g = m_fgRSVList;
        const int cols = g->cols();
        const bool any = LoadFG(g, ResultListSelect() + condition, false, params);
        g->setCols(cols); // the loader adds an empty last column; the list keeps its 60
        if (!any) {
            // Totals are recomputed even for an empty result, so the boxes match the list.
            CalcTotalAmt();
            return false;
        }
        // Descriptions and colours are read once for all rows.
        QHash<QString, QString> timeDscp, statusRemark;
        QSqlQuery t = gvCnn.query(QStringLiteral("Select Code, Dscp From xxCode Where CodeType = 'TIMECODE'"));
        while (t.next())
            timeDscp.insert(t.value(0).toString(), t.value(1).toString());
        t = gvCnn.query(QStringLiteral("Select Dscp, Remark From xxCode Where CodeType = 'RsvType'"));
        while (t.next())
            statusRemark.insert(t.value(0).toString(), t.value(1).toString());
        g->setRedraw(false);
        const QDate today = QDate::currentDate();
        // From the last row up, so that removing a row leaves the rows still to visit in place.
        for (int r = g->rows() - 1; r >= 1; --r) {
            // Each row is copied as text. Column 1 is the booking code, column 2 the booking date
            // (converted to save form for DateValue) and column 30 the status.
            QStringList row;
            for (int c = 0; c < cols; ++c)
                row << g->textMatrix(r, c);
            // Booked bookings older than the QMPUpdate window are not shown to ordinary groups.
            if (hiddenRows && HiddenByUpdateWindow(gvGrpID.toUpper(), m_params.qmpUpdate, row[30],
                                                   DateValue(DBDateSave(row[2])).date(), today)) {
                g->removeItem(r);
                ++*hiddenRows;
                continue;
            }
            // ComputeListRow fills the derived columns, using the time-slot descriptions; only the
            // six columns it may change are written back.
            ComputeListRow(row, timeDscp);
            for (int c : {2, 3, 6, 22, 26, 59})
                g->setTextMatrix(r, c, row[c]);
            // The status's remark decides the row colour, and a negative result leaves the row
            // uncoloured.
            const qint64 colour = StatusListColor(statusRemark.value(row[30]));
            if (colour >= 0)
                g->setCellBackColor(r, 0, r, cols - 1, quint32(colour));
        }
        g->setRedraw(true);
        CalcTotalAmt();
        // Resetting the last shown row makes onListRowChange below redisplay row 1 even if the
        // previous list had also shown row 1.
        m_lastShownRow = -1;
        // A list whose rows were all removed by the window filter counts as no result.
        if (g->rows() < 2)
            return false;
        g->setRow(1);
        onListRowChange();
        return true;
    });
}

// Returns false only when SetQuery fails (no condition chosen); a query that finds no rows still
// returns true.
bool fmQMP460::ExecQuery()
{
    return Guard(QStringLiteral("fmQMP460_ExecQuery"), Reporter::Msg, [&] {
        fmQMP460Qry w(this);
        // The query dialog's wedding panel is shown for two editions.
        w.SetWeddingPanelVisible(m_params.custApp == u"WEDDING" || m_params.custApp == u"ZUDAVERI");
        BookingCondition condition;
        int count = 0;
        if (!w.SetQuery(QStringLiteral("RSVBook"), condition, count))
            return false;
        const QString order = QStringLiteral(" Order By bookdate , timecode , rno ");
        // The full statement, with the condition in its display form, is written to the log.
        WriteLog(ResultListSelect() + condition.display() + order);
        int hidden = 0;
        // Passing hidden makes ShowResultList apply the QMPUpdate window and count the rows it
        // drops.
        const bool any = ShowResultList(condition.where + order, condition.values, &hidden);
        // The message appears only when rows were found but every one of them was hidden.
        if (!any && hidden > 0) {
            SureRequest sure;
            sure.title = QStringLiteral("訊息視窗");
            sure.msg = QStringLiteral("您查詢的訂席記錄皆不符合居可以查詢天數規定,故無法顯示出來");
            sure.pvReturn = QStringLiteral("N");
            Dialogs().sureShowMsg(sure);
        }
        // The list has already shown its row 1 in the fields.
        if (any) {
            m_fgRSVList->autoSize();
            SetBrowseMode();
        }
        return true;
    });
}

// The query button is disabled and the busy state on while the query runs. On failure the button
// is enabled and focused again; on success its state is left to any mode change the query made.
void fmQMP460::cmdQuery_Click()
{
    m_elaMsg->clear();
    Dialogs().setBusy(true);
    control("cmdQuery")->setEnabled(false);
    const bool ok = ExecQuery();
    Dialogs().setBusy(false);
    if (!ok) {
        control("cmdQuery")->setEnabled(true);
        control("cmdQuery")->setFocus();
    } else {
        show();
    }
}

// Builds a row list whose index 0 is an empty placeholder, so rows[r] matches grid row r, and
// passes it to SumListTotals with the service-charge flag.
void fmQMP460::CalcTotalAmt()
{
    std::vector<QStringList> rows;
    const FlexGrid *g = m_fgRSVList;
    rows.reserve(size_t(g->rows()));
    rows.emplace_back();
    for (int r = 1; r < g->rows(); ++r) {
        QStringList row;
        for (int c = 0; c < g->cols(); ++c)
            row << g->textMatrix(r, c);
        rows.push_back(row);
    }
    const ListTotals t = SumListTotals(rows, m_params.tamtService == u"Y");
    auto put = [&](const char *name, double v, bool money) {
        // Money uses English digit grouping without decimals, so 1234567.4 shows as 1,234,567;
        // other values show up to 15 significant digits.
        control<QLineEdit>(QString::fromLatin1(name))->setText(money ? QLocale(QLocale::English).toString(v, 'f', 0)
                                                                       : QString::number(v, 'g', 15));
    };
    put("textTRsvCount", t.tables, false);
    put("textMaxCount", t.maxTables, false);
    put("textRsvSeat", t.seats, false);
    put("textRsvSeatMax", t.maxSeats, false);
    // The amount gets grouping only when the amount format contains a comma.
    put("textTAmt", t.amount, gvAmtFmt.contains(QLatin1Char(',')));
}

void fmQMP460::onListRowChange()
{
    // No row is displayed while adding, updating or setting up printing, so a list click does not
    // overwrite fields being edited.
    if (m_mode != FormMode::Browse && m_mode != FormMode::Init)
        return;
    const int r = m_fgRSVList->row();
    // The header row, the no-row position and the row already shown are ignored.
    if (r < 1 || r == m_lastShownRow)
        return;
    DataDisp(m_fgRSVList->textMatrix(r, 1));
    m_lastShownRow = r;
    // Scrolls so that the row's code cell is visible.
    m_fgRSVList->showCell(r, 1);
}

// Opens the booking page with the double-clicked row's booking. An empty list, the amount-hidden
// mode or an invalid row does nothing.
void fmQMP460::onListDblClick()
{
    Guard(QStringLiteral("fmQMP460_fgRSVList_DblClick"), Reporter::Msg, [&] {
        const FlexGrid *g = m_fgRSVList;
        if (g->rows() <= 1)
            return true;
        if (m_params.custApp == u"WEDDING" && m_params.noShowAmt == u"Y" && !amountGroup())
            return true;
        const int r = g->row();
        if (r < 1 || r >= g->rows())
            return true;
        m_tabPage->setTabEnabled(2, true);
        m_listOpen = true;
        DataDisp(g->textMatrix(r, 1));
        m_tabPage->setCurrentIndex(2);
        m_listOpen = false;
        return true;
    });
}

// After a sort, row 1 is selected and displayed and recorded as shown, so the row change that
// follows does not load it again.
void fmQMP460::onListAfterSort()
{
    if (m_fgRSVList->rows() > 1) {
        m_lastShownRow = -1;
        m_fgRSVList->setRow(1);
        DataDisp(m_fgRSVList->textMatrix(1, 1));
        m_lastShownRow = 1;
    }
}

// ---- commands --------------------------------------------------------------------------

void fmQMP460::cmdNavigate(NavCommand cmd)
{
    // Navigate computes the target row from the command, the current row and the row count, or
    // returns a message ID instead, which is shown with two beeps.
    Guard(QStringLiteral("fmQMP460_cmdNavigate"), Reporter::Msg, [&] {
        FlexGrid *g = m_fgRSVList;
        if (g->rows() <= 1)
            return true;
        const NavResult r = Navigate(cmd, g->row(), g->rows());
        if (!r.msgID.isEmpty()) {
            DispMsg(LocalMsg(r.msgID), 2);
            return true;
        }
        g->setRow(r.row);
        onListRowChange();
        // Focus returns to the list only when the list is the current page.
        if (m_tabPage->currentIndex() == 4)
            g->setFocus();
        return true;
    });
}

void fmQMP460::cmdUpdate_Click()
{
    // An update starts only from browsing with a booking code shown.
    if (m_mode != FormMode::Browse || control<QLineEdit>("txtRsvCode")->text().isEmpty())
        return;
    SetUpdateMode();
    const QString group = gvGrpID;
    const QString status = control<QLineEdit>("txtRsvType")->text();
    // Confirmed parts of a booked wedding stay fixed for ordinary groups.
    const bool lockBooked = m_params.custApp == u"WEDDING" && status.contains(QStringLiteral("已訂")) && !IsAdminGroup(group);
    for (const char *f : {"txtBookDate", "txtTimeCode", "txtTimeB", "txtTimeE", "txtRsvType"})
        control(QString::fromLatin1(f))->setEnabled(!lockBooked);
    // The hall follows the same lock.
    control("txtTblName")->setEnabled(!lockBooked);
    // TimeLocked may also lock the start and end times, even when the booked lock did not apply.
    if (TimeLocked(m_params.timeLock, group)) {
        control("txtTimeB")->setEnabled(false);
        control("txtTimeE")->setEnabled(false);
    }
    // The booking name stays editable for the WEDDING edition, admin groups, SALES and QXVEN, and
    // for everyone when RsvNameHold is not Y.
    const bool salesFree = m_params.custApp == u"WEDDING" || IsAdminGroup(group) || group == u"SALES" || group == u"QXVEN";
    control("txtRsvName")->setEnabled(salesFree || m_params.rsvNameHold != u"Y");
    auto text = [&](const char *f) { return control<QLineEdit>(QString::fromLatin1(f))->text(); };
    // The values before editing are kept in m_old in this order: type, date, name and time code as
    // text, then down payment, table counts and amount as numbers.
    m_old = {text("txtRsvType"), text("txtRsvDate"), text("txtRsvName"), text("txtTimeCode"),
             Val(text("txtDownPay")), Val(text("txtRsvCount")), Val(text("txtRsvCountMax")), Val(text("txtAmt"))};
}

void fmQMP460::cmdBrowse_Click()
{
    // Switches between the booking page and the result list.
    if (m_tabPage->currentIndex() == 2) {
        m_tabPage->setCurrentIndex(4);
        m_fgRSVList->setFocus();
    } else {
        m_tabPage->setTabEnabled(2, true);
        m_listOpen = true;
        m_tabPage->setCurrentIndex(2);
        m_listOpen = false;
    }
}

void fmQMP460::cmdCancel_Click()
{
    // Cancel discards edits by displaying the list's booking again; with no list rows, an unsaved
    // new booking returns to the init mode.
    Guard(QStringLiteral("fmQMP460_cmdCancel_Click"), Reporter::Msg, [&] {
        const FlexGrid *g = m_fgRSVList;
        if (m_mode == FormMode::AddNew) {
            if (g->rows() > 1) {
                // qMax turns a header-row position into row 1, so the header is never read as a
                // booking.
                DataDisp(g->textMatrix(qMax(1, g->row()), 1));
                SetBrowseMode();
            } else {
                SetInitMode();
            }
        } else if (m_mode == FormMode::Update) {
            // An update with no current list row stays in update mode.
            if (g->rows() > 1 && g->row() >= 1) {
                DataDisp(g->textMatrix(g->row(), 1));
                SetBrowseMode();
            }
        } else if (m_mode == FormMode::PrintCfg) {
            m_printFieldSelect = false;
            SetBrowseMode();
        }
        return true;
    });
}

void fmQMP460::cmdExit_Click()
{
    // The closing property lets closeEvent accept the close made here without asking again.
    if (Dialogs().messageBox(DialogService::Icon::Information, AppTitle(), QStringLiteral("確定要離開嗎?"),
                             DialogService::Buttons::YesNo) == DialogService::Yes) {
        setProperty("closing", true);
        close();
        QCoreApplication::quit();
    }
}

void fmQMP460::closeEvent(QCloseEvent *event)
{
    // When the exit button is disabled, the window closes without the question.
    if (property("closing").toBool() || !control("cmdExit")->isEnabled()) {
        event->accept();
        return;
    }
    // Closing by the frame asks the same question; only the answer ends the program.
    event->ignore();
    cmdExit_Click();
}

void fmQMP460::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    // Start-up measurement: the program ends once the window has been drawn.
    static bool probed = false;
    // The static flag makes this check run once per process, and the exit is queued so the current
    // paint finishes first.
    if (!probed && qEnvironmentVariable("QMP_STARTUP_PROBE") == u"1") {
        probed = true;
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }
}

// index 0 to 2 selects colour A, B or C, as passed by eventFilter; it indexes both
// m_params.goodDateColor and ids.
void fmQMP460::ColorBox_DblClick(int index)
{
    Guard(QStringLiteral("fmQMP460_textGoodDateColor_DblClick"), Reporter::Msg, [&] {
        quint32 bgr = quint32(m_params.goodDateColor[size_t(index)]);
        // A cancelled picker leaves everything unchanged.
        if (!Dialogs().pickColor(bgr))
            return true;
        const char *ids[] = {"GoodDateColorA", "GoodDateColorB", "GoodDateColorC"};
        // The parameter is saved first; m_params and the boxes change only when saving succeeds.
        if (SetParamValue(QString::fromLatin1(ids[index]), QString::number(bgr))) {
            m_params.goodDateColor[size_t(index)] = int(bgr);
            applyGoodDateColors();
        }
        return true;
    });
}

// ---- printing the result list --------------------------------------------------------------

void fmQMP460::printList(const QString &title, double fontSize)
{
    // Prints the list with its table and amount totals, then calls ReturnPrintField, leaves print
    // setup and reports the result.
    const QString group = gvGrpID.toUpper();
    PrintTotals totals{control<QLineEdit>("textTRsvCount")->text(), control<QLineEdit>("textMaxCount")->text(),
                       control<QLineEdit>("textTAmt")->text(), true};
    // With POWERAMT "QMP" the total amount is printed for the four amount groups only.
    if (m_params.powerAmt == u"QMP" && group != u"ADMIN" && group != u"ACC" && group != u"ADMINK" && group != u"MGR")
        totals.withAmount = false;
    // ReturnPrintField runs on the grid after printing, whatever PrintGrid returned.
    const bool ok = PrintGrid(m_fgRSVList, title, QString(), fontSize, totals);
    ReturnPrintField(m_fgRSVList);
    m_printFieldSelect = false;
    SetBrowseMode();
    // After the mode change, which clears the panel, so the result stays in view.
    DispMsg(LocalMsg(ok ? QStringLiteral("PrintOK") : QStringLiteral("ErrorPrint")));
    Dialogs().setBusy(false);
}

// Enters print setup, then either prints with a stored layout, prints with the default columns, or
// lets the user mark columns.
void fmQMP460::cmdPrint_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdPrint_Click"), Reporter::Msg, [&] {
        m_elaMsg->clear();
        Dialogs().setBusy(true);
        SetPrintCfgMode();
        QStringList codes, names;
        QSqlQuery q = gvCnn.query(QStringLiteral("select code , dscp from xxcode where codetype = 'QMP460RPT' order by code "));
        while (q.next()) {
            codes << q.value(0).toString();
            names << q.value(1).toString();
        }
        q = QSqlQuery();
        // With no layout rows the pick list is skipped, and the manual choice follows.
        const int picked = codes.isEmpty() ? -1 : pickLayout(codes, names);
        // Code 99 takes the same path as no choice.
        if (picked >= 0 && codes[picked] != u"99") {
            const QString remark = gvCnn.scalar(QStringLiteral("select remark from xxcode where codetype = 'QMP460RPT' and code = ?"),
                                                {codes[picked]}).toString();
            // The layout's remark lists column numbers separated by "|"; for example, "1|5|10"
            // marks columns 1, 5 and 10 through SetPrintField.
            for (const QString &col : remark.split(QLatin1Char('|'), Qt::SkipEmptyParts))
                SetPrintField(m_fgRSVList, col.trimmed().toInt());
            // Layout prints use font size 9, with the layout's description as title.
            printList(names[picked], 9);
            return true;
        }
        Dialogs().setBusy(false);
        if (Dialogs().messageBox(DialogService::Icon::Question, AppTitle(), QStringLiteral("是否要選擇列印欄位?"),
                                 DialogService::Buttons::YesNo) != DialogService::Yes) {
            Dialogs().setBusy(true);
            // Declining the choice calls SetPrintField with column 0 and the flag set, then prints
            // at size 11.
            SetPrintField(m_fgRSVList, 0, true);
            printList(QString(), 11);
            return true;
        }
        // The user now marks columns by clicking their headings, then confirms.
        DispMsg(QStringLiteral("請點選標題區選擇要列印的欄位"));
        // Until confirm or cancel, header clicks mark columns instead of sorting.
        m_printFieldSelect = true;
        return true;
    });
}

void fmQMP460::cmdExec_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdExec_Click"), Reporter::Msg, [&] {
        // Confirm acts only in print setup, where it prints the marked columns at size 10.
        if (m_mode == FormMode::PrintCfg) {
            Dialogs().setBusy(true);
            printList(QString(), 10);
        }
        return true;
    });
}

// ---- pages -------------------------------------------------------------------------------

void fmQMP460::onTabChanging(int newPage)
{
    // currentChanged gives only the new index, so the old page is kept in m_currentPage.
    const int oldPage = m_currentPage;
    if (newPage == oldPage)
        return;
    // In the edit modes only the booking and menu pages may be chosen.
    if (!TabSwitchAllowed(m_mode, newPage)) {
        // The blocker keeps the switch back from re-entering this handler.
        QSignalBlocker block(m_tabPage);
        m_tabPage->setCurrentIndex(oldPage);
        return;
    }
    m_currentPage = newPage;
    // Leaving the booking page disables it, unless a list action holds it open or the menu page is
    // enabled, which EnableEdit allows only while editing.
    if (!m_listOpen && !m_tabPage->isTabEnabled(3) && newPage != 2)
        m_tabPage->setTabEnabled(2, false);
    // A pending skip is used up by this change, and the page-specific work below is not done.
    if (m_skipSwitch) {
        m_skipSwitch = false;
        return;
    }
    if (newPage == 1) {
        // m_tabInitiated keeps SetBrowseMode from jumping to the list page while the day page is
        // being opened.
        m_tabInitiated = true;
        if (m_mode != FormMode::AddNew && m_mode != FormMode::Update)
            SetBrowseMode();
        m_calPages->DispTblBook(control<QLineEdit>("textProcDate")->text());
        m_tabInitiated = false;
    } else if (newPage == 0) {
        // The calendar is redrawn at the calendar pages' processing date, or at today when that
        // date is invalid.
        m_calPages->DoCalendar(m_calPages->procDate().isValid() ? m_calPages->procDate() : QDate::currentDate());
        m_calPages->DoCalWithCDate();
    } else if (newPage == 2) {
        auto *file = control<QLineEdit>("txtFile");
        if (file->text().isEmpty())
            file->setText(QStringLiteral("_訂席確認單.xls"));
    }
    // Pending events other than user input are processed before focus moves to the booking page.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (newPage == 2)
        control("txtRsvCount")->setFocus();
}

bool fmQMP460::eventFilter(QObject *watched, QEvent *event)
{
    // A mouse press on the message panel clears it, and the event still goes on to the base
    // handler.
    if (watched == m_elaMsg && event->type() == QEvent::MouseButtonPress) {
        m_elaMsg->clear();
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        const char *boxes[] = {"textGoodDateColorA", "textGoodDateColorB", "textGoodDateColorC"};
        for (int i = 0; i < 3; ++i)
            if (watched->objectName() == QLatin1String(boxes[i])) {
                ColorBox_DblClick(i);
                // Double-clicks on the colour boxes are consumed here.
                return true;
            }
    } else if (event->type() == QEvent::Resize && watched->objectName() == u"fgList") {
        // The time-slot columns share the width the hall and area columns leave (the hidden
        // last column takes no share, or a blank strip would stay at the right).
        auto *g = static_cast<FlexGrid *>(watched);
        int slotCount = 0;
        for (int c = 2; c < g->cols(); ++c)
            slotCount += g->colHidden(c) ? 0 : 1;
        if (slotCount > 0) {
            // The width in twips left after columns 0 and 1 is split evenly. For example, 10000
            // twips minus 3000 over 7 visible slot columns gives 1000 each; a negative share
            // becomes 0.
            const int width = g->pixelsToTwipsX(g->width()) - g->colWidth(0) - g->colWidth(1);
            for (int c = 2; c < g->cols(); ++c)
                if (!g->colHidden(c))
                    g->setColWidth(c, qMax(0, width / slotCount));
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
