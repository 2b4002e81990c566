/*
 * Builds and runs the modal catalogue dialog. It has three tabs: set menus in fg0, the dishes of
 * the selected set in fg1, and the card printer page. Both grids are edited in place through
 * wireGrid, where every accepted cell goes straight to EditCell on gvCnn and the grid shows the
 * text that came back. The add and delete buttons first call AddSet, DeleteSet, AddDish or
 * DeleteDish, then change the grid rows to match. The expected order is construction, InitForm,
 * then EditMenu; fg1 is loaded only when the user moves from the set tab to the dish tab, which
 * m_lastPage tracks.
 */
#include "ui/catalogue/fmQMP160.h"
#include "core/data/DbConn.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "core/catalogue/MenuCatalogue.h"
#include "ui/widgets/uiEdit.h"
#include "ui/widgets/uiGridLoad.h"
#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace qmp::catalogue;

namespace {
// Integer forms of the two sheets, because wireGrid and moveNext take the sheet as an int and
// compare it with these.
constexpr int kSets = int(Sheet::Sets);
constexpr int kDishes = int(Sheet::Dishes);

// An application with no version set shows "1.0.0" in the header tooltip and in the first status
// message.
QString appVersion()
{
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral("1.0.0") : v;
}

// Turning off autoDefault stops a focused button from taking Enter in the dialog, so Enter reaches
// the grids' keyDown handler and moves the cursor instead.
QPushButton *makeButton(const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}
}

// One function-local hook is shared by every instance and is empty by default; PickPicture then
// falls back to QFileDialog.
fmQMP160::PickFileFn &fmQMP160::pickFileHook()
{
    static PickFileFn hook;
    return hook;
}

// Only the widgets are built here; no data is read until InitForm.
fmQMP160::fmQMP160(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmQMP160"));
    setWindowTitle(QStringLiteral("訂席菜單設定"));
    buildUi();
    resize(1100, 720);
}

fmQMP160::~fmQMP160() = default;

// The dialog lives on the stack only for the modal loop in EditMenu, which always returns true, so
// ShowForm does too.
bool fmQMP160::ShowForm(QWidget *parent)
{
    fmQMP160 w(parent);
    w.InitForm();
    return w.EditMenu();
}

// ---- layout ------------------------------------------------------------------

void fmQMP160::buildUi()
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    v->addWidget(buildHeader());
    tabMain = new QTabWidget;
    tabMain->setObjectName(QStringLiteral("tabMain"));
    // The tab indexes matter: 0 is sets and 1 is dishes, as read by onTabChanged and eventFilter.
    // The printer page is built last because it sets chkL2R, which buildDishPage creates.
    tabMain->addTab(buildSetPage(), QStringLiteral("MENU類別"));
    tabMain->addTab(buildDishPage(), QStringLiteral("菜式項目設定"));
    tabMain->addTab(buildPrinterPage(), QStringLiteral("印表機設定"));
    connect(tabMain, &QTabWidget::currentChanged, this, &fmQMP160::onTabChanged);
    // The filter on the tab bar lets eventFilter see mouse releases on tabs and move the focus
    // into that page's grid.
    tabMain->tabBar()->installEventFilter(this);
    v->addWidget(tabMain, 1);
    v->addWidget(buildStatusBar());
}

QWidget *fmQMP160::buildHeader()
{
    auto *head = new QFrame;
    head->setObjectName(QStringLiteral("elaHead"));
    head->setFrameShape(QFrame::StyledPanel);
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(8, 2, 8, 2);
    // The three labels are the program code, the bold centred title and today's date as formatted
    // by DBDateDisp.
    const QString texts[] = {QStringLiteral("QMP160"), QStringLiteral("訂席菜單設定"), DBDateDisp(QDate::currentDate())};
    for (int i = 0; i < 3; ++i) {
        auto *l = new QLabel(texts[i]);
        l->setObjectName(QStringLiteral("lblHead_%1").arg(i));
        QFont f = l->font();
        f.setPointSize(i == 1 ? 16 : 11);
        f.setBold(i == 1);
        l->setFont(f);
        // Only the title gets stretch factor 1, so it takes the spare width and stays centred
        // between the other two.
        h->addWidget(l, i == 1 ? 1 : 0, i == 1 ? Qt::AlignCenter : Qt::AlignVCenter);
        if (i == 0) {
            // The tooltip shows the executable's modification time, and only when the file can be
            // found.
            const QFileInfo exe(QCoreApplication::applicationFilePath());
            if (exe.exists())
                l->setToolTip(QStringLiteral("檔案日期:") + exe.lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        } else if (i == 1) {
            l->setToolTip(QStringLiteral("V") + appVersion());
        }
    }
    return head;
}

QWidget *fmQMP160::buildSetPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageSets"));
    auto *v = new QVBoxLayout(page);
    fg0 = new FlexGrid;
    fg0->setObjectName(QStringLiteral("fg0"));
    v->addWidget(fg0, 1);
    auto *buttons = new QHBoxLayout;
    cmdMatForm1 = makeButton("cmdMatForm1", QStringLiteral("印用料表格"));
    cmdAddNew = makeButton("cmdAddNew", QStringLiteral("&A 新增類別"));
    cmdDelete = makeButton("cmdDelete", QStringLiteral("&D 刪除類別"));
    cmdPrint = makeButton("cmdPrint", QStringLiteral("&P 列印"));
    buttons->addWidget(cmdMatForm1);
    buttons->addStretch();
    buttons->addWidget(cmdAddNew);
    buttons->addWidget(cmdDelete);
    buttons->addWidget(cmdPrint);
    v->addLayout(buttons);
    connect(cmdAddNew, &QPushButton::clicked, this, &fmQMP160::cmdAddNew_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &fmQMP160::cmdDelete_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &fmQMP160::cmdPrint_Click);
    connect(cmdMatForm1, &QPushButton::clicked, this, &fmQMP160::cmdMatForm1_Click);
    wireGrid(fg0, kSets);
    return page;
}

QWidget *fmQMP160::buildDishPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageDishes"));
    auto *v = new QVBoxLayout(page);
    fg1 = new FlexGrid;
    fg1->setObjectName(QStringLiteral("fg1"));
    v->addWidget(fg1, 1);

    // The picture board shares the dish page with fg1; showBoard makes one of them visible and
    // hides the other.
    elaImg = new QFrame;
    elaImg->setObjectName(QStringLiteral("elaImg"));
    auto *board = new QGridLayout(elaImg);
    board->setSpacing(6);
    for (int k = 0; k < BoardSize; ++k) {
        auto *img = new QLabel;
        img->setObjectName(QStringLiteral("imgItem_%1").arg(k));
        img->setFixedSize(160, 120);
        img->setScaledContents(true);
        img->setFrameShape(QFrame::Box);
        img->setAlignment(Qt::AlignCenter);
        auto *cap = new QLabel;
        cap->setObjectName(QStringLiteral("lblItemName_%1").arg(k));
        cap->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        cap->setFixedWidth(160);
        cap->setWordWrap(true);
        // Each frame uses two layout rows, the picture above its caption, six frames to a row. For
        // example, k = 7 puts the picture at row 2, column 1 and its caption at row 3, column 1.
        board->addWidget(img, (k / 6) * 2, k % 6, Qt::AlignHCenter);
        board->addWidget(cap, (k / 6) * 2 + 1, k % 6, Qt::AlignHCenter | Qt::AlignTop);
        imgItem << img;
        lblItemName << cap;
    }
    // The stretch on layout row 6 keeps frame rows 0 to 5 packed at the top of the board.
    board->setRowStretch(6, 1);
    // The board starts hidden, and boardShown reads this state.
    elaImg->hide();
    v->addWidget(elaImg, 1);

    auto *buttons = new QHBoxLayout;
    cmdAddMenuItem = makeButton("cmdAddMenuItem", QStringLiteral("&A新增項目"));
    cmdDelMenuItem = makeButton("cmdDelMenuItem", QStringLiteral("&D刪除項目"));
    cmdImage = makeButton("cmdImage", QStringLiteral("菜式圖檔"));
    cmdPrint8 = makeButton("cmdPrint8", QStringLiteral("印直式菜單"));
    chkL2R = new QCheckBox(QStringLiteral("直式菜單由左至右"));
    chkL2R->setObjectName(QStringLiteral("chkL2R"));
    buttons->addWidget(cmdAddMenuItem);
    buttons->addWidget(cmdDelMenuItem);
    buttons->addWidget(cmdImage);
    buttons->addStretch();
    buttons->addWidget(chkL2R);
    buttons->addWidget(cmdPrint8);
    v->addLayout(buttons);
    connect(cmdAddMenuItem, &QPushButton::clicked, this, &fmQMP160::cmdAddMenuItem_Click);
    connect(cmdDelMenuItem, &QPushButton::clicked, this, &fmQMP160::cmdDelMenuItem_Click);
    connect(cmdImage, &QPushButton::clicked, this, &fmQMP160::cmdImage_Click);
    connect(cmdPrint8, &QPushButton::clicked, this, &fmQMP160::cmdPrint8_Click);
    wireGrid(fg1, kDishes);
    // A right click picks the row under the mouse, not the current row. It makes that row current
    // and asks for its picture; clicks on fixed rows or below the last row do nothing.
    connect(fg1, &FlexGrid::mouseDown, this, [this](Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
        if (button != Qt::RightButton)
            return;
        const int row = fg1->mouseRow();
        if (row >= fg1->fixedRows() && row < fg1->rows()) {
            fg1->setRow(row);
            PickPicture(row);
        }
    });
    return page;
}

QWidget *fmQMP160::buildStatusBar()
{
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("elaStatus"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 2, 4, 2);
    cmdExit = makeButton("cmdExit", QStringLiteral("&Z結束"));
    // elaMsg is written only through setMsg. InitForm puts the user id in lblStatus and clears
    // lblMode.
    elaMsg = new QLabel;
    elaMsg->setObjectName(QStringLiteral("elaMsg"));
    elaMsg->setFrameShape(QFrame::Panel);
    elaMsg->setFrameShadow(QFrame::Sunken);
    lblStatus = new QLabel;
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFrameShape(QFrame::Panel);
    lblStatus->setFrameShadow(QFrame::Sunken);
    lblStatus->setMinimumWidth(100);
    lblMode = new QLabel;
    lblMode->setObjectName(QStringLiteral("lblMode"));
    lblMode->setFrameShape(QFrame::Panel);
    lblMode->setFrameShadow(QFrame::Sunken);
    lblMode->setMinimumWidth(100);
    h->addWidget(cmdExit);
    h->addWidget(elaMsg, 1);
    h->addWidget(lblStatus);
    h->addWidget(lblMode);
    connect(cmdExit, &QPushButton::clicked, this, &fmQMP160::cmdExit_Click);
    return bar;
}

// ---- grids -------------------------------------------------------------------

void fmQMP160::wireGrid(FlexGrid *grid, int sheet)
{
    const Sheet sh = Sheet(sheet);
    const QString name = grid->objectName();
    SetImeLatinColumns(grid, sheet == kSets ? QList<int>{1, 5} : QList<int>{1, 2, 5, 7, 8, 9});
    // Filtering the grid's view lets eventFilter catch its FocusIn.
    grid->view()->installEventFilter(this);
    // Fixed rows and any column that IsEditable rejects for this sheet cannot enter edit mode; the
    // user is told why.
    connect(grid, &FlexGrid::beforeEdit, this, [this, grid, sh](int row, int col, bool &cancel) {
        if (row < grid->fixedRows() || !IsEditable(sh, col)) {
            cancel = true;
            setMsg(QStringLiteral("本欄位不能修改"));
        }
    });
    // Column 0 holds the record number. EditCell receives both the stored text and the typed text.
    // A Refused or Failed outcome cancels the edit; any other outcome replaces the typed text with
    // r.text and clears the message.
    connect(grid, &FlexGrid::validateEdit, this, [this, grid, sh, name](int row, int col, QString &text, bool &cancel) {
        qmp::Guard(QStringLiteral("fmQMP160_") + name + QStringLiteral("_ValidateEdit"), Reporter::Log, [&] {
            const qint64 rno = grid->textMatrix(row, 0).toLongLong();
            const CellEdit r = EditCell(gvCnn, sh, rno, col, grid->textMatrix(row, col), text);
            if (r.outcome == CellEdit::Outcome::Refused || r.outcome == CellEdit::Outcome::Failed) {
                // Nothing was stored: the cell keeps the stored text and the reason is told.
                cancel = true;
                setMsg(r.reason);
                return;
            }
            text = r.text;
            setMsg(QString());
        });
    });
    // Column widths are refit after each edit, since the stored text may differ from what was
    // typed.
    connect(grid, &FlexGrid::afterEdit, this, [grid](int, int) { grid->autoSize(); });
    // Return, Enter or Tab outside edit mode moves to the next editable cell. F8 on the dish sheet
    // toggles the picture board only on a data row. Both keys are set to 0 so the grid does not
    // handle them again.
    connect(grid, &FlexGrid::keyDown, this, [this, grid, sheet](int &key, Qt::KeyboardModifiers) {
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) && !grid->isEditing()) {
            moveNext(grid, sheet);
            key = 0;
        } else if (key == Qt::Key_F8 && sheet == kDishes) {
            if (grid->row() >= grid->fixedRows())
                cmdImage_Click();
            key = 0;
        }
    });
    connect(grid, &FlexGrid::rowColChanged, this, [this, grid] {
        // Column 0 is the record number, so a data row's cursor landing there is pushed to column
        // 1.
        if (grid->col() == 0 && grid->row() >= grid->fixedRows() && grid->cols() > 1) {
            grid->setCol(1);
            return;
        }
        CheckIME(this, grid, grid->row(), grid->col());
    });
}

// At or past LastEditableCol the cursor wraps to column 1 of the next row, and on the last row it
// stays put; otherwise it moves one column right. For example, with last editable column 9, (3,9)
// goes to (4,1) and (3,4) goes to (3,5).
void fmQMP160::moveNext(FlexGrid *grid, int sheet)
{
    const int row = grid->row();
    if (row < grid->fixedRows())
        return;
    int col = grid->col() + 1;
    if (grid->col() >= LastEditableCol(Sheet(sheet))) {
        if (row + 1 >= grid->rows())
            return;  // the last row: the cursor stays
        grid->setCurrentCell(row + 1, 1);
        return;
    }
    // col can be 0 only when no column was current (col -1), and column 0 is never a target.
    if (col == 0)
        col = 1;
    grid->setCurrentCell(row, col);
}

bool fmQMP160::eventFilter(QObject *watched, QEvent *event)
{
    // When a grid's view gains focus, IMEMode_FG is applied for its current cell.
    if (event->type() == QEvent::FocusIn) {
        for (FlexGrid *g : {fg0, fg1})
            if (g && watched == g->view())
                IMEMode_FG(this, g, g->row(), g->col());
    } else if (event->type() == QEvent::MouseButtonRelease && tabMain && watched == tabMain->tabBar()) {
        // A click on a tab puts the focus into that page's grid.
        FlexGrid *g = tabMain->currentIndex() == 0 ? fg0 : tabMain->currentIndex() == 1 ? fg1 : nullptr;
        if (g)
            g->view()->setFocus();
    }
    // The base result is returned, so no event is consumed here.
    return QDialog::eventFilter(watched, event);
}

void fmQMP160::setMsg(const QString &text)
{
    elaMsg->setText(text);
}

QString fmQMP160::statusMessage() const
{
    return elaMsg->text();
}

// ---- load --------------------------------------------------------------------

void fmQMP160::InitForm()
{
    qmp::Guard(QStringLiteral("fmQMP160_Form_Load"), Reporter::Msg, [&] {
        // The status tooltip shows the database file for a file-based connection, otherwise
        // host/database.
        setMsg(QStringLiteral("V.") + appVersion());
        lblStatus->setText(gvUserID);
        const ConnInfo ci = ParseConnStr(gvCnn.connectionString());
        lblStatus->setToolTip(ci.file.isEmpty() ? ci.host + QLatin1Char('/') + ci.database : ci.file);
        lblMode->clear();
        tabMain->setCurrentIndex(0);
        // Setting m_lastPage to 0 means the first switch to the dish tab loads fg1.
        m_lastPage = 0;
        fg0->setFormatString(FormatString(Sheet::Sets));
        LoadFG(fg0, SetsSql());
        // The column count is set after LoadFG, to the sheet's column count plus one for the
        // record-number column 0.
        fg0->setCols(Columns(Sheet::Sets).size() + 1);
        fg0->autoSize();
        fg0->setColAlignment(1, FlexGrid::AlignLeftCenter);
        fg0->setEditable(true);
        fg1->setFormatString(FormatString(Sheet::Dishes));
        fg1->setCols(Columns(Sheet::Dishes).size() + 1);
        // fg1 gets only its titles and header row here; its dishes come from Setfg1.
        fg1->setRows(1);
        // m_loaded is set only after every step above has run through, so EditMenu repeats
        // InitForm when the load stopped early.
        m_loaded = true;
    });
}

bool fmQMP160::EditMenu()
{
    // InitForm runs only when it has not completed yet. exec blocks until the dialog is hidden,
    // for example by cmdExit_Click.
    m_editing = true;
    if (!m_loaded)
        InitForm();
    exec();
    return true;
}

void fmQMP160::Setfg1()
{
    qmp::Guard(QStringLiteral("fmQMP160_Setfg1"), Reporter::Msg, [&] {
        const int r = fg0->row();
        // The price code comes from fg0 column 1 of the current row, or is empty when no data row
        // is selected. It is trimmed and passed as the one parameter of DishesSql.
        const QString priceCode = r >= fg0->fixedRows() && r < fg0->rows() ? fg0->textMatrix(r, 1) : QString();
        fg1->setFormatString(FormatString(Sheet::Dishes));
        LoadFG(fg1, DishesSql(), false, {qmp::TrimBlanks(priceCode)});
        fg1->setCols(Columns(Sheet::Dishes).size() + 1);
        fg1->autoSize();
        fg1->setEditable(true);
    });
}

void fmQMP160::onTabChanged(int index)
{
    // Entering the dish tab shows the grid rather than the board. fg1 is reloaded only when coming
    // from the set tab with a data row selected: 0→1 reloads, while 2→1 keeps fg1 as it was.
    if (index == 1) {
        if (boardShown())
            showBoard(false);
        if (m_lastPage == 0 && fg0->row() >= fg0->fixedRows() && fg0->rows() > fg0->fixedRows())
            Setfg1();
    }
    m_lastPage = index;
}

// ---- set menus ---------------------------------------------------------------

void fmQMP160::cmdAddNew_Click()
{
    qmp::Guard(QStringLiteral("fmQMP160_cmdAddNew_Click"), Reporter::Msg, [&] {
        TrSetRecord rec;
        // AddSet fills rec with the stored record, including its record number. On failure only a
        // message box appears and the grid is unchanged.
        if (!AddSet(gvCnn, rec)) {
            SureRequest q;
            q.msg = QStringLiteral("無法新增菜式類別");
            q.title = QStringLiteral("訊息視窗");
            Dialogs().sureShowMsg(q);
            return;
        }
        // The new row has ten tab-separated cells in grid column order: the record number in
        // column 0, "0" in column 5 and the last three left empty.
        const QStringList cells{QString::number(rec.RNo), rec.PriceCode, rec.SetName, rec.SetDscp, rec.SetType,
                                QStringLiteral("0"), rec.Remark, QString(), QString(), QString()};
        fg0->addItem(cells.join(QLatin1Char('\t')));
        // addItem appends at the end, so the new row is the last one. It is scrolled to the top
        // and the cursor goes to its first editable column.
        const int row = fg0->rows() - 1;
        fg0->setTopRow(row);
        fg0->autoSize();
        fg0->setCurrentCell(row, 1);
        fg0->view()->setFocus();
    });
}

// Deletes the current data row of a grid after the confirmation; remove deletes its record.
void fmQMP160::deleteCurrentRow(FlexGrid *grid, const std::function<bool(qint64)> &remove)
{
    // Nothing happens without a current data row or when the user does not confirm.
    const int row = grid->row();
    if (row < grid->fixedRows() || row >= grid->rows())
        return;
    SureRequest q;
    q.msg = QStringLiteral("確定要刪除?");
    q.title = QStringLiteral("訊息視窗");
    if (!Dialogs().sureShowMsg(q))
        return;
    // When remove reports failure, the row stays and gvMsg is shown.
    if (!remove(grid->textMatrix(row, 0).toLongLong())) {
        setMsg(gvMsg);
        return;
    }
    grid->removeItem(row);
    // The selection stays at the same index, or moves to the new last row. For example, with one
    // fixed row and data rows 1 to 4, deleting row 4 leaves 4 rows and selects row 3.
    if (grid->rows() > grid->fixedRows())
        grid->setRow(std::min(row, grid->rows() - 1));
}

void fmQMP160::cmdDelete_Click()
{
    // The set's dishes stay in the catalogue.
    qmp::Guard(QStringLiteral("fmQMP160_cmdDelete_Click"), Reporter::Msg,
               [&] { deleteCurrentRow(fg0, [](qint64 rno) { return DeleteSet(gvCnn, rno); }); });
}

// ---- dishes ------------------------------------------------------------------

void fmQMP160::cmdAddMenuItem_Click()
{
    qmp::Guard(QStringLiteral("fmQMP160_cmdAddMenuItem_Click"), Reporter::Msg, [&] {
        // The current dish row is scrolled to the top before the new row is appended.
        if (fg1->rows() > fg1->fixedRows() && fg1->row() >= fg1->fixedRows())
            fg1->setTopRow(fg1->row());
        const int setRow = fg0->row();
        if (setRow < fg0->fixedRows() || setRow >= fg0->rows()) {
            setMsg(QStringLiteral("無法新增菜式"));
            return;
        }
        TrSetItemRecord rec;
        // The new dish belongs to the set in fg0's current row, identified by its column 1 price
        // code.
        if (!AddDish(gvCnn, fg0->textMatrix(setRow, 1), rec)) {
            setMsg(QStringLiteral("無法新增菜式"));
            return;
        }
        // The new row has fourteen cells: the record number, price code, item number, KPtype in
        // column 8 and the current time in column 11.
        const QStringList cells{QString::number(rec.RNo), rec.PriceCode, qmp::CellText(rec.ItemNo), QString(), QString(), QString(),
                                QString(), QString(), rec.KPtype, QString(), QString(),
                                QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")), QString(), QString()};
        fg1->addItem(cells.join(QLatin1Char('\t')));
        // The cursor goes to column 3, the dish name, on the appended row.
        fg1->setCurrentCell(fg1->rows() - 1, 3);
        fg1->autoSize();
        fg1->view()->setFocus();
    });
}

void fmQMP160::cmdDelMenuItem_Click()
{
    qmp::Guard(QStringLiteral("fmQMP160_cmdDelMenuItem_Click"), Reporter::Msg,
               [&] { deleteCurrentRow(fg1, [](qint64 rno) { return DeleteDish(gvCnn, rno); }); });
}

void fmQMP160::PickPicture(int row)
{
    qmp::Guard(QStringLiteral("fmQMP160_fg1_MouseDown"), Reporter::Msg, [&] {
        if (row < fg1->fixedRows() || row >= fg1->rows())
            return;
        const QString folder = PictureFolder();
        const QString filter = QStringLiteral("Picture (*.bmp *.jpg *.BMP *.JPG)");
        // The hook, when set, replaces the modal file dialog.
        const QString chosen = pickFileHook() ? pickFileHook()(this, folder, filter)
                                              : QFileDialog::getOpenFileName(this, QString(), folder, filter);
        if (chosen.isEmpty())
            return;  // cancelled: nothing changes
        // StoredPictureName returns empty for a file it does not accept; the message asks for a
        // file name from the picture folder.
        const QString name = StoredPictureName(chosen);
        if (name.isEmpty()) {
            setMsg(QStringLiteral("影像檔名必須是影像目錄下的檔名"));
            return;
        }
        // Column 5 of the row and the stored record both get the converted name, not the full path
        // chosen.
        fg1->setTextMatrix(row, 5, name);
        SetDishPicture(gvCnn, fg1->textMatrix(row, 0).toLongLong(), name);
        fg1->autoSize();
    });
}

// ---- picture board -------------------------------------------------------------

bool fmQMP160::boardShown() const
{
    // isHidden reports the board's own state even while the dialog itself is not shown.
    return !elaImg->isHidden();
}

void fmQMP160::showBoard(bool on)
{
    elaImg->setVisible(on);
    fg1->setVisible(!on);
    // The button caption names the view that the next click will show.
    cmdImage->setText(on ? QStringLiteral("菜式列表") : QStringLiteral("菜式圖檔"));
}

void fmQMP160::cmdImage_Click()
{
    qmp::Guard(QStringLiteral("fmQMP160_cmdImage_Click"), Reporter::Msg, [&] {
        // With no dish rows the board is never shown.
        if (fg1->rows() <= fg1->fixedRows())
            return;
        if (boardShown()) {
            showBoard(false);
            return;
        }
        // The board is refilled each time it opens, so it reflects fg1's rows at that moment.
        fillBoard();
        showBoard(true);
    });
}

void fmQMP160::fillBoard()
{
    // All frames are reset first so none keeps a picture or caption from an earlier fill.
    for (int k = 0; k < BoardSize; ++k) {
        imgItem[k]->clear();
        imgItem[k]->setProperty("tag", QString());
        imgItem[k]->setToolTip(QString());
        lblItemName[k]->clear();
        lblItemName[k]->setProperty("tag", QString());
        imgItem[k]->setVisible(true);
        lblItemName[k]->setVisible(true);
    }
    QVector<DishPicture> dishes;
    // Each dish supplies fg1 columns 3, 4 and 5; column 5 is the stored picture name.
    for (int r = fg1->fixedRows(); r < fg1->rows(); ++r)
        dishes.push_back({fg1->textMatrix(r, 3), fg1->textMatrix(r, 4), fg1->textMatrix(r, 5)});
    const QVector<BoardFrame> frames = PictureBoard(dishes);
    // Frames are filled in the order PictureBoard returns them. The caption's "tag" holds the
    // description, and the picture's "tag" holds the path only when the file loaded as an image.
    for (int k = 0; k < frames.size(); ++k) {
        lblItemName[k]->setText(frames[k].caption);
        lblItemName[k]->setProperty("tag", frames[k].description);
        imgItem[k]->setToolTip(frames[k].description);
        if (!frames[k].path.isEmpty()) {
            // Loaded as an image only: the file is read, never opened with another program.
            const QPixmap pm(frames[k].path);
            if (!pm.isNull()) {
                imgItem[k]->setPixmap(pm);
                imgItem[k]->setProperty("tag", frames[k].path);
            }
        }
    }
    // Frames left without a caption are hidden, so the board shows only as many frames as
    // PictureBoard produced.
    for (int k = 0; k < BoardSize; ++k)
        if (lblItemName[k]->text().isEmpty()) {
            imgItem[k]->setVisible(false);
            lblItemName[k]->setVisible(false);
        }
}

// ---- exit --------------------------------------------------------------------

void fmQMP160::cmdExit_Click()
{
    setMsg(QString());
    // Hiding the dialog ends the exec loop in EditMenu.
    hide();
}
