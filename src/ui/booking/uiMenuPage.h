#pragma once
// The menu page of the booking window ("選擇菜單"): the set menus of the catalogue
// (fgTRSET) with the items of the chosen one (fgTRSetItem), the booking's own dish
// list (fgRsvTRItem), the customer's earlier bookings (fgCustRec), the dish picture,
// the list commands and the cost controls. The page keeps the stock connection
// (costs) and its price cache for the window's life; the list rules are core
// functions on plain rows (MenuItems, Cost), the page moves rows between grids and them.
#include "core/booking_items/Cost.h"
#include "core/booking_items/MenuItems.h"
#include <QWidget>
#include <functional>
#include <memory>

class DbConn;
class FlexGrid;
class QLabel;
class QLineEdit;

class uiMenuPage : public QWidget
{
    Q_OBJECT
public:
    explicit uiMenuPage(QWidget *parent = nullptr);
    ~uiMenuPage() override;

    // Headings of the grids.
    void SetupGrids();
    // Loads every set menu into fgTRSET, the heading row current.
    bool LoadSetMenus();
    // The cost controls and the stock connection: the cost commands are shown to the cost groups;
    // with a stock connection string the connection is opened and the check box shown (its state
    // from the user's settings; checked hides the cost commands). calcTRSetCost "Y" runs the
    // set-price check after every change of the booking's list.
    void SetupCostControls(bool costGroup, const QString &stockConnStr, const QString &calcTRSetCost = QStringLiteral("N"));
    // True when the cost commands are shown (a cost group, the stock database reachable, "不顯示"
    // not ticked): every command that shows costs follows it.
    bool costCommandsShown() const { return m_costShown; }

    // The window's status panel and the booking's per-table amount (txtAmt), given by the window.
    std::function<void(const QString &)> dispMsg;
    std::function<QString()> tableAmount;

    // A stored booking's dishes into the booking's list (costs from the catalogue prices).
    void ShowBookingDishes(const QString &rsvCode);
    // The customer's earlier bookings (company name or contact), this booking left out.
    void LoadCustomerBookings(const QString &corpName, const QString &contact, const QString &rsvCode);
    // Copies between the booking page's dish grid (fg1) and the booking's list: leaving the page
    // hands the list and the chosen set menu's price code over; opening it takes fg1 back.
    void CopyToBooking(FlexGrid *fg1, QLineEdit *txtPriceCode);
    void TakeFromBooking(FlexGrid *fg1);

    // Outline display of an item grid: every data row a node, combo members ("S2") on level 1; columns auto-sized.
    static void RefreshMenu(FlexGrid *grid);
    // The data rows of an item grid and back.
    static qmp::menu::DishList RowsOf(const FlexGrid *grid);
    static void SetRows(FlexGrid *grid, const qmp::menu::DishList &rows);

    // The commands (also driven by tests).
    void fgTRSET_RowChange();
    void fgTRSetItem_RowChange();
    void Image1_Click();
    void cmdSelectItem_Click();
    void cmdSelectAll_Click();
    void cmdRemoveItem_Click();
    void cmdUp_Click();
    void cmdDown_Click();
    void cmdSetItemNo_Click();
    void fgRsvTRItem_RowChange();
    void txtItemRemark_Change();
    void cmdTrItemMemo_Click();
    void cmdFindItem_Click();
    void txtFindItem_Enter();
    void fgCustRec_Click();
    void cmdCalcCost_Click();
    void cmdDispCost_Click();
    void cmdDispCost2_Click();
    // The set-price check on an item grid (status text; the timed warning when the dishes are worth more).
    void CalcSetCost(FlexGrid *grid, qint64 setPriceCents);

    FlexGrid *setMenus() const { return m_fgTRSET; }
    FlexGrid *setItems() const { return m_fgTRSetItem; }
    FlexGrid *bookingDishes() const { return m_fgRsvTRItem; }
    FlexGrid *customerBookings() const { return m_fgCustRec; }
    // The picture file shown in Image1 (its tag), empty when none.
    QString imageFile() const { return m_imageTag; }
    bool hasStock() const;
    qmp::cost::CostCache &costCache() { return m_costs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void msg(const QString &text);
    // Column 9 of the rows when the stock connection is open; says once when costs cannot be read.
    void fillCosts(qmp::menu::DishList &rows, const QVector<qmp::cost::Cents> *prices = nullptr);
    void afterListChange();
    // Column 9 of the booking's list, the dishes priced by their catalogue rows.
    void costBookingList();
    void showItems(const qmp::menu::DishList &rows);
    void toggleCost(FlexGrid *grid, bool alsoPrice);
    void selectBookingRow(int row);

    FlexGrid *m_fgTRSET = nullptr;
    FlexGrid *m_fgTRSetItem = nullptr;
    FlexGrid *m_fgRsvTRItem = nullptr;
    FlexGrid *m_fgCustRec = nullptr;
    QLabel *m_image = nullptr;
    QLineEdit *m_txtPriceCodeSet = nullptr;
    QLineEdit *m_txtItemRemark = nullptr;
    QLineEdit *m_txtFindText = nullptr;
    QLineEdit *m_txtFindItem = nullptr;
    QString m_imageTag;
    int m_lastItemRow = -1;
    bool m_calcSetCost = false;
    bool m_costWarned = false;
    bool m_echoRemark = false;
    std::unique_ptr<DbConn> m_stock;
    qmp::cost::CostCache m_costs;
    bool m_costShown = false;
};
