#pragma once
// The rules of typing into the booking page, over plain texts: the start and end times
// ("1830" becomes "18:30"), the checks when the user leaves a field (message, whether the
// focus stays, what the field or its neighbours become), the hold days of a "保留" status,
// which code list a field's double-click opens and when, and the customer lookups.
// The page only gathers texts and shows what these rules answer.
#include "core/booking/BookingFormRules.h"
#include <QList>
#include <QPair>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

class DbConn;

namespace qmp {

// ---- times --------------------------------------------------------------------------

struct TimeCheck
{
    bool ok = false;
    QString text;   // "HH:MM" when ok
    QString msg;    // the message panel text when not ok
};
// Four digits, hours then minutes, as keyed on the keypad or typed without a colon: 00:00 to
// 23:59, and 24:00 for the end of the day.
TimeCheck KeyedTime(const QString &keyed);
// The text of a start or end time box when it is left: "HH:MM" is kept when its digits pass
// KeyedTime; anything else must pass KeyedTime.
TimeCheck LeaveTime(const QString &typed);
// A start time that compares greater (as text) than the end time; false when either is empty.
bool StartAfterEnd(const QString &timeB, const QString &timeE);
inline const char *kStartAfterEndMsg = "迄的時間必須大於起的時間";

// ---- numbers ------------------------------------------------------------------------

// A number as the amount boxes accept it: blanks around it, a sign, digits with optional
// grouping commas between groups of three, a decimal part and an exponent ("1,500", "-3", "1e9").
bool IsNumericText(const QString &text);

// ---- leaving a field ----------------------------------------------------------------

// What a leave check answers. The page shows msg (in an OK box when box), keeps the focus
// in the field when keepFocus (selecting the text when select), writes newText into the
// field and sets the other fields listed.
struct LeaveResult
{
    QString msg;
    bool box = false;
    bool keepFocus = false;
    bool select = false;
    std::optional<QString> newText;
    QList<QPair<QString, QString>> setFields;
    // The text of a field after the check (newText, else the given text).
    QString textAfter(const QString &typed) const { return newText.value_or(typed); }
};

// What a leave check may read besides the field's own text.
struct LeaveInputs
{
    std::function<QString(const char *field)> other;   // the text of another field of the page
    QString custApp;
    DbConn *cnn = nullptr;                              // the customer checks look CUST up here
};

// The leave check of one field (the fields without one answer nothing). editable: the box
// is not locked. An empty text is never checked, except that an empty customer number
// empties the customer name.
LeaveResult LeaveCheck(const QString &field, const QString &text, bool editable, const LeaveInputs &in);
// The date and number boxes whose leave rule refuses a text: checked again, as on leaving them,
// before a booking is stored (a command button or Alt+Y does not leave the box first).
const QStringList &SaveCheckedFields();

// Hold days and expiry when the status changes: a status beginning with "保留" gets 7 days
// when none are given, any other status none; the expiry is the contact date plus the days
// (the contact date itself without days), empty when the contact date is no date.
struct HoldDays { QString keepDay, keep; };
HoldDays HoldDaysFor(const QString &status, const QString &keepDay, const QString &takeDate);

// ---- code pick lists ----------------------------------------------------------------

enum class PickWhen {
    Editable,    // only on an editable box
    Always,      // also on a locked box
    EditModes,   // only while adding or changing a booking
    Confirmer    // as EditModes, and only for administrators or when RsvNameHold is not "Y"
};
struct CodePick
{
    QString field;
    QString sql;            // the statement, values bound
    QVariantList params;
    PickWhen when = PickWhen::Editable;
};
// The pick list behind a field's double-click; none for fields without one.
std::optional<CodePick> CodePickOf(const QString &field);
// The cancellation reasons offered after the status "取消" is picked (not on YLM sites).
CodePick CancelReasonPick();
bool AsksCancelReason(const QString &status, const QString &custApp);

enum class PickGate { Open, Closed, Refused };
// Whether the list opens for a box in this state; Refused carries kConfirmerRefusedMsg and disables the box.
PickGate CodePickGate(PickWhen when, bool editable, FormMode mode, bool admin, const QString &rsvNameHold);
inline const char *kConfirmerRefusedMsg = "無法修改確認人員";

// What a click on a field's caption tells: "代碼:ComeFrom" for txtComeFrom; empty for fields
// without a code list named there.
QString CodeTypeNote(const QString &field);

// Date boxes with a picker, and whether it opens outside the edit modes.
bool HasDatePicker(const QString &field);
bool DatePickerNeedsEditMode(const QString &field);

// ---- customers ----------------------------------------------------------------------

enum class CustTrigger { NumberLabel, NumberKey, NumberDblClick, NameLabel, NameDblClick, NameTyped,
                         ContactLabel, ContactDblClick, MobilLabel, MobilDblClick, TelLabel, TelDblClick, EMailLabel };
struct CustLookup
{
    QString sql;
    QVariantList params;
    QString caption1, caption2;
    QString firstField;       // the box that receives the first picked value
    QString secondField;      // the box that receives the second (the customer number, or the name)
    bool needsEditable = false;
};
CustLookup CustomerLookup(CustTrigger trigger, const QString &typed = QString());
// Typing into the customer name opens the name list when its trimmed text is exactly four characters.
bool NameTypedOpensList(const QString &text);
// True when the user id is a code of the sales list ("訂席業務", xxCode type RsvName): a new
// booking starts with that user as its sales person.
bool IsSalesPerson(DbConn &cnn, const QString &userID);
// The customer with this number (every CUST column), none when missing or empty.
std::optional<QSqlRecord> CustomerByNo(DbConn &cnn, const QString &custNo);
std::optional<QSqlRecord> CustomerByName(DbConn &cnn, const QString &name);
// The boxes filled from a customer row after a lookup by this trigger.
QList<QPair<QString, QString>> CustomerFill(CustTrigger trigger, const QSqlRecord &cust);

}
