#pragma once
// The hall picker: the areas as tree nodes (row mark "X"), each with its halls (row mark "I"):
// area name, hall, seats, remark. Enter, a double-click or "確定" on a hall row chooses it
// (on an area row the window stays open); Escape or "&X取消" leaves.
#include <QDialog>

class FlexGrid;
class QPushButton;
class QTabWidget;

class fmTblDisp : public QDialog
{
    Q_OBJECT
public:
    explicit fmTblDisp(QWidget *parent = nullptr);

    // Loads the halls (none for the program code "ZR88") and shows the window modally; true
    // when a hall was chosen (then in AreaName and TblName).
    bool SelectTbl(const QString &progCode);
    // Loads the list without showing it; the tree collapsed to the areas.
    void Prepare(const QString &progCode);

    void cmdOK_Click();
    void cmdCancel_Click();
    bool chosen() const { return m_chosen; }
    QString AreaName, TblName;

    FlexGrid *fgList = nullptr;
    QTabWidget *tabMain = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_chosen = false;
};
