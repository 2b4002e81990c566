/*
 * Builds the menu page as a two-column grid: the set menus (with a hidden price-code field) and
 * the chosen set's items head the page, and the booking's own dishes and the customer's booking
 * record with a special-remarks box sit below. The grids are found later by their object names, so
 * SetupGrids, LoadSetMenus and SetupCostControls can only run after this constructor. The cost
 * check box starts hidden and is shown only by SetupCostControls. Ticking the box only stores a
 * Y/N setting, which SetupCostControls reads back.
 */
#include "uiMenuPage.h"
#include "BookingFormRules.h"
#include "BookingStore.h"
#include "Connection.h"
#include "DbConn.h"
#include "FlexGrid.h"
#include "Globals.h"
#include "Logs.h"
#include "Messages.h"
#include "UserSettings.h"
#include "fmQMP160.h"
#include "uiGridLoad.h"
#include "uiPageParts.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qmp;
using namespace qmp::ui;

uiMenuPage::uiMenuPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pageMenu"));
    // Rows 0 and 2 hold headings and rows 1 and 3 hold grids; columns 0 and 1 split the page left
    // and right.
    auto *g = new QGridLayout(this);
    auto *setHead = new QHBoxLayout;
    setHead->addWidget(new QLabel(QStringLiteral("訂席桌菜")));
    setHead->addStretch();
    // The price code of the chosen set menu, carried to the booking when the page is left.
    auto *priceCode = Field("txtPriceCodeSet", this);
    priceCode->hide();
    g->addLayout(setHead, 0, 0);
    m_fgTRSET = Grid("fgTRSET");
    g->addWidget(m_fgTRSET, 1, 0);

    auto *itemHead = new QHBoxLayout;
    itemHead->addWidget(new QLabel(QStringLiteral("菜色明細")));
    itemHead->addStretch();
    // Costs are shown to the cost groups; the box remembers a user's wish not to see them.
    auto *noCost = Check("chkNotDispCost", QStringLiteral("不顯示"));
    noCost->setToolTip(QStringLiteral("不顯示成本 (下次啟動生效)"));
    noCost->hide();
    // The state is stored as "Y" or "N" under the QMP section, keyed by gvExeName.
    // SetupCostControls reads the same key back.
    connect(noCost, &QCheckBox::clicked, this, [](bool on) {
        SaveSetting(QStringLiteral("QMP"), gvExeName, QStringLiteral("chkNotDispCost"), on ? QStringLiteral("Y") : QStringLiteral("N"));
    });
    itemHead->addWidget(noCost);
    auto *edit = Button("cmdEditMenu", QStringLiteral("菜色新增"));
    // The set menus are reloaded once ShowForm returns, so that changes made to the catalogue show
    // up in fgTRSET.
    connect(edit, &QPushButton::clicked, this, [this] {
        fmQMP160::ShowForm(window());
        LoadSetMenus();
    });
    itemHead->addWidget(edit);
    g->addLayout(itemHead, 0, 1);
    // No member keeps this grid; SetupGrids reaches it by its object name.
    g->addWidget(Grid("fgTRSetItem"), 1, 1);

    g->addWidget(new QLabel(QStringLiteral("本次訂席菜單")), 2, 0);
    m_fgRsvTRItem = Grid("fgRsvTRItem");
    g->addWidget(m_fgRsvTRItem, 3, 0);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("客戶訂席記錄")));
    right->addWidget(Grid("fgCustRec"), 1);
    auto *noteRow = new QHBoxLayout;
    noteRow->addWidget(new QLabel(QStringLiteral("特殊事項")));
    auto *rmk = Field("txtSpecRmk");
    // With ClickFocus the remarks box takes focus only from the mouse, so Tab skips it.
    rmk->setFocusPolicy(Qt::ClickFocus);
    noteRow->addWidget(rmk);
    right->addLayout(noteRow);
    g->addLayout(right, 3, 1);
    g->setRowStretch(1, 1);
    g->setRowStretch(3, 1);
}

void uiMenuPage::SetupGrids()
{
    const std::pair<const char *, QString> heads[] = {
        {"fgTRSET", QStringLiteral("價 別|訂席桌菜|說  明|價格|備註說明")},
        {"fgTRSetItem", DishGridHeading()},
        {"fgRsvTRItem", DishGridHeading()},
        {"fgCustRec", QStringLiteral("訂席日期|時段|宴客主題|聯絡人|桌金|聯絡電話|行動|訂席編號")}};
    for (const auto &[name, head] : heads) {
        // The lookup is by object name, so each name in heads must match the name given to a grid
        // in the constructor.
        FlexGrid *g = findChild<FlexGrid *>(QString::fromLatin1(name));
        g->setFormatString(head);
        // A single row leaves only the heading and drops any rows loaded earlier.
        g->setRows(1);
    }
}

bool uiMenuPage::LoadSetMenus()
{
    const GridQuery q = SetMenus();
    // The column count is saved before the load so it can be restored afterwards.
    const int cols = m_fgTRSET->cols();
    const bool any = LoadFG(m_fgTRSET, q.sql, false, q.params);
    m_fgTRSET->setCols(cols); // the loader adds an empty last column
    m_fgTRSET->setRow(0);
    m_fgTRSET->autoSize();
    return any;
}

void uiMenuPage::SetupCostControls(bool costGroup, const QString &stockConnStr)
{
    auto *noCost = findChild<QCheckBox *>(QStringLiteral("chkNotDispCost"));
    // The box is hidden first, so every early return below leaves it hidden.
    noCost->setVisible(false);
    if (!costGroup || stockConnStr.isEmpty())
        return;
    // The stock connection is used only to test that the stock database opens; nothing is read
    // from it.
    DbConn stock(QStringLiteral("wnl_probe"));
    if (!ConnectADO(stockConnStr, stock)) {
        // The log line records the MaskConnStr form of the connection string together with the
        // localised failure message.
        WriteLog(MaskConnStr(stockConnStr) + QStringLiteral(":") + LocalMsg(QStringLiteral("Connect_WNL_Fail")));
        return;
    }
    // With no saved setting the default "N" leaves the box unchecked.
    noCost->setChecked(GetSetting(QStringLiteral("QMP"), gvExeName, QStringLiteral("chkNotDispCost"), QStringLiteral("N")) == u"Y");
    noCost->setVisible(true);
}
