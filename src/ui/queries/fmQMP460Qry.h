#pragma once
// The booking query window "查詢條件輸入": condition boxes for almost every
// field of a booking, each with an AND/OR drop-down that joins it to the next
// one. The OK action builds the condition (BookingQuery), counts the matching
// bookings, warns on none or very many, and hands condition and count back.
#include "core/queries/BookingQuery.h"
#include <QDialog>
#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class fmQMP460Qry : public QDialog
{
    Q_OBJECT
public:
    explicit fmQMP460Qry(QWidget *parent = nullptr);

    // Shows the window modally over table (the caller's "RSVBook"). True when a condition
    // was accepted: condition = its WHERE clause with bound values, count = the rows counted.
    // False when the user cancelled; condition and count are then left as they were.
    bool SetQuery(const QString &pvQueryTable, qmp::BookingCondition &pvWhere, int &pvRecCount);

    // The wedding panel (invitation numbers, wedding dates); the caller shows it for the
    // editions that use it before calling SetQuery.
    void SetWeddingPanelVisible(bool visible);

    // Instead of the modal show, SetQuery hands the window to this hook (tests drive the
    // window inside it and leave through cmdOK_Click / cmdCancel_Click).
    static inline std::function<void(fmQMP460Qry *)> execHook;

    // The row limit above which the user is asked before browsing.
    static constexpr int kRowLimit = 2000;

    // Handlers (also driven by tests).
    void Form_Load();
    void cmdClear_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    // The check on leaving a box; false keeps the focus in the box (message in elaMsg).
    bool Box_Validate(QLineEdit *box);
    void Box_DblClick(QLineEdit *box);
    void lblRsvName_Click();
    void lblCaptain_DblClick();

    QLineEdit *box(const QString &name) const;
    QComboBox *joiner(const QString &name) const;
    QString message() const;
    // The accepted condition of the last OK (also while the window is open).
    const qmp::BookingCondition &condition() const { return m_where; }
    int recordCount() const { return m_count; }
    bool accepted() const { return m_accepted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    enum class Picker { None, Date, Distinct, Captain, Hall, Code };
    struct RowSpec;
    void buildUi();
    void addRow(QGridLayout *grid, int row, const RowSpec &def);
    QLineEdit *makeBox(const QString &name, bool dateBox, bool readOnly);
    bool isDateBox(const QLineEdit *box) const;
    qmp::QueryBoxes collectBoxes() const;
    void showMsg(const QString &text);
    void leaveWith(bool accepted);

    QString m_table;
    int m_qmpUpdate = 0;
    qmp::BookingCondition m_where;
    int m_count = 0;
    bool m_accepted = false;
    QWidget *m_elaPanel = nullptr;
    QLabel *m_lblTestingDate = nullptr;
    QLabel *m_elaMsg = nullptr;
    QLabel *m_lblMode = nullptr;
    QLabel *m_lblRsvName = nullptr;
    QLabel *m_lblCaptain = nullptr;
    QPushButton *m_cmdClear = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    QHash<QLineEdit *, Picker> m_pickers;
};
