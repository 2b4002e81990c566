#pragma once
// "訂席狀況查詢": the halls of one date as a tree of halls and sub-halls by time slots;
// a booking fills the slots it spans with its title and short number, coloured by
// status. The tree is collapsed to the top-level halls; a booked sub-hall opens its parent.
#include "core/queries/StatusGrid.h"
#include "ui/queries/uiStatusFrame.h"

class fmQryBook1 : public uiStatusFrame
{
    Q_OBJECT
public:
    explicit fmQryBook1(QWidget *parent = nullptr);
    // Shows the window for the date (display or stored form; today when empty), queried.
    void ShowForm(const QString &date = QString());
    void cmdQry_Click() override;
    void cmdPrint_Click() override;
    QLineEdit *txtDate() const { return m_txtDate; }
    // Grid row of a hall (first match of column 0), -1 when none.
    int hallRow(const QString &hall) const;

private:
    // Builds the hall tree and the slot columns (once); false when halls or slots are missing.
    bool buildGrid();
    QLineEdit *m_txtDate = nullptr;
    bool m_built = false;
    QStringList m_slots;
    std::vector<qmp::HallNode> m_halls;
    QList<int> m_filledRows;   // grid rows holding bookings of the last query
};
