#pragma once
// Field entry on the booking page: what a double-click, a key, a caption click or
// leaving a field does. The rules are BookingEntryRules' (core); this class gathers the
// field texts, asks the dialog service and writes the answers back.
#include "core/booking/BookingEntryRules.h"
#include <QObject>
#include <functional>

class QLineEdit;
class QWidget;

class uiBookingFields : public QObject
{
    Q_OBJECT
public:
    // What the page needs from its window.
    struct Host
    {
        std::function<qmp::FormMode()> mode;
        std::function<void(const QString &)> message;   // the message panel
        qmp::FormParams params;
        bool admin = false;                              // ADMIN, ADMINK
        QString docPath;                                 // the template folder
    };
    // Installs the handlers on the page's "txt" boxes and captions.
    explicit uiBookingFields(QWidget *page);
    void SetHost(Host host) { m_host = std::move(host); }

    // The handlers (also driven by tests).
    void FieldDblClick(QLineEdit *field);
    void LabelClick(const QString &field);
    // The leave check of a field; false when the focus is to stay in it.
    bool FieldLeave(QLineEdit *field);
    // Before a save: the start and end times and every date and number box with a leave rule,
    // checked as on leaving them (a command button or Alt+Y leaves no box first). The first one
    // refused shows the leave message, gets the focus and gives false.
    bool ValidateBeforeSave();
    void CustomerLookup(qmp::CustTrigger trigger);
    // The sales-person list, as F8 in txtRsvName opens it.
    void PickSalesPerson();
    // The caption shortcuts: floor plan ("訂席編號"), hall picture ("廳別/場地"), the
    // confirmation workbook (the frame "設定顏色", watched with WatchWorkbookFrame) and the
    // change history (double-click on the creation or change stamp).
    void OpenFloorPlan();
    void OpenHallPicture();
    void OpenConfirmWorkbook();
    void ShowChangeHistory();
    void WatchWorkbookFrame(QWidget *frame);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *field(const QString &name) const;
    QString text(const char *name) const;
    bool editable(const QLineEdit *e) const;
    void say(const QString &msg) const;
    // The list drops under the box it fills, or under `under` when given (a box the user sees).
    bool pickCode(QLineEdit *target, const qmp::CodePick &pick, QWidget *under = nullptr);
    void timeKeypad(QLineEdit *e);
    void datePicker(QLineEdit *e);
    void openFile(const QString &folder, const QStringList &candidates);

    QWidget *m_page;
    QWidget *m_workbookFrame = nullptr;
    Host m_host;
    bool m_refocusing = false;
};
