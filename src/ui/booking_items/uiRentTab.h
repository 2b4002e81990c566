#pragma once
// The equipment tab ("酒水/設備") of the booking page: the rented items of the booking in
// the grid fgRsvRent and the commands that add (single item, template, supplier), change
// and delete them. The rows live in the grid until the booking is saved.
#include "core/booking_items/RentItems.h"
#include <QWidget>
#include <functional>
#include <vector>

class FlexGrid;

class uiRentTab : public QWidget
{
    Q_OBJECT
public:
    // context reads the booking's number, date and times from the page when a row is added.
    explicit uiRentTab(std::function<qmp::RentContext()> context, QWidget *parent = nullptr);

    FlexGrid *grid() const { return m_grid; }
    void SetupGrid();
    // Commands and cell editing on or off (on while a booking is added or changed).
    void SetEditing(bool on);
    // Empties the grid to its heading row.
    void Clear();
    // Shows the stored rows of a booking.
    bool DataDisp(const QString &code);
    // The data rows as they stand.
    std::vector<qmp::RentRow> rows() const;

    void cmdAddItem_Click();
    void cmdSelectEqp_Click();
    void cmdDeleteItem_Click();
    void cmdSelectEqptSet_Click();
    void cmdSelectSuppSet_Click();

    // The single-item picker: the listed items in, code and name out; true when chosen.
    // The equipment window by default; tests put their own answer here.
    std::function<bool(const std::vector<qmp::EqptPickItem> &, QString &code, QString &name)> pickEquipment;

signals:
    // A text for the booking window's status panel.
    void statusMessage(const QString &text);

private:
    bool pickForRow(int row);
    void appendRows(const std::vector<qmp::RentRow> &rows);
    qmp::RentRow rowAt(int r) const;
    void onBeforeEdit(int row, int col, bool &cancel);
    void onValidateEdit(int row, int col, QString &text, bool &cancel);
    void onKeyDownEdit(int row, int col, int &key, Qt::KeyboardModifiers mods);

    std::function<qmp::RentContext()> m_context;
    FlexGrid *m_grid = nullptr;
};
