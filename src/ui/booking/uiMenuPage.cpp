/*
 * Builds the booking window's menu page and moves dish rows between its grids. The grids are the
 * catalogue's set menus, the chosen set's items, the booking's own list and the customer's earlier
 * bookings, with a picture label beside them. Catalogue rows reach the item grid through
 * showItems, which copies them, fills the cost column when a stock connection is open and rebuilds
 * the outline. Each list command reads the booking grid into a DishList with RowsOf, applies a
 * core rule, writes it back with SetRows, reselects a row and calls afterListChange. SetupGrids
 * must run before any loading, and SetupCostControls decides whether costs are read and which cost
 * commands appear.
 */
#include "ui/booking/uiMenuPage.h"
#include "core/booking/BookingFormRules.h"
#include "core/booking/BookingStore.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Logs.h"
#include "core/catalogue/MenuCatalogue.h"
#include "core/data/Messages.h"
#include "core/base/QmpError.h"
#include "core/base/UserSettings.h"
#include "ui/catalogue/fmQMP160.h"
#include "ui/catalogue/fmShowPic.h"
#include "ui/widgets/uiGridLoad.h"
#include "ui/widgets/uiPageParts.h"
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qmp;
using namespace qmp::ui;
using namespace qmp::menu;
namespace cost = qmp::cost;

namespace {
// The columns a cost view hides: foreign name, kind, kitchen, description, code.
constexpr int kDetailCols[] = {ColForeign, ColType, ColKPType, ColDscp, ColCode};
// The three buttons that showCommands in SetupCostControls shows or hides together; each name must
// match a button made in the constructor, because the findChild result is used without a null
// check.
const char *const kCostCommands[] = {"cmdCalcCost", "cmdDispCost", "cmdDispCost2"};
}

// Widgets are made through the Field, Button and Check helpers and found again later by object
// name, so those names are part of how the page works. Rows 0 and 1 of the layout hold the set
// menus and their items, and rows 2 and 3 hold the booking's list and the right-hand column.
uiMenuPage::uiMenuPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pageMenu"));
    auto *g = new QGridLayout(this);

    // Set menus.
    auto *setHead = new QHBoxLayout;
    setHead->addWidget(new QLabel(QStringLiteral("訂席桌菜")));
    setHead->addStretch();
    // The price code of the chosen set menu, carried to the booking when the page is left.
    m_txtPriceCodeSet = Field("txtPriceCodeSet", this);
    m_txtPriceCodeSet->hide();
    g->addLayout(setHead, 0, 0);
    m_fgTRSET = Grid("fgTRSET");
    g->addWidget(m_fgTRSET, 1, 0);
    // Moving to another set menu shows that set's items and stores its price code.
    connect(m_fgTRSET, &FlexGrid::rowColChanged, this, &uiMenuPage::fgTRSET_RowChange);

    // Items of the chosen set menu, search boxes, cost view.
    auto *itemHead = new QHBoxLayout;
    itemHead->addWidget(new QLabel(QStringLiteral("菜色明細")));
    m_txtFindText = Field("txtFindText");
    m_txtFindText->setPlaceholderText(QStringLiteral("菜名"));
    m_txtFindText->setToolTip(QStringLiteral("尋找菜名 (Enter)"));
    m_txtFindText->setMinimumWidth(100);
    // Enter in the search box and the button both run cmdFindItem_Click.
    connect(m_txtFindText, &QLineEdit::returnPressed, this, &uiMenuPage::cmdFindItem_Click);
    itemHead->addWidget(m_txtFindText);
    connect(Button("cmdFindItem", QStringLiteral("尋找菜名"), this), &QPushButton::clicked, this, &uiMenuPage::cmdFindItem_Click);
    // The button pointer went into connect, so it is looked up again by its object name to place
    // it in the row.
    itemHead->addWidget(findChild<QPushButton *>(QStringLiteral("cmdFindItem")));
    m_txtFindItem = Field("txtFindItem");
    m_txtFindItem->setPlaceholderText(QStringLiteral("列出菜名"));
    m_txtFindItem->setToolTip(QStringLiteral("列出名稱含有此文字的菜色 (Enter)"));
    m_txtFindItem->setMinimumWidth(100);
    connect(m_txtFindItem, &QLineEdit::returnPressed, this, &uiMenuPage::txtFindItem_Enter);
    itemHead->addWidget(m_txtFindItem);
    itemHead->addStretch();
    auto *dispCost = Button("cmdDispCost", QStringLiteral("顯示"));
    dispCost->setToolTip(QStringLiteral("切換成本 / 明細"));
    // The width is capped at the caption's width plus 24 pixels, so the button never grows wider
    // than its text needs.
    dispCost->setMaximumWidth(dispCost->fontMetrics().horizontalAdvance(dispCost->text()) + 24);
    // The cost buttons start hidden; only SetupCostControls shows them.
    dispCost->hide();
    connect(dispCost, &QPushButton::clicked, this, &uiMenuPage::cmdDispCost_Click);
    itemHead->addWidget(dispCost);
    // Costs are shown to the cost groups; the box remembers a user's wish not to see them.
    auto *noCost = Check("chkNotDispCost", QStringLiteral("不顯示"));
    noCost->setToolTip(QStringLiteral("不顯示成本 (下次啟動生效)"));
    noCost->hide();
    // The choice is saved at once under the executable's settings section and is read back the
    // next time SetupCostControls runs.
    connect(noCost, &QCheckBox::clicked, this, [](bool on) {
        SaveSetting(QStringLiteral("QMP"), gvExeName, QStringLiteral("chkNotDispCost"), on ? QStringLiteral("Y") : QStringLiteral("N"));
    });
    itemHead->addWidget(noCost);
    auto *edit = Button("cmdEditMenu", QStringLiteral("菜色新增"));
    connect(edit, &QPushButton::clicked, this, [this] {
        fmQMP160::ShowForm(window());
        // The set menus are reloaded after the editing form returns, so the grid picks up changes
        // made there.
        LoadSetMenus();
    });
    itemHead->addWidget(edit);
    g->addLayout(itemHead, 0, 1);
    m_fgTRSetItem = Grid("fgTRSetItem");
    g->addWidget(m_fgTRSetItem, 1, 1);
    connect(m_fgTRSetItem, &FlexGrid::rowColChanged, this, &uiMenuPage::fgTRSetItem_RowChange);

    // The booking's list and its commands.
    auto *listHead = new QHBoxLayout;
    listHead->addWidget(new QLabel(QStringLiteral("本次訂席菜單")));
    const std::pair<const char *, QString> commands[] = {
        {"cmdSelectItem", QStringLiteral("選取")}, {"cmdSelectAll", QStringLiteral("全選")}, {"cmdRemoveItem", QStringLiteral("移除")},
        {"cmdUp", QStringLiteral("上移")},          {"cmdDown", QStringLiteral("下移")},      {"cmdSetItemNo", QStringLiteral("編號")},
        {"cmdTrItemMemo", QStringLiteral("菜色備註")}};
    // This array runs parallel to commands: handler i serves the button built from commands[i], so
    // a new command needs its handler at the same position.
    const std::function<void()> handlers[] = {[this] { cmdSelectItem_Click(); }, [this] { cmdSelectAll_Click(); },
                                              [this] { cmdRemoveItem_Click(); }, [this] { cmdUp_Click(); },
                                              [this] { cmdDown_Click(); },       [this] { cmdSetItemNo_Click(); },
                                              [this] { cmdTrItemMemo_Click(); }};
    for (size_t i = 0; i < std::size(commands); ++i) {
        auto *b = Button(commands[i].first, commands[i].second);
        // Narrow buttons, so that the memo box beside them keeps its room.
        b->setMaximumWidth(b->fontMetrics().horizontalAdvance(commands[i].second) + 24);
        connect(b, &QPushButton::clicked, this, handlers[i]);
        listHead->addWidget(b);
    }
    m_txtItemRemark = Field("txtItemRemark");
    m_txtItemRemark->setToolTip(QStringLiteral("菜式說明 (本次訂席)"));
    m_txtItemRemark->setMinimumWidth(140);
    // textEdited fires only on the user's typing and not on setText, so filling the box from
    // fgRsvTRItem_RowChange does not write back into the grid.
    connect(m_txtItemRemark, &QLineEdit::textEdited, this, &uiMenuPage::txtItemRemark_Change);
    // A stretch factor of 1 gives the remark box the spare width of the row.
    listHead->addWidget(m_txtItemRemark, 1);
    auto *calc = Button("cmdCalcCost", QStringLiteral("計算"));
    calc->setToolTip(QStringLiteral("點餐成本、毛利、毛利率"));
    calc->setMaximumWidth(calc->fontMetrics().horizontalAdvance(calc->text()) + 24);
    calc->hide();
    connect(calc, &QPushButton::clicked, this, &uiMenuPage::cmdCalcCost_Click);
    listHead->addWidget(calc);
    auto *dispCost2 = Button("cmdDispCost2", QStringLiteral("顯示"));
    dispCost2->setToolTip(QStringLiteral("切換成本 / 明細"));
    dispCost2->setMaximumWidth(dispCost2->fontMetrics().horizontalAdvance(dispCost2->text()) + 24);
    dispCost2->hide();
    connect(dispCost2, &QPushButton::clicked, this, &uiMenuPage::cmdDispCost2_Click);
    listHead->addWidget(dispCost2);
    g->addLayout(listHead, 2, 0);
    m_fgRsvTRItem = Grid("fgRsvTRItem");
    g->addWidget(m_fgRsvTRItem, 3, 0);
    connect(m_fgRsvTRItem, &FlexGrid::rowColChanged, this, &uiMenuPage::fgRsvTRItem_RowChange);

    // Picture, customer history and the booking's special note.
    auto *right = new QVBoxLayout;
    auto *histHead = new QHBoxLayout;
    histHead->addWidget(new QLabel(QStringLiteral("客戶訂席記錄")));
    histHead->addStretch();
    right->addLayout(histHead);
    auto *histRow = new QHBoxLayout;
    m_fgCustRec = Grid("fgCustRec");
    // A click, not a row change, loads an earlier booking's dishes, so moving through the history
    // with the keys loads nothing.
    connect(m_fgCustRec, &FlexGrid::clicked, this, &uiMenuPage::fgCustRec_Click);
    histRow->addWidget(m_fgCustRec, 1);
    m_image = new QLabel;
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setFixedSize(200, 150);
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setFrameShape(QFrame::StyledPanel);
    m_image->setToolTip(QStringLiteral("菜色圖片 (按一下放大)"));
    // The label has no click signal; the event filter turns a mouse release on it into
    // Image1_Click.
    m_image->installEventFilter(this);
    histRow->addWidget(m_image, 0, Qt::AlignTop);
    right->addLayout(histRow, 1);
    auto *noteRow = new QHBoxLayout;
    noteRow->addWidget(new QLabel(QStringLiteral("特殊事項")));
    auto *rmk = Field("txtSpecRmk");
    // Click focus keeps the note out of the tab order while it can still be edited.
    rmk->setFocusPolicy(Qt::ClickFocus);
    noteRow->addWidget(rmk);
    right->addLayout(noteRow);
    g->addLayout(right, 3, 1);
    // Rows 1 and 3 and both columns share the extra space equally, so the four grids grow
    // together.
    g->setRowStretch(1, 1);
    g->setRowStretch(3, 1);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
}

uiMenuPage::~uiMenuPage() = default;

bool uiMenuPage::eventFilter(QObject *watched, QEvent *event)
{
    // The event is still handed on to the base filter and its result returned, so the release is
    // never consumed here.
    if (watched == m_image && event->type() == QEvent::MouseButtonRelease)
        Image1_Click();
    return QWidget::eventFilter(watched, event);
}

void uiMenuPage::msg(const QString &text)
{
    // Without a status callback from the window, messages are dropped.
    if (dispMsg)
        dispMsg(text);
}

bool uiMenuPage::hasStock() const
{
    return m_costs.available();
}

// Each grid gets its heading format and is cut back to the single heading row.
void uiMenuPage::SetupGrids()
{
    const std::pair<const char *, QString> heads[] = {
        {"fgTRSET", QStringLiteral("價 別|訂席桌菜|說  明|價格|備註說明")},
        {"fgTRSetItem", DishGridHeading()},
        {"fgRsvTRItem", DishGridHeading()},
        {"fgCustRec", QStringLiteral("訂席日期|時段|宴客主題|聯絡人|桌金|聯絡電話|行動|訂席編號")}};
    for (const auto &[name, head] : heads) {
        // The grid is found by the object name given in the constructor and is used without a
        // check, so the names in heads must match.
        FlexGrid *g = findChild<FlexGrid *>(QString::fromLatin1(name));
        g->setFormatString(head);
        g->setRows(1);
    }
    // The item grids open in the detail view: the cost column comes with the cost view.
    for (FlexGrid *g : {m_fgTRSetItem, m_fgRsvTRItem}) {
        // The item grids open in the detail view: the cost column is hidden until toggleCost shows
        // it, and the picture-file column is never shown.
        g->setColHidden(ColCost, true);
        g->setColHidden(ColImgFile, true);
        g->setOutlineCol(ColName);
        g->autoSize();
    }
    m_fgTRSET->autoSize();
    m_fgCustRec->autoSize();
}

bool uiMenuPage::LoadSetMenus()
{
    const GridQuery q = SetMenus();
    const int cols = m_fgTRSET->cols();
    // The return value is whether LoadFG found any rows.
    const bool any = LoadFG(m_fgTRSET, q.sql, false, q.params);
    m_fgTRSET->setCols(cols); // the loader adds an empty last column
    // Making the heading row current means no set menu is chosen yet, and fgTRSET_RowChange
    // ignores that row.
    m_fgTRSET->setRow(0);
    m_fgTRSET->autoSize();
    return any;
}

void uiMenuPage::SetupCostControls(bool costGroup, const QString &stockConnStr, const QString &calcTRSetCost)
{
    // Only "Y" after trimming and upper-casing turns the check on, so " y " counts and "yes" does
    // not.
    m_calcSetCost = calcTRSetCost.trimmed().toUpper() == u"Y";
    auto *noCost = findChild<QCheckBox *>(QStringLiteral("chkNotDispCost"));
    // m_costShown and the three cost buttons always change together through this helper.
    const auto showCommands = [this](bool on) {
        m_costShown = on;
        for (const char *b : kCostCommands)
            findChild<QWidget *>(QString::fromLatin1(b))->setVisible(on);
    };
    // Everything is switched off first, so a repeated call that ends early leaves no commands or
    // connection from an earlier call.
    m_costShown = false;
    findChild<QWidget *>(QStringLiteral("cmdCalcCost"))->setVisible(false);
    noCost->setVisible(false);
    // The cache drops its pointer before m_stock is reset, so it never holds a freed connection.
    m_costs.setConnection(nullptr);
    m_stock.reset();
    // Clearing the flag lets each new setup warn once again when costs cannot be read.
    m_costWarned = false;
    if (!costGroup)
        return;
    if (stockConnStr.isEmpty()) {
        // A cost group with no stock string sees the cost commands, but fillCosts returns early
        // without m_stock, so no cost values are filled.
        showCommands(true);
        return;
    }
    auto stock = std::make_unique<DbConn>(QStringLiteral("qmp_stock"));
    if (!ConnectADO(stockConnStr, *stock)) {
        // The connection string is masked before logging. On failure the local DbConn is destroyed
        // and all cost controls stay hidden.
        WriteLog(MaskConnStr(stockConnStr) + QStringLiteral(":") + LocalMsg(QStringLiteral("Connect_WNL_Fail")));
        return;
    }
    m_stock = std::move(stock);
    m_costs.setConnection(m_stock.get());
    // The recipes and stock prices of the whole catalogue are read once here, so that showing a
    // booking or a set menu costs no stock read; dishes outside the catalogue are read when listed.
    Guard(QStringLiteral("fmQMP460_LoadCosts"), Reporter::Log, [&] { m_costs.prefetch(ItemsNamed(gvCnn, QString())); });
    // With no stored setting the default "N" leaves the box unchecked, so the cost commands are
    // shown.
    noCost->setChecked(GetSetting(QStringLiteral("QMP"), gvExeName, QStringLiteral("chkNotDispCost"), QStringLiteral("N")) == u"Y");
    noCost->setVisible(true);
    showCommands(!noCost->isChecked());
}

// ---- grids and rows ------------------------------------------------------------------------

DishList uiMenuPage::RowsOf(const FlexGrid *grid)
{
    // Only the rows below the fixed heading rows are read, each as DishCols cells in column order;
    // a grid with only its heading gives an empty list.
    DishList rows;
    for (int r = grid->fixedRows(); r < grid->rows(); ++r) {
        DishRow row;
        for (int c = 0; c < DishCols; ++c)
            row << grid->textMatrix(r, c);
        rows << row;
    }
    return rows;
}

void uiMenuPage::SetRows(FlexGrid *grid, const DishList &rows)
{
    // The caller's redraw state is put back rather than forced on, so a call inside a RedrawPause
    // leaves drawing paused.
    const bool redraw = grid->redraw();
    grid->setRedraw(false);
    grid->setRows(grid->fixedRows());
    // Narrow grids are widened to DishCols; wider grids keep their extra columns.
    if (grid->cols() < DishCols)
        grid->setCols(DishCols);
    QVector<QStringList> cells(rows.begin(), rows.end());
    grid->appendRows(std::move(cells));
    grid->setRedraw(redraw);
}

void uiMenuPage::RefreshMenu(FlexGrid *grid)
{
    for (int r = grid->fixedRows(); r < grid->rows(); ++r) {
        // Every data row is marked as a subtotal so it becomes an outline node. Type "S2", after
        // trimming and upper-casing (" s2" too), goes on level 1 and every other type on level 0.
        grid->setIsSubtotal(r, true);
        grid->setRowOutlineLevel(r, grid->textMatrix(r, ColType).trimmed().toUpper() == u"S2" ? 1 : 0);
    }
    grid->autoSize();
}

void uiMenuPage::fillCosts(DishList &rows, const QVector<cost::Cents> *prices)
{
    // Without a stock connection the rows are left as they are and no warning is given.
    if (!m_stock)
        return;
    // m_costWarned limits the status message to one per SetupCostControls call, however many lists
    // fail.
    if (!m_costs.fillCosts(rows, prices) && !m_costWarned) {
        m_costWarned = true;
        msg(QStringLiteral("成本資料無法讀取 (庫存資料庫未連線), 不計算成本"));
    }
}

void uiMenuPage::showItems(const DishList &rows)
{
    // Costs go into a copy, so the caller's rows are unchanged.
    DishList withCosts = rows;
    fillCosts(withCosts);
    SetRows(m_fgTRSetItem, withCosts);
    RefreshMenu(m_fgTRSetItem);
}

void uiMenuPage::afterListChange()
{
    RefreshMenu(m_fgRsvTRItem);
    if (m_calcSetCost)
        CalcSetCost(m_fgRsvTRItem, cost::LeadingCents(tableAmount ? tableAmount().remove(QLatin1Char(',')) : QString()));
}

void uiMenuPage::selectBookingRow(int row)
{
    m_fgRsvTRItem->setRow(row);
    // Only a data row is scrolled into view at its name cell; a heading row is just made current.
    if (row >= m_fgRsvTRItem->fixedRows())
        m_fgRsvTRItem->showCell(row, ColName);
}

// ---- catalogue side ------------------------------------------------------------------------

void uiMenuPage::fgTRSET_RowChange()
{
    Guard(QStringLiteral("fmQMP460_fgTRSET_RowColChange"), Reporter::Log, [&] {
        // The heading row is ignored. Column 0 of a set menu row is its price code, kept in the
        // hidden field for CopyToBooking.
        const int r = m_fgTRSET->row();
        if (r < m_fgTRSET->fixedRows())
            return;
        const QString code = m_fgTRSET->textMatrix(r, 0);
        m_txtPriceCodeSet->setText(code);
        showItems(SetItemsOf(gvCnn, code));
    });
}

void uiMenuPage::fgTRSetItem_RowChange()
{
    const int r = m_fgTRSetItem->row();
    // rowColChanged also fires on column moves within the same row; the stored row skips reloading
    // the same picture.
    if (r == m_lastItemRow)
        return;
    m_lastItemRow = r;
    // Only a plain name inside the picture folder is opened; anything else shows no picture.
    const QString path = r >= m_fgTRSetItem->fixedRows() ? catalogue::PicturePath(m_fgTRSetItem->textMatrix(r, ColImgFile)) : QString();
    QPixmap pic;
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        QImageReader reader(path);
        // Auto-transform applies the orientation stored in the image file, so turned photos show
        // upright.
        reader.setAutoTransform(true);
        const QImage img = reader.read();   // an unreadable file gives a null image: no picture, no box
        if (!img.isNull())
            pic = QPixmap::fromImage(img.scaled(m_image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // A null pixmap clears the previous picture when the row has none.
    m_image->setPixmap(pic);
    // The tag is kept only when a picture is shown, so Image1_Click does nothing otherwise.
    m_imageTag = pic.isNull() ? QString() : path;
}

void uiMenuPage::Image1_Click()
{
    const int r = m_fgTRSetItem->row();
    // The file is checked again at click time, in case it was removed after it was shown.
    if (m_imageTag.isEmpty() || !QFileInfo(m_imageTag).isFile() || r < m_fgTRSetItem->fixedRows())
        return;
    fmShowPic::ShowForm(m_imageTag, m_fgTRSetItem->textMatrix(r, ColName), m_fgTRSetItem->textMatrix(r, ColDscp), window());
}

void uiMenuPage::cmdFindItem_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdFindItem_Click"), Reporter::Log, [&] {
        // The status is cleared first so an old message never stays beside new results.
        msg(QString());
        if (m_fgTRSET->rows() <= m_fgTRSET->fixedRows()) {
            msg(QStringLiteral("沒有可以尋找的項目"));
            return;
        }
        const QString text = m_txtFindText->text().trimmed();
        if (text.isEmpty())
            return;
        // Matches are reduced to distinct names before display, unlike txtFindItem_Enter, which
        // lists every match.
        const DishList hits = DistinctNames(ItemsNamed(gvCnn, text));
        if (hits.isEmpty()) {
            SureRequest sure;
            sure.msg = QStringLiteral("沒有符合條件的項目");
            sure.title = QStringLiteral("訊息視窗");
            sure.okTitle = QStringLiteral("確定");
            sure.cancelTitle = QStringLiteral("取消");
            Dialogs().sureShowMsg(sure);
            return;
        }
        // Any hits replace the item grid's rows.
        showItems(hits);
        if (hits.size() == 1) {
            // One dish: it goes to the end of the booking's list at once.
            m_fgTRSetItem->setRow(m_fgTRSetItem->fixedRows());
            // Making the last booking row current makes cmdSelectItem_Click insert the dish below
            // it.
            m_fgRsvTRItem->setRow(m_fgRsvTRItem->rows() - 1);
            cmdSelectItem_Click();
        }
    });
}

void uiMenuPage::txtFindItem_Enter()
{
    Guard(QStringLiteral("fmQMP460_txtFindItem_KeyPress"), Reporter::Log, [&] {
        const QString text = m_txtFindItem->text().trimmed();
        if (text.isEmpty())
            return;
        // Every dish whose name contains the text replaces the item grid; nothing is added to the
        // booking.
        showItems(ItemsNamed(gvCnn, text));
    });
}

void uiMenuPage::fgCustRec_Click()
{
    Guard(QStringLiteral("fmQMP460_fgCustRec_Click"), Reporter::Log, [&] {
        const int r = m_fgCustRec->row();
        if (r < m_fgCustRec->fixedRows())
            return;
        // Column 7 holds the booking code, the last heading of fgCustRec.
        const QString code = m_fgCustRec->textMatrix(r, 7);
        if (code.isEmpty())
            return;
        showItems(BookingDishesWithPictures(gvCnn, code));
        const QString note = GeneralNoteOf(gvCnn, code);
        // Making the heading row current leaves no dish chosen, which clears the picture when
        // another row was shown.
        m_fgTRSetItem->setRow(0);
        if (!note.isEmpty())
            msg(note);
    });
}

void uiMenuPage::LoadCustomerBookings(const QString &corpName, const QString &contact, const QString &rsvCode)
{
    Guard(QStringLiteral("fmQMP460_LoadCustRec"), Reporter::Log, [&] {
        // The history is cut back to its heading first, so a customer with no name or contact
        // never sees another customer's bookings.
        m_fgCustRec->setRows(1);
        if (corpName.trimmed().isEmpty() && contact.trimmed().isEmpty())
            return;
        const GridQuery q = CustomerBookings(corpName, contact, rsvCode);
        const int cols = m_fgCustRec->cols();
        LoadFG(m_fgCustRec, q.sql, false, q.params);
        // The column count is restored because the loader adds a column, as in LoadSetMenus.
        m_fgCustRec->setCols(cols);
        m_fgCustRec->setRow(0);
        m_fgCustRec->autoSize();
    });
}

// ---- the booking's list ---------------------------------------------------------------------

void uiMenuPage::cmdSelectItem_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdSelectItem_Click"), Reporter::Log, [&] {
        const int src = m_fgTRSetItem->row();
        // A heading row or a row past the end counts as no dish chosen.
        if (src < m_fgTRSetItem->fixedRows() || src >= m_fgTRSetItem->rows()) {
            msg(QStringLiteral("請先選取菜式"));
            return;
        }
        DishList list = RowsOf(m_fgRsvTRItem);
        const int fixed = m_fgRsvTRItem->fixedRows();
        // The current booking row becomes a list index, with -1 when the heading row is current.
        const int current = m_fgRsvTRItem->row() >= fixed ? m_fgRsvTRItem->row() - fixed : -1;
        // InsertBelow returns where the dish went; QList::value gives an empty row for an index
        // out of range.
        const int at = InsertBelow(list, current, RowsOf(m_fgTRSetItem).value(src - m_fgTRSetItem->fixedRows()));
        SetRows(m_fgRsvTRItem, list);
        selectBookingRow(at + fixed);
        afterListChange();
        if (src < m_fgTRSetItem->rows() - 1)
            m_fgTRSetItem->setRow(src + 1);
    });
}

void uiMenuPage::cmdSelectAll_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdSelectAll_Click"), Reporter::Log, [&] {
        // The booking's list is replaced by every row of the item grid; earlier dishes are not
        // kept.
        SetRows(m_fgRsvTRItem, RowsOf(m_fgTRSetItem));
        afterListChange();
    });
}

void uiMenuPage::cmdRemoveItem_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdRemoveItem_Click"), Reporter::Log, [&] {
        const int fixed = m_fgRsvTRItem->fixedRows();
        const int r = m_fgRsvTRItem->row();
        if (r < fixed)
            return;
        DishList list = RowsOf(m_fgRsvTRItem);
        // RemoveWithMembers returns how many rows it removed; zero means the grid stays as it was.
        if (RemoveWithMembers(list, r - fixed) == 0)
            return;
        SetRows(m_fgRsvTRItem, list);
        // The same row position stays current, or the new last row when the removed row was last.
        selectBookingRow(qMin(r, m_fgRsvTRItem->rows() - 1));
        afterListChange();
    });
}

void uiMenuPage::cmdUp_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdUp_Click"), Reporter::Log, [&] {
        const int fixed = m_fgRsvTRItem->fixedRows();
        DishList list = RowsOf(m_fgRsvTRItem);
        int i = m_fgRsvTRItem->row() - fixed;
        // i is not const; after a successful move selectBookingRow uses the index MoveUp leaves in
        // it.
        if (!MoveUp(list, i))
            return;
        SetRows(m_fgRsvTRItem, list);
        selectBookingRow(i + fixed);
        afterListChange();
    });
}

void uiMenuPage::cmdDown_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdDown_Click"), Reporter::Log, [&] {
        const int fixed = m_fgRsvTRItem->fixedRows();
        DishList list = RowsOf(m_fgRsvTRItem);
        int i = m_fgRsvTRItem->row() - fixed;
        // As in cmdUp_Click, the index MoveDown leaves in i is the row selected afterwards.
        if (!MoveDown(list, i))
            return;
        SetRows(m_fgRsvTRItem, list);
        selectBookingRow(i + fixed);
        afterListChange();
    });
}

void uiMenuPage::cmdSetItemNo_Click()
{
    DishList list = RowsOf(m_fgRsvTRItem);
    // Only the item-number column is written back and auto-sized; other cells, the outline and the
    // set-price check are left alone.
    Renumber(list);
    for (int i = 0; i < list.size(); ++i)
        m_fgRsvTRItem->setTextMatrix(i + m_fgRsvTRItem->fixedRows(), ColItemNo, list[i][ColItemNo]);
    m_fgRsvTRItem->autoSize(ColItemNo);
}

void uiMenuPage::fgRsvTRItem_RowChange()
{
    const int r = m_fgRsvTRItem->row();
    // A heading row shows an empty remark. setText here does not fire textEdited, so nothing is
    // written back.
    m_txtItemRemark->setText(r >= m_fgRsvTRItem->fixedRows() ? m_fgRsvTRItem->textMatrix(r, ColDscp) : QString());
}

void uiMenuPage::txtItemRemark_Change()
{
    const int r = m_fgRsvTRItem->row();
    // Each keystroke writes the box's text into the current dish's description, and only when a
    // data row is current.
    if (r >= m_fgRsvTRItem->fixedRows() && r < m_fgRsvTRItem->rows())
        m_fgRsvTRItem->setTextMatrix(r, ColDscp, m_txtItemRemark->text());
}

void uiMenuPage::cmdTrItemMemo_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdTrItemMemo_Click"), Reporter::Log, [&] {
        const int r = m_fgRsvTRItem->row();
        if (r < m_fgRsvTRItem->fixedRows())
            return;
        PickResult pick;
        // A cancelled pick leaves the dish's memo as it was.
        if (!Dialogs().pickList(PickRequest::Combo(MemoCodesSql()).withTitle(QStringLiteral("選取項目")), pick) || pick.code.isEmpty())
            return;
        // CombineMemo merges the chosen code into the dish's existing description, and the result
        // goes to the grid, the remark box and the status.
        const QString memo = CombineMemo(m_fgRsvTRItem->textMatrix(r, ColDscp), pick.code);
        m_fgRsvTRItem->setTextMatrix(r, ColDscp, memo);
        m_txtItemRemark->setText(memo);
        msg(memo);
    });
}

// ---- copies between the booking page and this page ------------------------------------------

void uiMenuPage::CopyToBooking(FlexGrid *fg1, QLineEdit *txtPriceCode)
{
    // The pause holds fg1's drawing until the function returns, so the copy and the outline appear
    // at once.
    const FlexGrid::RedrawPause pause(fg1);
    SetRows(fg1, RowsOf(m_fgRsvTRItem));
    RefreshMenu(fg1);
    // The price code is handed over only when the caller passes a line edit.
    if (txtPriceCode)
        txtPriceCode->setText(m_txtPriceCodeSet->text());
}

void uiMenuPage::TakeFromBooking(FlexGrid *fg1)
{
    SetRows(m_fgRsvTRItem, RowsOf(fg1));
    // Costs are set from catalogue prices before the outline refresh, so auto-sizing sees the cost
    // values.
    costBookingList();
    RefreshMenu(m_fgRsvTRItem);
}

void uiMenuPage::ShowBookingDishes(const QString &rsvCode)
{
    Guard(QStringLiteral("fmQMP460_DataDisp"), Reporter::Log, [&] {
        const GridQuery q = DishRowsOf(rsvCode);
        // The rows, their columns, costs and menu marks reach the view at once.
        const FlexGrid::RedrawPause pause(m_fgRsvTRItem);
        LoadFG(m_fgRsvTRItem, q.sql, false, q.params);
        // The column count is forced to DishCols, which drops the loader's extra column or widens
        // a narrow result.
        m_fgRsvTRItem->setCols(DishCols);
        // Stored names lose their leading blanks; combo members get their indent back.
        for (int r = m_fgRsvTRItem->fixedRows(); r < m_fgRsvTRItem->rows(); ++r)
            m_fgRsvTRItem->setTextMatrix(r, ColName, DisplayName(m_fgRsvTRItem->textMatrix(r, ColName), m_fgRsvTRItem->textMatrix(r, ColType)));
        // Names are restored before costing and costs before RefreshMenu, so the cost column is
        // sized with its values.
        costBookingList();
        RefreshMenu(m_fgRsvTRItem);
    });
}

void uiMenuPage::costBookingList()
{
    DishList rows = RowsOf(m_fgRsvTRItem);
    // Without a stock connection or with an empty list, the cost column is left as it is.
    if (!m_stock || rows.isEmpty())
        return;
    Guard(QStringLiteral("fmQMP460_CostOfItems"), Reporter::Log, [&] {
        // A booking's dish is priced by its catalogue row (by dish code), not by its own remark.
        QStringList codes;
        for (const DishRow &r : rows)
            codes << r[ColCode];
        // One catalogue lookup serves all codes. A code missing from the catalogue is priced 0,
        // and a repeated code gets the same price each time.
        const QHash<QString, qint64> catalogue = CataloguePricesCents(gvCnn, codes);
        QVector<cost::Cents> prices;
        for (const DishRow &r : rows)
            prices << catalogue.value(r[ColCode], 0);
        fillCosts(rows, &prices);
        // Only the cost column is written back; the rest of each row stays as the grid holds it.
        for (int i = 0; i < rows.size(); ++i)
            m_fgRsvTRItem->setTextMatrix(i + m_fgRsvTRItem->fixedRows(), ColCost, rows[i][ColCost]);
    });
}

// ---- costs ---------------------------------------------------------------------------------

void uiMenuPage::CalcSetCost(FlexGrid *grid, qint64 setPriceCents)
{
    const cost::SetPriceCheck c = cost::CalcSetCost(RowsOf(grid), setPriceCents, gvAmtFmt);
    // The status text is always shown, so an empty status clears an older one.
    msg(c.status);
    if (!c.warning.isEmpty())
        Dialogs().msgShowMsg(c.warning, 10);
}

void uiMenuPage::cmdCalcCost_Click()
{
    const DishList rows = RowsOf(m_fgRsvTRItem);
    // An empty booking list shows no report.
    if (rows.isEmpty())
        return;
    // The amount is read as in afterListChange: commas removed, an empty string without a
    // callback.
    const cost::Cents amount = cost::LeadingCents(tableAmount ? tableAmount().remove(QLatin1Char(',')) : QString());
    Dialogs().msgShowMsg(cost::CostReport(rows, amount), 15);
}

void uiMenuPage::toggleCost(FlexGrid *grid, bool alsoPrice)
{
    // The cost column's hidden state tells the current view. SetupGrids hides it, so the first
    // call shows costs and hides the detail columns, and the next call reverses that.
    const bool showCost = grid->colHidden(ColCost);
    grid->setColHidden(ColCost, !showCost);
    for (int c : kDetailCols)
        grid->setColHidden(c, showCost);
    // Only the booking's list also hides its remark column in the cost view.
    if (alsoPrice)
        grid->setColHidden(ColRemark, showCost);
    grid->autoSize();
}

// The item grid keeps its remark column in both views, while the booking's list toggles it too.
void uiMenuPage::cmdDispCost_Click() { toggleCost(m_fgTRSetItem, false); }
void uiMenuPage::cmdDispCost2_Click() { toggleCost(m_fgRsvTRItem, true); }
