#pragma once
// Every modal question and message box of the program goes through one dialog
// service. The desk installs the windowed service; command-line tools use the
// console one; tests install a scripted one that answers and records.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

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

class DialogService
{
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum Button { Ok = 1, Cancel = 2, Yes = 6, No = 7 };
    enum class Buttons { Ok, OkCancel, YesNo };

    virtual ~DialogService() = default;
    // A message box; returns the pressed button.
    virtual int messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons = Buttons::Ok) = 0;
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
    virtual bool pickDate(const QString &startDate, QString &datePicked);
    // Numeric keypad (frmNumKey.ShowInput / EnterPWD): true and the typed text when confirmed;
    // text is unchanged when the keypad was left.
    virtual bool showInput(QString &text, const QString &defaultText = QString());
    virtual bool enterPWD(QString &text, const QString &defaultText = QString());
};

// Writes boxes to standard error and answers the default button.
class ConsoleDialogService : public DialogService
{
public:
    int messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons) override;
};

DialogService &Dialogs();
// Installs a service (the previous one is destroyed); nullptr restores the console service.
void SetDialogService(std::unique_ptr<DialogService> service);
// The application title used on message boxes.
QString AppTitle();
