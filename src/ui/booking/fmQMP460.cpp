/*
 * Booking entry window whose six tabs (calendar, day grid, booking fields, menu, result list,
 * options) share one command bar and one mode, so commands and page changes all pass through
 * setMode, setButtons and the mode checks in each handler. InitForm must run after construction:
 * it upgrades the schema, reads the form parameters and the group's policy, and prepares every
 * page before a booking is shown. A booking code reaches DataDisp from the query, the result list,
 * the calendar or the day grid; DataDisp fills the booking and menu pages and keeps the version
 * that cmdUpdate_Click later compares. The flags m_listOpen, m_skipSwitch and m_tabInitiated tell
 * onTabChanging and SetBrowseMode whether a page change comes from code or from the user.
 */
#include "ui/booking/fmQMP460.h"
#include "core/app/BackupData.h"
#include "core/booking/BookingCheck.h"
#include "core/booking/BookingRecord.h"
#include "core/queries/BookingQuery.h"
#include "core/booking/BookingStore.h"
#include "core/data/DbConn.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "core/data/Messages.h"
#include "core/data/Schema.h"
#include "core/app/Startup.h"
#include "core/base/UserSettings.h"
#include "ui/queries/fmQMP460Qry.h"
#include "ui/booking/uiBookingDocuments.h"
#include "ui/booking/uiBookingFields.h"
#include "ui/booking/uiBookingPage.h"
#include "ui/booking/uiCalendarPages.h"
#include "ui/booking_items/uiDeptNoteTab.h"
#include "ui/widgets/uiEdit.h"
#include "ui/booking/uiListPage.h"
#include "ui/booking/uiMenuPage.h"
#include "ui/booking/uiOptionsPage.h"
#include "ui/booking/uiQueryButtons.h"
#include "ui/widgets/uiPageParts.h"
#include "ui/dialogs/uiPrintGrid.h"
#include "ui/booking_items/uiRentTab.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <QVBoxLayout>

using namespace qmp;
using namespace qmp::ui;

namespace {
// Tab captions in tab order: buildUi gives caption i to pages[i], so both arrays keep the same
// order and six entries.
const char *kPageCaptions[] = {"月曆", "日訂席狀況", "訂席資料", "選擇菜單", "查詢瀏覽", "作業選項"};
}

// Builds the widgets only; parameters, policy, grids and the first calendar come later from
// InitForm.
fmQMP460::fmQMP460(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmQMP460"));
    setWindowTitle(QStringLiteral("訂席登錄作業"));
    buildUi();
    resize(1180, 800);
    // The calendar and day pages; a booking shown there opens on the booking page.
    m_calPages = new uiCalendarPages(this);
    // The calendar pages hand back a booking code; GetRecDetail gets no hall or slot from here, so
    // an empty code would start a booking with no hall given.
    m_calPages->openBooking = [this](const QString &code) { openBooking(code); };
    m_queries = new uiQueryButtons(this);
    // The layouts are offered in the record pick list (frmCombo in record mode).
    pickLayout = [](const QStringList &codes, const QStringList &names) {
        DlgRecordSet layouts;
        layouts.fields = {QStringLiteral("code"), QStringLiteral("dscp")};
        for (int i = 0; i < codes.size(); ++i)
            layouts.records << QVariantList{codes[i], names.value(i)};
        PickResult picked;
        return Dialogs().pickList(PickRequest::ComboRST(layouts), picked) ? picked.row : -1;
    };
}

// ---- layout ----------------------------------------------------------------

void fmQMP460::buildUi()
{
    auto *central = new QWidget;
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    v->addWidget(buildHeader());

    m_booking = new uiBookingPage;
    // Status texts of the rent and department-note tabs go to the same message panel as the
    // window's own.
    connect(m_booking->rent(), &uiRentTab::statusMessage, this, [this](const QString &t) { DispMsg(t); });
    connect(m_booking->notes(), &uiDeptNoteTab::statusMessage, this, [this](const QString &t) { DispMsg(t); });
    m_menu = new uiMenuPage;
    m_menu->dispMsg = [this](const QString &text) { DispMsg(text); };
    // The amount is read from the booking field at each call, so the menu page always sees the
    // current text, not a copy.
    m_menu->tableAmount = [this] { return m_booking->text("txtAmt"); };
    // The special note shows in two boxes (the booking's fields and beside its dishes): one value,
    // whichever box it is typed in.
    {
        QLineEdit *note = m_booking->field("txtSpecialNote");
        QLineEdit *besideDishes = m_menu->findChild<QLineEdit *>(QStringLiteral("txtSpecRmk"));
        // The comparison ends the echo between the two connections: typing "A" in the note sets
        // the other box to "A", its textChanged fires back, and the note already holds "A", so
        // nothing more is set.
        const auto mirror = [](QLineEdit *to) {
            return [to](const QString &text) {
                if (to->text() != text)
                    to->setText(text);
            };
        };
        connect(note, &QLineEdit::textChanged, besideDishes, mirror(besideDishes));
        connect(besideDishes, &QLineEdit::textChanged, note, mirror(note));
    }
    uiBookingDocuments::Attach(this);
    m_list = new uiListPage;
    m_options = new uiOptionsPage;
    m_tabPage = new QTabWidget;
    m_tabPage->setObjectName(QStringLiteral("tabPage"));
    // Same order as kPageCaptions; the page indices used with setCurrentIndex and setTabEnabled
    // address tabs by this position.
    QWidget *pages[] = {uiCalendarPages::BuildCalendarPage(), uiCalendarPages::BuildDayPage(), m_booking, m_menu, m_list, m_options};
    for (int i = 0; i < 6; ++i)
        m_tabPage->addTab(pages[i], QString::fromUtf8(kPageCaptions[i]));
    // currentChanged fires after the tab has already changed; onTabChanging may set it back with
    // signals blocked.
    connect(m_tabPage, &QTabWidget::currentChanged, this, &fmQMP460::onTabChanging);
    // Stretch factor 1: the tabs take all extra height, the header and bars keep their size.
    v->addWidget(m_tabPage, 1);
    v->addWidget(buildCommandBar());
    setCentralWidget(central);
    // The window's own status bar is removed; the frame from buildStatusBar takes its place as the
    // last item of the central layout.
    setStatusBar(nullptr);
    v->addWidget(buildStatusBar());

    FlexGrid *list = m_list->list();
    connect(list, &FlexGrid::rowColChanged, this, &fmQMP460::onListRowChange);
    connect(list, &FlexGrid::doubleClicked, this, &fmQMP460::onListDblClick);
    // The sort position arguments are ignored; only the new order matters.
    connect(list, &FlexGrid::afterSort, this, [this](int, int) { onListAfterSort(); });
    connect(m_options, &uiOptionsPage::colorBoxDoubleClicked, this, &fmQMP460::ColorBox_DblClick);
}

// Three labels: code, title and today's date; the middle one is bold 16 point and stretched to the
// centre, the outer ones 11 point.
QWidget *fmQMP460::buildHeader()
{
    auto *head = new QFrame;
    head->setObjectName(QStringLiteral("elaHead"));
    head->setFrameShape(QFrame::StyledPanel);
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(8, 2, 8, 2);
    const char *names[] = {"lblHead_0", "lblHead_1", "lblHead_2"};
    // The date is taken once when the window is built and is not refreshed later.
    const QString texts[] = {QStringLiteral("QMP460"), QStringLiteral("訂席登錄作業"), DBDateDisp(QDate::currentDate())};
    for (int i = 0; i < 3; ++i) {
        auto *l = new QLabel(texts[i]);
        l->setObjectName(QString::fromLatin1(names[i]));
        QFont f = l->font();
        f.setPointSize(i == 1 ? 16 : 11);
        f.setBold(i == 1);
        l->setFont(f);
        h->addWidget(l, i == 1 ? 1 : 0, i == 1 ? Qt::AlignCenter : Qt::AlignVCenter);
    }
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // The tooltip with the program file's modification time is set only when that file can be
    // found.
    if (exe.exists())
        head->findChild<QLabel *>(QStringLiteral("lblHead_0"))
            ->setToolTip(QStringLiteral("檔案日期:") + exe.lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    head->findChild<QLabel *>(QStringLiteral("lblHead_1"))->setToolTip(QStringLiteral("V1.0.0"));
    return head;
}

QWidget *fmQMP460::buildCommandBar()
{
    auto *bar = new QFrame(this); // in the window's tree at once, so its buttons can be found by name
    bar->setObjectName(QStringLiteral("elaCBar"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 2, 4, 2);
    const std::pair<const char *, const char *> left[] = {{"cmdQuery", "&Q查詢"}, {"cmdUpdate", "&U修正"}, {"cmdDelete", "&D刪除"},
                                                         {"cmdPrint", "&P列印"}, {"cmdBrowse", "&B瀏覽"}};
    // Each button carries the object name that control and command later use to find it.
    for (const auto &[name, caption] : left)
        h->addWidget(Button(name, QString::fromUtf8(caption)));
    h->addSpacing(16);
    const std::pair<const char *, const char *> nav[] = {{"cmdFirst", "|◀"}, {"cmdPrevious", "◀"}, {"cmdNext", "▶"}, {"cmdLast", "▶|"}};
    const char *tips[] = {"第一筆", "上一筆", "下一筆", "最後一筆"};
    // i walks tips in step with nav; both arrays have four entries.
    int i = 0;
    for (const auto &[name, caption] : nav) {
        auto *b = Button(name, QString::fromUtf8(caption));
        b->setToolTip(QString::fromUtf8(tips[i++]));
        b->setMaximumWidth(44);
        h->addWidget(b);
    }
    h->addStretch();
    h->addWidget(Button("cmdExec", QStringLiteral("&Y確認")));
    h->addWidget(Button("cmdCancel", QStringLiteral("&X取消")));
    // Generic lambda: slot may be a member function pointer or a lambda; the button is found by
    // name, which needs the bar in the window's tree.
    auto on = [this](const char *name, auto slot) { connect(control<QPushButton>(QString::fromLatin1(name)), &QPushButton::clicked, this, slot); };
    on("cmdPrint", &fmQMP460::cmdPrint_Click);
    on("cmdQuery", &fmQMP460::cmdQuery_Click);
    on("cmdExec", &fmQMP460::cmdExec_Click);
    on("cmdUpdate", &fmQMP460::cmdUpdate_Click);
    on("cmdDelete", &fmQMP460::cmdDelete_Click);
    on("cmdBrowse", &fmQMP460::cmdBrowse_Click);
    on("cmdCancel", &fmQMP460::cmdCancel_Click);
    // All four navigation buttons go through cmdNavigate, which works on the result list whichever
    // page is shown.
    on("cmdFirst", [this] { cmdNavigate(NavCommand::First); });
    on("cmdPrevious", [this] { cmdNavigate(NavCommand::Previous); });
    on("cmdNext", [this] { cmdNavigate(NavCommand::Next); });
    on("cmdLast", [this] { cmdNavigate(NavCommand::Last); });
    return bar;
}

// Exit button and three sunken panels: messages (stretched), mode and user.
QWidget *fmQMP460::buildStatusBar()
{
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("elaSBar"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 2, 4, 2);
    auto *exit = Button("cmdExit", QStringLiteral("&E 離開"));
    connect(exit, &QPushButton::clicked, this, &fmQMP460::cmdExit_Click);
    h->addWidget(exit);
    auto panel = [&](const char *name, int minWidth) {
        auto *l = new QLabel;
        l->setObjectName(QString::fromLatin1(name));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(minWidth);
        return l;
    };
    m_elaMsg = panel("elaMsg", 400);
    // Through eventFilter, a mouse press on the message panel clears it.
    m_elaMsg->installEventFilter(this);
    h->addWidget(m_elaMsg, 1);
    m_lblMode = panel("lblMode", 180);
    h->addWidget(m_lblMode);
    m_lblStatus = panel("lblStatus", 100);
    h->addWidget(m_lblStatus);
    return bar;
}

FlexGrid *fmQMP460::resultList() const { return m_list->list(); }

// ---- start-up ----------------------------------------------------------------

bool fmQMP460::InitForm()
{
    return Guard(QStringLiteral("InitForm"), Reporter::Msg, [&] {
        // Old databases gain the booking columns added over the years; the second schema
        // step reads QMPUpdate and TAmt_Service, so the parameters come in between.
        UpgradeRsvBookA(gvCnn);
        m_params = ReadFormParams(gvCnn);
        // The policy combines group, user, the admin flag ("Y" only) and the parameters; later
        // checks ask it, not the globals.
        m_policy = FormPolicy(gvGrpID, gvUserID, gvAFlag == u"Y", m_params);
        UpgradeRsvBookB(gvCnn);
        // Only administrators type the cancellation date and reason.
        if (m_policy.editsCancelFields())
            for (const char *f : {"txtCancelDate", "txtCancelRmk"})
                control(QString::fromLatin1(f))->setFocusPolicy(Qt::StrongFocus);
        m_options->SetNote(ParamNote());
        m_booking->ApplyEdition(m_params);

        m_lblStatus->setText(gvUserID);
        // The tooltip names the database file for file-based connection strings, otherwise the
        // host.
        const ConnInfo source = ParseConnStr(gvCnn.connectionString());
        m_lblStatus->setToolTip(source.file.isEmpty() ? source.host : source.file);
        m_lblMode->clear();
        DispMsg(QStringLiteral("V.1.0.0"));

        // The user's print options and the day-class colours.
        control<QCheckBox>("chkL2R")->setChecked(GetSetting(QStringLiteral("QMP"), QStringLiteral("QMP410"), QStringLiteral("chkL2R"),
                                                            QStringLiteral("N")) == u"Y");
        m_options->LoadPrintOptions();
        // The production-order buttons the user chose not to see (a click on the boxes counts from the next start).
        showButton("cmdPRINT10", !control<QCheckBox>("ckCmdPrint10")->isChecked());
        showButton("cmdPrint10A", !control<QCheckBox>("ckCmdPrint10A")->isChecked());
        m_options->ShowColors(m_params.goodDateColor);

        // The calendar page with today as processing date.
        control<QLineEdit>("textProcDate")->setText(DBDateDisp(QDate::currentDate()));
        {
            // Blocked so onTabChanging does not run for this first selection; m_currentPage is
            // therefore set by hand below.
            QSignalBlocker block(m_tabPage);
            m_tabPage->setCurrentIndex(PageCalendar);
        }
        m_currentPage = PageCalendar;
        // The calendar opens on today's month.
        m_calPages->DoCalendar(QDate::currentDate());

        m_list->Setup(m_params, m_policy);
        m_booking->SetupGrids();
        m_menu->SetupGrids();
        m_menu->LoadSetMenus();
        SetInitMode();
        m_menu->SetupCostControls(m_policy.costGroup(), m_params.cntWNLStr, m_params.calcTRSetCost);
        // The cost sheet shows costs: it follows the other cost commands.
        showButton("cmdPrintCost", m_menu->costCommandsShown());

        // The template folder: the workstation's own folder names, case kept.
        m_docPath = m_params.docPath.isEmpty() ? gvProgDir + QStringLiteral("/../DAT") : m_params.docPath;
        // A missing folder is only reported; start-up goes on with the path as it is.
        if (!QFileInfo(m_docPath).isDir()) {
            SureRequest sure;
            sure.title = QStringLiteral("訊息視窗");
            sure.msg = m_docPath + QStringLiteral("\n範本檔路徑錯誤:\n請檢查參數(DocPath)");
            sure.pvReturn = QStringLiteral("N");
            Dialogs().sureShowMsg(sure);
        }
        DispMsg(QStringLiteral("範本檔路徑: ") + m_docPath);
        // The entry part gets the mode as a callback, so it reads m_mode when asked, and also a
        // way to show messages, the parameters, the admin flag and the template folder.
        m_booking->entry()->SetHost({[this] { return m_mode; }, [this](const QString &m) { DispMsg(m); }, m_params, m_policy.isAdmin(), m_docPath});
        // Every group box on the options page titled exactly 設定顏色 is handed over; none found means
        // none is watched.
        for (QGroupBox *frame : m_options->findChildren<QGroupBox *>())
            if (frame->title() == u"設定顏色")
                m_booking->entry()->WatchWorkbookFrame(frame);
        m_backPath = GetBackPath(gvCnn);

        // Without halls there is nothing to book.
        if (HallCount(gvCnn) == 0 || !m_calPages->BuildGrids()) {
            Dialogs().messageBox(DialogService::Icon::Information, AppTitle(), QStringLiteral("沒有建立廳別資料"));
            return false;
        }
        // The options tab follows the policy; the booking tab stays off until a booking is opened
        // or editing starts.
        m_tabPage->setTabEnabled(PageOptions, m_policy.seesOptionsPage());
        m_tabPage->setTabEnabled(PageBooking, false);
        // Copying and moving bookings.
        for (const char *b : {"cmdChgDate", "cmdCopyBook", "cmdCopyBook3"})
            showButton(b, m_policy.movesBookings());
        if (!m_policy.changesHall())
            showButton("cmdChgTable", false);
        // Sites that hide amounts also hide the commands that show a booking.
        if (m_policy.hidesAmounts())
            for (const char *b : {"cmdBrowse", "cmdUpdate", "cmdDelete"})
                showButton(b, false);
        return true;
    });
}

// A name that finds no widget is ignored.
void fmQMP460::showButton(const char *name, bool visible)
{
    if (QWidget *w = command(name))
        w->setVisible(visible);
}

// Name lookups are cached; a cached entry that reads as null is looked up again, and a name not
// found is not cached, so it is searched on every call.
QWidget *fmQMP460::command(const char *name)
{
    const QByteArray key(name);
    auto it = m_commands.constFind(key);
    if (it != m_commands.cend() && *it)
        return *it;
    QWidget *w = control(QString::fromLatin1(name));
    if (w)
        m_commands.insert(key, w);
    return w;
}

// ---- modes ---------------------------------------------------------------------

void fmQMP460::setMode(FormMode mode)
{
    // Leaving the print configuration, by any path, ends the choice of print columns.
    if (m_mode == FormMode::PrintCfg && mode != FormMode::PrintCfg)
        m_list->EndPrintFieldSelect();
    // The mode is stored before setButtons, which reads m_mode.
    m_mode = mode;
    m_lblMode->setText(LocalMsg(ModeName(mode)));
    setButtons();
}

void fmQMP460::setButtons()
{
    // ControlsFor gives which command groups the mode allows; the masked rule below is applied
    // last so it wins in every mode.
    const ModeControls c = ControlsFor(m_mode);
    auto en = [&](const char *name, bool on) {
        if (QWidget *w = command(name))
            w->setEnabled(on);
    };
    en("cmdQuery", c.query);
    for (const char *b : {"cmdUpdate", "cmdDelete", "cmdPrint", "cmdBrowse"})
        en(b, c.browseCommands);
    for (const char *b : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"})
        en(b, c.navigation);
    en("cmdExec", c.execCancel);
    en("cmdCancel", c.execCancel);
    if (m_masked)
        en("cmdUpdate", false);
}

// Back to the empty start state: no booking shown, fields locked, telephone boxes cleared.
void fmQMP460::SetInitMode()
{
    m_elaMsg->clear();
    show();
    ClearTextBoxes(m_booking);
    // Cleared before setMode so setButtons enables "&U修正" again by the mode table alone.
    m_masked = false;
    LockControls(m_booking);
    setMode(FormMode::Init);
    control<QLineEdit>("txtWedTel")->clear();
    control<QLineEdit>("txtWedTel1")->clear();
    control("cmdDeleteDeptNote")->setEnabled(false);
    control("cmdDeleteItem")->setEnabled(false);
    EnableEdit(false);
    control("chkNotDispCost")->setEnabled(true);
}

void fmQMP460::SetAddNewMode()
{
    m_elaMsg->clear();
    ClearTextBoxes(m_booking);
    m_masked = false;
    // A new booking has no stored version yet.
    m_version.clear();
    UnlockControls(m_booking);
    setMode(FormMode::AddNew);
    EnableEdit(true);
}

void fmQMP460::SetUpdateMode()
{
    m_elaMsg->clear();
    UnlockControls(m_booking);
    setMode(FormMode::Update);
    EnableEdit(true);
}

void fmQMP460::SetBrowseMode()
{
    m_elaMsg->clear();
    LockControls(m_booking);
    setMode(FormMode::Browse);
    EnableEdit(false);
    // Skipped while a tab change is in progress (m_tabInitiated), which would otherwise jump away
    // from the page the user picked.
    if (!m_tabInitiated)
        m_tabPage->setCurrentIndex(PageList);
}

void fmQMP460::SetPrintCfgMode()
{
    m_elaMsg->clear();
    setMode(FormMode::PrintCfg);
    for (const char *b : {"cmdDeleteDeptNote", "cmdDeleteItem"})
        control(QString::fromLatin1(b))->setEnabled(false);
    EnableEdit(false);
    // Focus on the confirm button once the print configuration starts.
    control("cmdExec")->setFocus();
}

void fmQMP460::EnableEdit(bool on)
{
    // On starts editing: booking tab and menu tab on, fresh fields for a new booking, backup name
    // for a change. Off goes back: list usable, menu tab off.
    m_booking->SetChildEditing(on);
    if (on) {
        m_elaMsg->clear();
        // Cleared at each start of editing; only Update mode fills it again below.
        m_backupFile.clear();
        if (!m_tabInitiated) {
            m_tabPage->setTabEnabled(PageBooking, true);
            m_tabPage->setCurrentIndex(PageBooking);
        }
        m_tabPage->setTabEnabled(PageMenu, true);
        if (m_mode == FormMode::AddNew) {
            m_booking->ClearChildGrids();
            FlexGrid *dishes = m_menu->bookingDishes();
            // The dishes list shrinks to its fixed rows, at least one: fixedRows 1 leaves the
            // heading row only, fixedRows 0 still leaves one row.
            dishes->setRows(qMax(1, dishes->fixedRows()));
            const QString today = DBDateDisp(QDate::currentDate());
            m_booking->field("txtTakeDate")->setText(today);
            m_booking->field("txtDocDate")->setText(today);
            m_booking->field("txtRsvType")->setText(m_params.defRsvType);
            // The EO print is hidden while the booking is new and shown again when editing ends.
            showButton("cmdPrintEO", false);
        } else if (m_mode == FormMode::Update) {
            // The backup file of the shown booking (booking date, code, backup folder).
            if (!GetBakFileName(DBDateSave(m_booking->text("txtBookDate")), m_booking->text("txtRsvCode"), m_backPath, m_backupFile))
                m_backupFile.clear();
        }
    } else {
        resultList()->setEnabled(true);
        showButton("cmdPrintEO", true);
        if (m_mode == FormMode::Init) {
            FlexGrid *rent = control<FlexGrid>("fgRsvRent");
            // In Init mode the rent grid is cut back to its fixed rows (at least one) so no rows
            // of the last booking remain.
            rent->setRows(qMax(1, rent->fixedRows()));
        }
        m_tabPage->setTabEnabled(PageMenu, false);
    }
}

// ---- messages --------------------------------------------------------------------

QString fmQMP460::message() const { return m_elaMsg->text(); }

void fmQMP460::DispMsg(const QString &text, int beeps)
{
    // A positive count goes through DispElaMsg with that many beeps (cmdNavigate passes 2);
    // otherwise the text is only set.
    if (beeps > 0)
        DispElaMsg(m_elaMsg, text, beeps);
    else
        m_elaMsg->setText(text);
}

// ---- the booking -------------------------------------------------------------------

bool fmQMP460::DataDisp(const QString &code)
{
    // Returns false when the code no longer exists; the fields then keep what they showed before.
    return Guard(QStringLiteral("fmQMP460_DataDisp"), Reporter::Msg, [&] {
        m_elaMsg->clear();
        Dialogs().setBusy(true);
        // The destructor ends the busy state on every way out of the lambda, the early false
        // return included.
        struct Done { ~Done() { Dialogs().setBusy(false); } } done;
        QString version;
        // version is filled by LoadBooking and kept as m_version only after the record has been
        // shown.
        const std::optional<QSqlRecord> rec = LoadBooking(gvCnn, code, version);
        if (!rec) {
            // Listed here but deleted on another workstation since.
            DispMsg(QStringLiteral("訂席編號 ") + code + QStringLiteral(" 已不存在,可能已被其他工作站刪除"), 1);
            return false;
        }
        // Sites that hide amounts also hide the contact data of booked bookings.
        const bool mask = m_policy.hidesAmounts() && rec->value(QStringLiteral("RsvType")).toString().contains(QStringLiteral("已"));
        m_booking->ShowRecord(*rec, mask);
        m_version = version;
        // The mask decides last: every later mode change keeps "&U修正" off too (setButtons).
        m_masked = mask;
        if (mask)
            control("cmdUpdate")->setEnabled(false);
        // Equipment, department notes and dishes of the booking: the dishes are read once into the
        // menu page's list (with their costs) and copied to the booking page's print copy.
        m_booking->rent()->DataDisp(code);
        m_booking->notes()->DispDeptNote(code, m_booking->text("txtBookDate"));
        m_menu->ShowBookingDishes(code);
        m_menu->CopyToBooking(control<FlexGrid>("fg1"), nullptr);
        const QString other = OtherHallsOfGroup(gvCnn, code);
        m_booking->field("txtOtherTbl")->setText(other);
        // The first child tab opens when the booking shares its group with other halls, otherwise
        // the second.
        m_booking->childTabs()->setCurrentIndex(other.isEmpty() ? 1 : 0);
        // Delete is possible only for a booking shown in Browse mode.
        control("cmdDelete")->setEnabled(m_mode == FormMode::Browse);
        return true;
    });
}

void fmQMP460::openBooking(const QString &code)
{
    GetRecDetail(code, QString(), QString());
}

// With amounts hidden nothing opens from here. An empty code starts a new booking in the given
// hall, slot and price; otherwise the booking is found through the result list.
void fmQMP460::GetRecDetail(const QString &code, const QString &hall, const QString &slotStart, const QString &listPrice)
{
    if (m_policy.hidesAmounts())
        return;
    if (code.isEmpty()) {
        startBooking(hall, slotStart, listPrice);
        return;
    }
    m_tabPage->setTabEnabled(PageBooking, true);
    m_listOpen = true;
    // Both flags keep onTabChanging from running its day-grid and page-loading steps for the
    // changes below; both are cleared even when the code is not found.
    m_skipSwitch = true;
    // Row 1 is shown again after the switch to Browse: ShowResultList's own display is skipped by
    // onListRowChange in any mode other than Browse and Init.
    if (ShowResultList(QStringLiteral(" Where RsvCode = ? Order By RNo "), {code})) {
        resultList()->setRow(1);
        SetBrowseMode();
        DataDisp(resultList()->textMatrix(1, 1));
        m_tabPage->setCurrentIndex(PageBooking);
    }
    m_skipSwitch = false;
    m_listOpen = false;
}

// ---- the result list -----------------------------------------------------------------

bool fmQMP460::ShowResultList(const QString &condition, const QVariantList &params, int *hiddenRows)
{
    return Guard(QStringLiteral("fmQMP460_ShowResultList"), Reporter::Msg, [&] {
        // Reset so row 1 is shown even when row 1 was the last row shown of the previous list.
        m_lastShownRow = -1;
        // hiddenRows receives the number of rows the list dropped; a false Load ends here with no
        // row shown.
        if (!m_list->Load(gvCnn, condition, params, hiddenRows))
            return false;
        resultList()->setRow(1);
        // With m_lastShownRow reset, a rowColChanged from setRow and this call together show row 1
        // once only.
        onListRowChange();
        return true;
    });
}

bool fmQMP460::ExecQuery()
{
    return Guard(QStringLiteral("fmQMP460_ExecQuery"), Reporter::Msg, [&] {
        fmQMP460Qry w(this);
        // The wedding panel is offered only for the WEDDING and ZUDAVERI applications.
        w.SetWeddingPanelVisible(m_params.custApp == u"WEDDING" || m_params.custApp == u"ZUDAVERI");
        BookingCondition condition;
        int count = 0;
        // When the query window gives no condition, the query ends with false and the list stays
        // as it was.
        if (!w.SetQuery(QStringLiteral("RSVBook"), condition, count))
            return false;
        const QString order = QStringLiteral(" Order By bookdate , timecode , rno ");
        // The log names the conditions, never the typed values (names and phones of customers).
        WriteLog(ResultListSelect() + condition.logText() + order);
        int hidden = 0;
        const bool any = ShowResultList(condition.where + order, condition.values, &hidden);
        // Shown only when the query found rows and every one was hidden: 3 found and 3 hidden
        // gives no row and hidden 3.
        if (!any && hidden > 0) {
            SureRequest sure;
            sure.title = QStringLiteral("訊息視窗");
            sure.msg = QStringLiteral("您查詢的訂席記錄皆不符合居可以查詢天數規定,故無法顯示出來");
            sure.pvReturn = QStringLiteral("N");
            Dialogs().sureShowMsg(sure);
        }
        // The list has already shown its row 1 in the fields.
        if (any) {
            resultList()->autoSize();
            SetBrowseMode();
        }
        // True also when nothing was found; only an error or a dropped query gives false.
        return true;
    });
}

void fmQMP460::cmdQuery_Click()
{
    m_elaMsg->clear();
    Dialogs().setBusy(true);
    // Off during the query so a second click cannot start another; on failure it comes back with
    // focus.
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

void fmQMP460::CalcTotalAmt() { m_list->CalcTotalAmt(); }

// Only Browse and Init follow the list; in the edit modes a row change must not replace the fields
// being edited.
void fmQMP460::onListRowChange()
{
    if (m_mode != FormMode::Browse && m_mode != FormMode::Init)
        return;
    FlexGrid *list = resultList();
    const int r = list->row();
    // Row 0 is the heading. A repeat of the shown row (a column change in the same row) does not
    // read the booking again.
    if (r < 1 || r == m_lastShownRow)
        return;
    DataDisp(list->textMatrix(r, 1));
    m_lastShownRow = r;
    // Scrolls the list so the shown row stays visible.
    list->showCell(r, 1);
}

void fmQMP460::onListDblClick()
{
    Guard(QStringLiteral("fmQMP460_fgRSVList_DblClick"), Reporter::Msg, [&] {
        const FlexGrid *g = resultList();
        // One row means heading only; sites that hide amounts do not open bookings from the list.
        if (g->rows() <= 1 || m_policy.hidesAmounts())
            return true;
        const int r = g->row();
        if (r < 1 || r >= g->rows())
            return true;
        m_tabPage->setTabEnabled(PageBooking, true);
        // Set around the switch so onTabChanging does not take it for a pick in the day grid.
        m_listOpen = true;
        DataDisp(g->textMatrix(r, 1));
        m_tabPage->setCurrentIndex(PageBooking);
        m_listOpen = false;
        return true;
    });
}

// After a sort, row numbers point at other bookings: row 1 is shown and recorded, whatever the
// mode.
void fmQMP460::onListAfterSort()
{
    FlexGrid *list = resultList();
    if (list->rows() > 1) {
        m_lastShownRow = -1;
        list->setRow(1);
        DataDisp(list->textMatrix(1, 1));
        m_lastShownRow = 1;
    }
}

// ---- commands --------------------------------------------------------------------------

void fmQMP460::cmdNavigate(NavCommand cmd)
{
    Guard(QStringLiteral("fmQMP460_cmdNavigate"), Reporter::Msg, [&] {
        FlexGrid *g = resultList();
        if (g->rows() <= 1)
            return true;
        // Navigate gives the target row or a message id; a non-empty id is shown with two beeps
        // and the row stays.
        const NavResult r = Navigate(cmd, g->row(), g->rows());
        if (!r.msgID.isEmpty()) {
            DispMsg(LocalMsg(r.msgID), 2);
            return true;
        }
        g->setRow(r.row);
        onListRowChange();
        // The list takes focus only while its page is on screen.
        if (m_tabPage->currentIndex() == PageList)
            g->setFocus();
        return true;
    });
}

void fmQMP460::cmdUpdate_Click()
{
    // Only a shown booking in Browse mode can be changed.
    if (m_mode != FormMode::Browse || m_booking->text("txtRsvCode").isEmpty())
        return;
    auto tell = [](const QString &text) {
        SureRequest sure;
        sure.title = QStringLiteral("訊息視窗");
        sure.msg = text;
        sure.pvReturn = QStringLiteral("N");
        Dialogs().sureShowMsg(sure);
    };
    if (m_masked) {
        tell(QString::fromUtf8(kMaskedMsg));
        return;
    }
    // The change is stored only over the version of the values shown. A booking changed since it
    // was shown (moved, copied over several days, its documents counted, changed on another
    // workstation) is read again first, so that the change starts from what is stored.
    const qint64 rno = m_booking->text("txtRNo").trimmed().toLongLong();
    using Stored = std::optional<BookingStamp>;
    // The second argument carries the shown version, so when Guard hands it back the check below
    // finds no change and editing goes on.
    const Stored now = Guard(QStringLiteral("fmQMP460_cmdUpdate_Click"), Reporter::Msg, [&] { return BookingStampOf(gvCnn, rno); },
                             Stored(BookingStamp{m_version, {}}));
    // No stamp means the row is gone: the same refusal a save would give for a missing booking.
    if (!now) {
        SaveResult gone;
        gone.outcome = SaveOutcome::Missing;
        gone.rno = rno;
        gone.message = QStringLiteral("本筆訂席資料已被其他工作站刪除");
        showSaveRefusal(gone);
        return;
    }
    // The changer is named only when known: with a name the text reads "...已被 name 修改...", without
    // one no spaces are added.
    if (now->version != m_version) {
        reloadShown();
        tell(QStringLiteral("本筆訂席資料在顯示後已被") + (now->by.isEmpty() ? QString() : QLatin1Char(' ') + now->by + QLatin1Char(' '))
             + QStringLiteral("修改,已重新讀取,請依目前資料修正"));
        // The reread booking may now be masked or gone; then no editing starts.
        if (m_masked || m_booking->text("txtRsvCode").isEmpty())
            return;
    }
    // An empty text means the booking's type and date still allow a change today.
    const QString refusal = EditAgeRefusal(m_params.qmpUpdate, m_booking->text("txtRsvType"),
                                           DateValue(DBDateSave(m_booking->text("txtBookDate"))).date(), QDate::currentDate());
    if (!refusal.isEmpty()) {
        tell(refusal);
        return;
    }
    // The locks below are set after SetUpdateMode has unlocked the booking's controls, so they are
    // the last word.
    SetUpdateMode();
    // Confirmed parts of a booked wedding stay fixed for ordinary groups.
    const bool lockBooked = m_policy.locksBookedFields(m_booking->text("txtRsvType"));
    for (const char *f : {"txtBookDate", "txtTimeCode", "txtTimeB", "txtTimeE", "txtRsvType", "txtTblName"})
        control(QString::fromLatin1(f))->setEnabled(!lockBooked);
    // The time lock applies whether or not the booked fields are locked.
    if (m_policy.timeLocked()) {
        control("txtTimeB")->setEnabled(false);
        control("txtTimeE")->setEnabled(false);
    }
    control("txtRsvName")->setEnabled(m_policy.changesSalesPerson());
    // The old values are taken after the version check and any reread, so they match the stored
    // booking.
    m_old = OldValuesFromTexts(m_booking->texts());
    m_oldFuncType = m_booking->text("txtFuncType");
}

void fmQMP460::cmdBrowse_Click()
{
    // Toggles between the booking and the list; the list takes focus when shown.
    if (m_tabPage->currentIndex() == PageBooking) {
        m_tabPage->setCurrentIndex(PageList);
        resultList()->setFocus();
    } else {
        m_tabPage->setTabEnabled(PageBooking, true);
        // Keeps onTabChanging from taking the switch for a pick in the day grid.
        m_listOpen = true;
        m_tabPage->setCurrentIndex(PageBooking);
        m_listOpen = false;
    }
}

void fmQMP460::cmdCancel_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdCancel_Click"), Reporter::Msg, [&] {
        const FlexGrid *g = resultList();
        // Cancel in AddNew goes back to the list's current row, or to Init when the list is empty;
        // in Update it rereads the list's row; in PrintCfg it only leaves the mode; other modes
        // are left alone.
        if (m_mode == FormMode::AddNew) {
            if (g->rows() > 1) {
                // qMax keeps row 0, the heading, from being read as a booking.
                DataDisp(g->textMatrix(qMax(1, g->row()), 1));
                SetBrowseMode();
            } else {
                SetInitMode();
            }
        } else if (m_mode == FormMode::Update) {
            if (g->rows() > 1 && g->row() >= 1) {
                DataDisp(g->textMatrix(g->row(), 1));
                SetBrowseMode();
            }
        } else if (m_mode == FormMode::PrintCfg) {
            SetBrowseMode();
        }
        return true;
    });
}

void fmQMP460::cmdExit_Click()
{
    if (Dialogs().messageBox(DialogService::Icon::Information, AppTitle(), QStringLiteral("確定要離開嗎?"),
                             DialogService::Buttons::YesNo) == DialogService::Yes) {
        // The property lets closeEvent accept the close below without asking again.
        setProperty("closing", true);
        close();
        QCoreApplication::quit();
    }
}

void fmQMP460::closeEvent(QCloseEvent *event)
{
    // Closing goes through at once after the exit question was answered, or while the exit button
    // is disabled.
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
    // std::exchange clears the member before the call is queued, so the action runs once, after
    // this paint.
    if (afterFirstPaint)
        QTimer::singleShot(0, this, std::exchange(afterFirstPaint, nullptr));
    // Start-up measurement: the program tells when the window has been drawn and ends after
    // what follows the first paint (the hold reminder) has run.
    static bool probed = false;
    // The static flag makes the probe answer once per process.
    if (!probed && qEnvironmentVariable("QMP_STARTUP_PROBE") == u"1") {
        probed = true;
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }
}

void fmQMP460::ColorBox_DblClick(int index)
{
    Guard(QStringLiteral("fmQMP460_textGoodDateColor_DblClick"), Reporter::Msg, [&] {
        // index 0 to 2 chooses both the stored colour and its parameter name; a cancelled picker
        // changes nothing.
        quint32 bgr = quint32(m_params.goodDateColor[size_t(index)]);
        if (!Dialogs().pickColor(bgr))
            return true;
        const char *ids[] = {"GoodDateColorA", "GoodDateColorB", "GoodDateColorC"};
        // The parameter is saved first; the colour in memory and on screen changes only when
        // saving succeeds.
        if (SetParamValue(QString::fromLatin1(ids[index]), QString::number(bgr))) {
            m_params.goodDateColor[size_t(index)] = int(bgr);
            m_options->ShowColors(m_params.goodDateColor);
        }
        return true;
    });
}

// ---- printing the result list --------------------------------------------------------------

void fmQMP460::printList(const QString &title, double fontSize)
{
    // Counts and amount come from the list's total boxes; whether the amount is printed is the
    // policy's.
    const PrintTotals totals{m_list->totalText("textTRsvCount"), m_list->totalText("textMaxCount"), m_list->totalText("textTAmt"),
                             m_policy.printsTotalAmount()};
    const bool ok = PrintGrid(resultList(), title, QString(), fontSize, totals);
    SetBrowseMode();   // also clears the column marks
    // After the mode change, which clears the panel, so the result stays in view.
    DispMsg(LocalMsg(ok ? QStringLiteral("PrintOK") : QStringLiteral("ErrorPrint")));
    // Ends the busy state that cmdPrint_Click started.
    Dialogs().setBusy(false);
}

void fmQMP460::cmdPrint_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdPrint_Click"), Reporter::Msg, [&] {
        m_elaMsg->clear();
        Dialogs().setBusy(true);
        // The print configuration starts before the layouts are offered, so cancelling or leaving
        // the list can end it through SetBrowseMode.
        SetPrintCfgMode();
        const std::vector<ReportLayout> layouts = ReportLayouts(gvCnn);
        QStringList codes, names;
        for (const ReportLayout &l : layouts) {
            codes << l.code;
            names << l.name;
        }
        // With no layouts stored the picker is not shown and the column question follows.
        const int picked = codes.isEmpty() ? -1 : pickLayout(codes, names);
        // Layout code 99 is treated like no choice: the column question follows. Any other layout
        // marks its columns and prints at 9 point under its name.
        if (picked >= 0 && codes[picked] != u"99") {
            for (int col : layouts[size_t(picked)].columns)
                SetPrintField(resultList(), col);
            printList(names[picked], 9);
            return true;
        }
        // Busy is off while the question waits for an answer.
        Dialogs().setBusy(false);
        if (Dialogs().messageBox(DialogService::Icon::Question, AppTitle(), QStringLiteral("是否要選擇列印欄位?"),
                                 DialogService::Buttons::YesNo, DialogService::No) != DialogService::Yes) {
            Dialogs().setBusy(true);
            SetPrintField(resultList(), 0, true);
            printList(QString(), 11);
            return true;
        }
        // The user now marks columns by clicking their headings, then confirms.
        DispMsg(QStringLiteral("請點選標題區選擇要列印的欄位"));
        // The window stays in PrintCfg mode with busy off; leaving the list page or cancel ends
        // the choice.
        m_list->BeginPrintFieldSelect();
        return true;
    });
}

// ---- pages -------------------------------------------------------------------------------

void fmQMP460::onTabChanging(int newPage)
{
    // The signal comes after the change, so m_currentPage still holds the page being left.
    const int oldPage = m_currentPage;
    if (newPage == oldPage)
        return;
    // In the edit modes only the booking and menu pages may be chosen.
    if (!TabSwitchAllowed(m_mode, newPage)) {
        // Set back with signals blocked so this handler is not entered again for the return.
        QSignalBlocker block(m_tabPage);
        m_tabPage->setCurrentIndex(oldPage);
        return;
    }
    // The booking page chosen from the day grid opens the cell the user picked there.
    if (newPage == PageBooking && oldPage == PageDay && !m_skipSwitch && !m_listOpen
        && (m_mode == FormMode::Browse || m_mode == FormMode::Init)) {
        {
            // The tab returns to the day grid; the booking appears through OpenPickedCell instead,
            // and m_currentPage stays the day page.
            QSignalBlocker block(m_tabPage);
            m_tabPage->setCurrentIndex(PageDay);
        }
        if (!m_calPages->OpenPickedCell())
            DispMsg(QStringLiteral("請選擇一個廳別"));
        return;
    }
    // Recorded only after the change has passed both refusals.
    m_currentPage = newPage;
    // Leaving the list while print columns are chosen gives the choice up.
    if (m_mode == FormMode::PrintCfg && newPage != PageList) {
        // m_tabInitiated keeps SetBrowseMode from jumping to the list page.
        m_tabInitiated = true;
        SetBrowseMode();
        m_tabInitiated = false;
    }
    // Outside editing (menu tab off) the booking tab is switched off when left, unless a list open
    // is in progress.
    if (!m_listOpen && !m_tabPage->isTabEnabled(PageMenu) && newPage != PageBooking)
        m_tabPage->setTabEnabled(PageBooking, false);
    // One-shot: the first change after GetRecDetail set it skips the page loading below, since
    // GetRecDetail fills the pages itself.
    if (m_skipSwitch) {
        m_skipSwitch = false;
        return;
    }
    if (newPage == PageDay) {
        // From the day grid the booking page's tab opens the picked cell.
        if (m_mode != FormMode::AddNew && m_mode != FormMode::Update)
            m_tabPage->setTabEnabled(PageBooking, true);
        m_tabInitiated = true;
        if (m_mode != FormMode::AddNew && m_mode != FormMode::Update)
            SetBrowseMode();
        m_calPages->DispTblBook(control<QLineEdit>("textProcDate")->text());
        m_tabInitiated = false;
    } else if (newPage == PageCalendar) {
        // The calendar shows the processing date's month, or today's when no valid date is kept.
        m_calPages->DoCalendar(m_calPages->procDate().isValid() ? m_calPages->procDate() : QDate::currentDate());
        m_calPages->DoCalWithCDate();
    } else if (newPage == PageMenu) {
        // The menu page works on the booking page's list; the customer's earlier bookings beside it.
        m_menu->TakeFromBooking(control<FlexGrid>("fg1"));
        m_menu->LoadCustomerBookings(m_booking->text("txtCorpName"), m_booking->text("txtContact"), m_booking->text("txtRsvCode"));
    } else if (newPage == PageBooking) {
        // Back from the menu page, the dishes are copied to the booking page together with the
        // price code field.
        if (oldPage == PageMenu)
            m_menu->CopyToBooking(control<FlexGrid>("fg1"), m_booking->field("txtPriceCode"));
        QLineEdit *file = m_booking->field("txtFile");
        // A booking with no document name gets the default confirmation file.
        if (file->text().isEmpty())
            file->setText(QStringLiteral("_訂席確認單.xls"));
    }
    // User input is excluded so no click is handled while the new page finishes drawing.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (newPage == PageBooking)
        control("txtRsvCount")->setFocus();
}

bool fmQMP460::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the message panel clears it; the event still goes on to the normal handling.
    if (watched == m_elaMsg && event->type() == QEvent::MouseButtonPress)
        m_elaMsg->clear();
    return QMainWindow::eventFilter(watched, event);
}
