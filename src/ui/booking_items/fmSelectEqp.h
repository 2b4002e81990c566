#pragma once
// The equipment picker ("設備輸入輔助視窗"): a three-column outline grid "類別|代號|設備"
// with one foldable heading row per equipment group and the group's items below it.
// A click on an item row, or Enter or Space on any row, returns the row's code and name;
// a click on a heading row folds or unfolds its group; Esc leaves without a choice.
#include "core/booking_items/RentItems.h"
#include <QDialog>
#include <vector>

class FlexGrid;

class fmSelectEqp : public QDialog
{
    Q_OBJECT
public:
    explicit fmSelectEqp(QWidget *parent = nullptr);
    // Fills the grid from the items (ordered by group).
    void Load(const std::vector<qmp::EqptPickItem> &items);
    FlexGrid *grid() const { return m_grid; }
    // Chooses a grid row (as a click or Enter does); a heading row chosen by click only folds.
    void pickRow(int row, bool byClick);
    bool picked() const { return m_picked; }
    QString code() const { return m_code; }
    QString name() const { return m_name; }

    // Shows the picker modally, centred on the screen: true with code and name when an item
    // with a code was chosen.
    static bool ShowPick(const std::vector<qmp::EqptPickItem> &items, QString &code, QString &name, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    FlexGrid *m_grid = nullptr;
    bool m_picked = false;
    QString m_code, m_name;
};
