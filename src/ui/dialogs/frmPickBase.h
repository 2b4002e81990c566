#pragma once
// What the pick-list windows share: the list fgCode (column 0 the code, column 1
// the description), the picked flag and values, Escape seen before the controls,
// the window's place (bottom-right, centred, or dropped under a box), and the
// windows' own loader of a query into the list.
#include "core/base/DialogService.h"
#include <QDialog>
#include <QRect>
#include <QVariantList>
#include <optional>

class DbConn;
class FlexGrid;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;
class QLineEdit;

// frmCombo.ShowPick / frmCode.ShowPick through the dialog service: when a row is
// picked, ptxt1 receives the code and ptxt2 (when given) the description. Returns
// the call's result (frmCode: true whenever the list was shown).
bool ShowPickInto(const PickRequest &request, QLineEdit *ptxt1, QLineEdit *ptxt2 = nullptr);
// The screen rectangle of a box, for a list dropped under it.
QRect ScreenRectOf(const QWidget *box);

class frmPickBase : public QDialog
{
    Q_OBJECT
public:
    FlexGrid *fgCode = nullptr;

    bool picked() const { return m_picked; }
    // The picked row (grid row) and its column 0 and 1 texts.
    int pickedRow() const { return m_pickedRow; }
    QString pickedCode() const { return m_code; }
    QString pickedDscp() const { return m_dscp; }

    // The list's query loader: the column count becomes the number of fields, one row
    // per record after the heading rows, drawing off while loading. True when a row came.
    static bool LoadNoRedraw(FlexGrid *grid, DbConn &cnn, const QString &sql, const QVariantList &params);

protected:
    enum class Place { BottomRight, Center };
    frmPickBase(QWidget *parent, const QString &name, const QString &title, Place place, int widthTwips, int heightTwips);

    // Stores column 0 and 1 of the row, sets the picked flag and hides the window.
    void pickRow(int row);
    // Hides the window without a pick.
    virtual void cancelPick();
    // A click that lands on a data row (the pointer over it and the row current).
    bool clickOnDataRow() const;
    // Makes the data row under the pointer current (a double-click reaches the window
    // before the list has moved to it).
    void rowUnderPointer();
    // Enter or Space.
    static bool isPickKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space; }
    // Headings of columns 0 and 1, when given.
    void setHeadings(const std::optional<QString> &l1, const std::optional<QString> &l2);
    // Where the window goes when shown: its own place, or under the screen rectangle of a box.
    void setAnchor(const QRect &screenRect) { m_anchor = screenRect; }
    void placeWindow();
    // Shows the window (placed) and returns after it is hidden: modal in its own place; dropped
    // under a box, left by a click elsewhere too, which then goes on to what it hit.
    void showModal();
    // Copies the outcome into a service result (code/dscp from the picked values).
    void fillResult(PickResult &result) const;
    // Watches a control's keys so that Escape reaches the window first.
    void watchKeys(QWidget *control);
    // Puts a button into the button row at the bottom.
    QPushButton *addButton(const char *name, const QString &caption);

    int twipsX(int t) const;
    int twipsY(int t) const;

    void resetPick();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    QVBoxLayout *m_layout = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    bool m_picked = false;
    int m_pickedRow = -1;
    QString m_code;
    QString m_dscp;

private:
    Place m_place;
    QRect m_anchor;
};
