#pragma once
// The menu page of the booking window ("選擇菜單"): the set menus of the catalogue
// (fgTRSET) with the items of the chosen one (fgTRSetItem), the booking's own dish
// list (fgRsvTRItem), the customer's earlier bookings (fgCustRec), the catalogue
// command and the cost controls.
#include <QWidget>

class DbConn;
class FlexGrid;

class uiMenuPage : public QWidget
{
    Q_OBJECT
public:
    explicit uiMenuPage(QWidget *parent = nullptr);

    // Headings of the grids.
    void SetupGrids();
    // Loads every set menu into fgTRSET, the heading row current.
    bool LoadSetMenus();
    // The cost check box: shown for the cost groups whose stock database opens (its
    // state from the user's settings); hidden for everyone else.
    void SetupCostControls(bool costGroup, const QString &stockConnStr);

    FlexGrid *setMenus() const { return m_fgTRSET; }
    FlexGrid *bookingDishes() const { return m_fgRsvTRItem; }

private:
    FlexGrid *m_fgTRSET = nullptr;
    FlexGrid *m_fgRsvTRItem = nullptr;
};
