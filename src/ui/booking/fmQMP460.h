#pragma once
// The booking desk's main window: the frame of six pages (calendar, day view,
// booking, menus, result list, options), the header, the command bar and the
// status bar, the modes and the rules that switch buttons, fields and pages
// between them. Each page is a class of its own; the frame hands over between them.
#include "core/booking/BookingFormRules.h"
#include "core/booking/BookingCheck.h"
#include "core/booking/BookingSave.h"
#include "core/booking/FormPolicy.h"
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class FlexGrid;
class QLabel;
class QPushButton;
class QTabWidget;
class uiBookingPage;
class uiCalendarPages;
class uiListPage;
class uiMenuPage;
class uiOptionsPage;
class uiQueryButtons;

class fmQMP460 : public QMainWindow
{
    Q_OBJECT
public:
    enum Page { PageCalendar, PageDay, PageBooking, PageMenu, PageList, PageOptions };
    explicit fmQMP460(QWidget *parent = nullptr);

    // Start-up on the open booking database: schema upgrade, parameters, pages, grids, modes.
    bool InitForm();

    void SetInitMode();
    void SetAddNewMode();
    void SetUpdateMode();
    void SetBrowseMode();
    void SetPrintCfgMode();
    void EnableEdit(bool on);
    // Loads the booking with this code into the fields of the booking page.
    bool DataDisp(const QString &code);
    // Fills the total boxes of the result-list page.
    void CalcTotalAmt();
    // Fills the result list with the bookings of the base query plus the condition
    // (" WHERE ... ORDER BY ..."); the computed columns and row colours are set.
    // With hiddenRows, booked bookings older than the QMPUpdate window are left out for
    // ordinary groups and counted there. False when no row is listed.
    bool ShowResultList(const QString &condition, const QVariantList &params = {}, int *hiddenRows = nullptr);
    // "&Q查詢": the query window, then the list of the bookings it selects.
    bool ExecQuery();
    void cmdQuery_Click();
    // A message on the status panel.
    void DispMsg(const QString &text, int beeps = 0);

    qmp::FormMode mode() const { return m_mode; }
    const qmp::FormParams &params() const { return m_params; }
    const qmp::FormPolicy &policy() const { return m_policy; }
    QString message() const;
    QString backupFile() const { return m_backupFile; }
    FlexGrid *resultList() const;
    // The pages.
    uiCalendarPages *calendarPages() const { return m_calPages; }
    uiBookingPage *bookingPage() const { return m_booking; }
    uiMenuPage *menuPage() const { return m_menu; }
    uiOptionsPage *optionsPage() const { return m_options; }
    // The entry points into the query windows (status grids, notes, hold list, schedule).
    uiQueryButtons *queryButtons() const { return m_queries; }
    // Run once, queued after the window's first paint (start-up: the hold reminder).
    std::function<void()> afterFirstPaint;
    // Run by "&Y確認" once the checks passed, before the save's transaction: the moment another
    // desk may still take the slot (the stress run pauses there).
    std::function<void()> afterChecks;
    QTabWidget *pages() const { return m_tabPage; }
    // The controls by their names.
    template <class T = QWidget> T *control(const QString &name) const { return findChild<T *>(name); }

    // Command handlers (also driven by tests).
    void cmdUpdate_Click();
    void cmdBrowse_Click();
    void cmdCancel_Click();
    void cmdNavigate(qmp::NavCommand cmd);
    void cmdExit_Click();
    void ColorBox_DblClick(int index);
    void cmdPrint_Click();
    void cmdExec_Click();
    // ---- storing ----
    // The checks before storing on the page's texts (times, lengths, then the booking rules);
    // fields the checks change are written back. False when the booking may not be stored.
    bool DataCheck();
    // Stores the new booking / the changed booking with its dishes, equipment and notes in one
    // transaction. The save re-runs the clash rule inside it and accepts only the holders of the
    // hall that the last DataCheck let through. True when stored and shown again.
    bool ExecAddNew();
    bool ExecUpdate();
    // "&D刪除" and its store step.
    void cmdDelete_Click();
    bool ExecDelete();
    // Reloads the stored booking's row of the result list (appended for a new booking).
    void RefreshFGListRow();
    // Opens the booking with the code; without a code starts a new booking for the hall on the
    // processing date at the slot start (listPrice: the default venue list price).
    void GetRecDetail(const QString &code, const QString &hall, const QString &slotStart, const QString &listPrice = QString());
    // Picks a report layout (codes and names of code type 'QMP460RPT'); -1 when cancelled.
    std::function<int(const QStringList &codes, const QStringList &names)> pickLayout;

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    QWidget *buildHeader();
    QWidget *buildCommandBar();
    QWidget *buildStatusBar();
    void setMode(qmp::FormMode mode);
    void setButtons();
    void showButton(const char *name, bool visible);
    // A command of the window by name, looked up once (every mode change sets a dozen of them).
    QWidget *command(const char *name);
    void onTabChanging(int newPage);
    void onListRowChange();
    void onListDblClick();
    void onListAfterSort();
    // Opens a booking from the calendar and day pages on the booking page.
    void openBooking(const QString &code);
    // A new booking for the hall on the processing date at the slot start (GetRecDetail without a code).
    void startBooking(const QString &hall, const QString &slotStart, const QString &listPrice);
    void printList(const QString &title, double fontSize);
    qmp::BookingChildren childRows() const;
    qmp::CheckParams checkParams() const;
    // Who saves; with customer, the customer row of the page is written inside the save.
    qmp::SaveContext saveContext(bool customer = false) const;
    // Tells why a save stored nothing; a booking gone from the database leaves the list.
    void showSaveRefusal(const qmp::SaveResult &r);
    // Takes a booking that no longer exists out of the list and shows the next one (or nothing).
    void dropListedBooking(qint64 rno);
    void backupAfterSave(const QString &oldFile);
    // Reads the shown booking again (fields, child rows, its row of the result list) after it was
    // changed on another workstation.
    void reloadShown();

    qmp::FormMode m_mode = qmp::FormMode::Init;
    qmp::FormParams m_params;
    int m_approvalFailures = 0;   // wrong supervisor passwords typed in this window
    qmp::FormPolicy m_policy;
    QTabWidget *m_tabPage = nullptr;
    uiCalendarPages *m_calPages = nullptr;
    uiBookingPage *m_booking = nullptr;
    uiMenuPage *m_menu = nullptr;
    uiListPage *m_list = nullptr;
    uiOptionsPage *m_options = nullptr;
    uiQueryButtons *m_queries = nullptr;
    QLabel *m_elaMsg = nullptr;
    QLabel *m_lblMode = nullptr;
    QLabel *m_lblStatus = nullptr;
    int m_currentPage = 0;
    int m_lastShownRow = -1;
    bool m_tabInitiated = false;
    bool m_listOpen = false;
    bool m_skipSwitch = false;
    QString m_backupFile;
    QString m_backPath;
    QString m_docPath;
    // Taken when "&U修正" begins: the values of the change log, the function type, and the
    // version the change may only be stored over.
    qmp::BookingOldValues m_old;
    QString m_oldFuncType;
    // The version of the shown booking, read in the same statement as its fields (DataDisp): a
    // change is stored only over it.
    QString m_version;
    // The shown booking's contact data are hidden from this user: it cannot be changed here.
    bool m_masked = false;
    // The holders of the hall the last DataCheck let through (see qmp::CheckResult).
    QStringList m_accepted;
    QHash<QByteArray, QPointer<QWidget>> m_commands;
};
