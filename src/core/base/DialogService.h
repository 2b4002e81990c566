#pragma once
// Every modal question and message box of the program goes through one dialog
// service. The desk installs the windowed service; command-line tools use the
// console one; tests install a scripted one that answers and records.
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class DbConn;
class QSqlQuery;

// A record set for the confirmation window: the field names and the records' values.
struct DlgRecordSet
{
    QStringList fields;
    QList<QVariantList> records;
    // Reads every remaining row of a query (NULL values stay invalid QVariants).
    static DlgRecordSet fromQuery(QSqlQuery &q);
};

// The arguments of the confirmation window (frmSure.ShowMsg).
struct SureRequest
{
    QString msg;                         // pvMsg: message text (empty = record only)
    QString title;                       // pvTitle: window title
    QString pvReturn;                    // "N" in any letter case = OK button only
    std::optional<DlgRecordSet> rst;     // pRST: record shown transposed, or none
    QString okTitle;                     // pvButtonOKTitle (empty = "確定")
    QString cancelTitle;                 // pvButtonCancelTitle (empty = "取消")
    bool shortSize = false;              // pbShortSize
    bool okOnly() const { return pvReturn.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0; }
};

// The arguments of a pick list: which window, where its rows come from, and the
// texts that replace the window's own. The rows come from a query (sql with its
// bound values, on cnn or on gvCnn), from a record set, or from the caller. The
// request only describes the query; the data layer runs it (qmp::PickRows).
struct PickRequest
{
    enum class Form {
        Combo,   // frmCombo: ShowPick / PickItem over a query, PickRST over a record set
        Pick,    // frmPick.PickItem: a query on a given connection, with the search box
        PickF1,  // frmPickF1.PickItem: the first field of a record set, one column
        PickF2,  // frmPickF2.PickList: the caller's rows
        Code,    // frmCode.ShowPick: a query; true whenever the window was shown
        Select   // frmSelect.PickRST: a record set viewer with optional confirmation
    };
    Form form = Form::Combo;
    QString sql;                          // query (Combo, Pick, Code)
    QVariantList params;                  // its bound values
    DbConn *cnn = nullptr;                // the connection of the query (none = the desk's)
    std::optional<DlgRecordSet> rst;      // record set (Combo record mode, PickF1, Select)
    QList<QStringList> rows;              // PickF2: the rows the caller puts into the list
    std::optional<QString> label1;        // heading of column 0, when given (even empty)
    std::optional<QString> label2;        // heading of column 1, when given
    QString title;                        // window title; empty = the window's own
    QString head;                         // Select: column format string "a|b|c"
    bool singleButton = false;            // Select: only "取消"
    QRect anchor;                         // screen rectangle of the box the list drops under; null = the window's own place

    static PickRequest Combo(const QString &sql, const QVariantList &params = {});
    static PickRequest ComboRST(const DlgRecordSet &rst);
    static PickRequest Pick(const QString &sql, const QVariantList &params = {}, DbConn *cnn = nullptr);
    static PickRequest PickF1(const DlgRecordSet &rst);
    static PickRequest PickF2(const QList<QStringList> &rows);
    static PickRequest Code(const QString &sql, const QVariantList &params = {});
    static PickRequest Select(const DlgRecordSet &rst, const QString &head = QString(), const QString &title = QString(),
                              bool singleButton = false);
    PickRequest &withLabels(const QString &l1, const QString &l2) { label1 = l1; label2 = l2; return *this; }
    PickRequest &withTitle(const QString &t) { title = t; return *this; }
    PickRequest &under(const QRect &screenRect) { anchor = screenRect; return *this; }

    // The window's name ("frmCombo", ...).
    QString formName() const;
    // The title the window shows for this request.
    QString windowTitle() const;
    // The headings of the columns the window shows (empty when the list has no heading row).
    QStringList headings() const;
    // The data rows the window lists come from qmp::PickRows (PickRows.h), which runs the query.
    // Whether the window is left unshown (false result) when it would list no row.
    bool skipsEmpty() const { return form != Form::Combo && form != Form::PickF2; }
};

// What a pick list handed back.
struct PickResult
{
    bool picked = false;   // a row was chosen (Select: confirmed)
    int row = -1;          // the chosen data row, 0-based in the offered rows; -1 none
    QString code;          // column 0 of the row
    QString dscp;          // column 1 of the row (empty for one-column lists)
};

class DialogService
{
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum Button { Ok = 1, Cancel = 2, Yes = 6, No = 7 };
    enum class Buttons { Ok, OkCancel, YesNo };

    virtual ~DialogService() = default;
    // A message box; returns the pressed button. defaultButton is the button that Enter
    // presses and that a service without a user answers; Button(0) or a button that is not
    // in the set means the first button of the set (OK or Yes).
    virtual int messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons = Buttons::Ok,
                           Button defaultButton = Button(0)) = 0;
    // The default button a box of these buttons uses for the requested one.
    static Button DefaultButton(Buttons buttons, Button requested);
    virtual void beep() {}
    // Hourglass on/off and the default arrow after an error.
    virtual void setBusy(bool) {}

    // The shared modal windows. The defaults serve a service without windows:
    // the confirmation and the timed message become message boxes, a date or a
    // number cannot be asked (false = left without a choice).

    // Confirmation window (frmSure.ShowMsg): true when OK was pressed.
    virtual bool sureShowMsg(const SureRequest &request);
    // Timed message (frmMsg.ShowMsg): shown until it closes by itself after the seconds, or on a key or click.
    virtual void msgShowMsg(const QString &msg, int seconds = 3);
    // Month calendar (frmFgDate.PickDate): true when a day was picked; datePicked (DATEPICKED)
    // then holds it in the site's display form.
    // caption (when given) says which date is asked for, e.g. "起日" of a range.
    virtual bool pickDate(const QString &startDate, QString &datePicked, const QString &caption = QString());
    // Numeric keypad (frmNumKey.ShowInput / EnterPWD): true and the typed text when confirmed;
    // text is unchanged when the keypad was left.
    virtual bool showInput(QString &text, const QString &defaultText = QString());
    virtual bool enterPWD(QString &text, const QString &defaultText = QString());
    // Pick lists (frmCombo, frmPick, frmPickF1, frmPickF2, frmCode, frmSelect): the call's
    // result as the window gives it (frmCode: true whenever the window was shown; the others
    // true when a row was picked or confirmed), the chosen row in result.
    virtual bool pickList(const PickRequest &request, PickResult &result);
    // Colour dialog: true and the chosen colour (0xBBGGRR) when one was chosen.
    virtual bool pickColor(quint32 &bgr);
    // File dialogs: the chosen path, empty when left. filter as "csv檔案(*.csv);;所有檔案(*)".
    virtual QString saveFileName(const QString &title, const QString &proposed, const QString &filter);
    virtual QString openFileName(const QString &title, const QString &folder, const QString &filter);
};

// Writes boxes to standard error and answers the default button.
class ConsoleDialogService : public DialogService
{
public:
    int messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons, Button defaultButton) override;
};

DialogService &Dialogs();
// Installs a service (the previous one is destroyed); nullptr restores the console service.
void SetDialogService(std::unique_ptr<DialogService> service);
// The application title used on message boxes.
QString AppTitle();
