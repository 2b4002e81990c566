#pragma once
// "訂席期間查詢": the days of a period in one hall by time slots; every booking of a
// day fills the slots between its start and end time, coloured by status.
#include "core/queries/StatusGrid.h"
#include "ui/queries/uiStatusFrame.h"

class fmQryBook2 : public uiStatusFrame
{
    Q_OBJECT
public:
    explicit fmQryBook2(QWidget *parent = nullptr);
    // Shows the window for the hall and period (dates in display or stored form; the start
    // defaults to today, the end to the start plus one month minus one day). An empty hall
    // shows "請指定廳別" and returns false without opening.
    bool ShowForm(const QString &hall, const QString &dateB = QString(), const QString &dateE = QString());
    void cmdQry_Click() override;
    void cmdPrint_Click() override;
    QLineEdit *txtTable() const { return m_txtTable; }
    QLineEdit *txtDateB() const { return m_txtDateB; }
    QLineEdit *txtDateE() const { return m_txtDateE; }

private:
    QLineEdit *m_txtTable = nullptr, *m_txtDateB = nullptr, *m_txtDateE = nullptr;
    QStringList m_slots;
};
