#pragma once
// The checks a booking passes before it is stored, changed or removed: the hall tree
// (a hall and the halls above and below it are one space), clashes of a hall family at
// a date and time span, the field and status rules run before saving, the minimum spend
// of a hall and the age limits of old bookings.
//
// The rules work on a plain record of the booking page's texts and ask their questions
// through an injected dialog service, so they run without a window. Messages meant for
// the status panel come back in the result; boxes and questions go to the service.
// The clash queries are plain functions over a connection so the save path can run them
// again inside its writing transaction.
#include "core/app/Rights.h"
#include "core/base/DialogService.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

class DbConn;

namespace qmp {

// ---- the hall tree --------------------------------------------------------------------

// All ancestors of hall (TblInfo.Remark names a hall's parent), nearest first. A hall met
// a second time (a cycle in the data, or a hall naming itself) ends the walk.
QStringList GetParentTbl(DbConn &cnn, const QString &hall);
// All descendants of hall, depth first (each child followed by its own descendants, the
// children in TblName order). Neither hall itself nor a hall already listed is listed again,
// so a cycle ends the walk.
QStringList GetChildTbl(DbConn &cnn, const QString &hall);

// ---- clashes --------------------------------------------------------------------------

// One booking that holds a slot.
struct ClashRow
{
    qint64 rno = 0;
    QString rsvCode, tblName, rsvType, timeB, timeE, titlePrint;
    QDate bookDate;
};

// The one-hour fill-in of a missing time: only the end given, the start is one hour earlier
// ("18:30" gives "17:30"); only the start given, the end is one hour later. Within the day:
// an end in hour 00 gives a start of "00:00", a start in hour 23 an end of "23:59". Both
// given or both empty: unchanged.
void FillOneHour(QString &timeB, QString &timeE);

// The first booking (lowest RNo) of one of halls on date whose times meet the span:
// TimeB <= end and TimeE >= start; with one time only, the booking covers that moment;
// with no time at all, any booking of the day. skipRNo (0 = none) is left out, occupying
// keeps to bookings whose status begins with "已", "確" or "保". Raises QmpError on a
// database failure.
std::optional<ClashRow> FindClash(DbConn &cnn, const QDate &date, const QStringList &halls, const QString &timeB,
                                  const QString &timeE, qint64 skipRNo, bool occupying);

// FindClash (occupying bookings) for every day from first to last in one query: the first
// booking of each day that has one.
std::map<QDate, ClashRow> FindClashes(DbConn &cnn, const QDate &first, const QDate &last, const QStringList &halls,
                                      const QString &timeB, const QString &timeE, qint64 skipRNo = 0);

// Where a hall-family clash was found.
struct FamilyClash
{
    enum class Side { Parent, Child };
    Side side = Side::Parent;
    ClashRow row;
};
// The clash of the hall's ancestors (first) and descendants with the span, occupying
// bookings only, the one-hour fill-in applied when the hall has ancestors. No question is
// asked: the save path runs it inside its transaction. Raises QmpError on a database failure.
std::optional<FamilyClash> FindFamilyClash(DbConn &cnn, const QDate &date, const QString &hall, const QString &timeB,
                                           const QString &timeE, qint64 skipRNo = 0);
// Every occupying booking of the hall itself whose times meet the span, lowest RNo first.
// Raises QmpError on a database failure.
std::vector<ClashRow> HallHolders(DbConn &cnn, const QDate &date, const QString &hall, const QString &timeB,
                                  const QString &timeE, qint64 skipRNo = 0);
// The notice of a hall held by another booking, naming the holder's status:
// "該廳已有" + status + "的資料,訂席編號:" + code.
QString HolderMessage(const QString &rsvType, const QString &code);
// The occupying booking of the hall itself or of its family that holds the span, with nothing
// accepted: what a copy or a move runs inside its transaction. The booking code of the holder,
// or empty when the slot is free.
QString SlotHolder(DbConn &cnn, const QDate &date, const QString &hall, const QString &timeB, const QString &timeE,
                   qint64 skipRNo = 0);

inline const char *kParentBusyMsg = "主廳同時段已有訂位";
inline const char *kChildBusyMsg = "子廳同時段已有訂位";

// The interactive hall-family check: a clash above or below the hall is told in the
// confirmation window titled "訊息視窗" (date "YYYY/MM/DD" + the message); strict refuses,
// otherwise the user is asked "是否要繼續?" and "確定" goes on. True when the booking may go on.
// A database failure is reported under "CheckTblTime" and gives false.
bool CheckTblTime(DbConn &cnn, DialogService &dlg, const QDate &date, const QString &hall, const QString &timeB,
                  const QString &timeE, qint64 skipRNo, bool strict);

// ---- the checks before saving ----------------------------------------------------------

// The booking page's texts the checks read; dates in the stored form "YYYY/MM/DD" (DBDateSave
// of the typed text), numbers as typed.
struct BookingCheckRecord
{
    bool addNew = false;     // the window is in "ADDNEWMODE"
    qint64 rno = 0;          // 0 for a booking not stored yet
    QString rsvCode;
    QString bookDate;        // banquet date
    QString timeB, timeE, timeCode;
    QString docDate;         // set to today when empty
    QString rsvType, funcType;
    QString rsvDate;         // deposit date
    QString takeDate;        // contact date
    QString amt;             // amount per table
    QString rsvCount;        // guaranteed tables
    QString rsvSeat, feeA, feePlace;  // guaranteed persons, meal fee per person, venue rent
    QString custNo, corpName, contact;
    QString rsvName;         // sales person
    QString tblName;         // hall
    QString titlePrint;
    // Kept in the customer table by the checks.
    QString tel, mobil, fax, email, corpBNo, specialNote, cycleFlag;
    QString mailAddress;     // txtRemark: the customer's mailing address
};

// The site's switches the checks follow (xxPARAM / INI values as read at start-up).
struct CheckParams
{
    QString mustInputTime;   // "Y": both times required
    QString qmpSimple;       // "Y": the deposit, contact and customer rules are skipped
    QString custNeed;        // "Y": a customer number is required
    QString custApp;         // edition switch ("VX", ...)
    QDate today;             // the day the checks run (invalid = the workstation's date)
    QString autoCustNo;      // "Y": a customer without a number gets one
    QString calendar;        // the display date form (gvCalendar); "C..." = ROC years in customer numbers
    QString userID;          // who adds a customer
    // The customer row is written by the save, inside its transaction (WriteCustomer): the checks
    // only draw a missing number (DrawCustomerNumber), so that a save rolled back leaves no
    // customer behind.
    bool customerInSave = false;
};

// What a check answered. When not ok, panelMsg is the status panel text (empty when the
// message went to a box) and focusField the field the page puts the focus in.
struct CheckResult
{
    bool ok = false;
    QString panelMsg;
    QString focusField;
    // Passed: the occupying bookings of the hall itself that overlap and that the checks let
    // through ("保留" over them, or the user agreed). The save refuses any other holder it finds.
    QStringList acceptedHolders;
};

// The checks before a booking is stored, in order, stopping at the first failure: times,
// slot, status, function type, deposit and contact dates, amounts, cancel in a new booking,
// customer number, sales person, hall, contact, title, the same-hall clash (occupying bookings
// only: a wait-listed, postponed or cancelled booking never refuses a save) and the
// hall-family clash (strict). May set rec.docDate (today), rec.contact (VX: the customer
// name) and rec.rsvType ("候補" after the user agreed to an overlap in a new booking).
// Before the clash checks the customer table is kept up to date (KeepCustomer); a customer
// added or changed there stays even when a later check fails. With params.customerInSave only
// the number is drawn here and the save writes the row.
CheckResult DataCheck(DbConn &cnn, DialogService &dlg, BookingCheckRecord &rec, const CheckParams &params);

// ---- the customer table ---------------------------------------------------------------

struct AddressParts { QString zip, line1, line2; };
// A mailing address split into zip (five, else three leading digits), the first line up to and
// including the first of 縣 市 巿 鄉 鎮 里 區 found looking back from the 7th character to the 2nd,
// and the rest as the second line (all of it when no such character is found).
AddressParts SplitAddress(const QString &address);

// The date part of a new customer number: "0" + ROC year + MMDD when the display form begins
// with "C", else "0" + two-digit year + MMDD.
QString CustNoDatePart(const QDate &day, const QString &calendar);

enum class CustKeep { Skipped, Updated, Added, AddFailed, NumberFailed, Numbered };
// The customer upkeep of the checks: nothing when both customer name and number are empty;
// with AutoCustNo "Y" an empty number is drawn from the counter "C" of the day (again while
// the number is taken) and put into rec.custNo; then the customer row of the number is
// updated from the booking, or added when there is none.
CustKeep KeepCustomer(DbConn &cnn, BookingCheckRecord &rec, const CheckParams &params);
// The two steps of KeepCustomer. DrawCustomerNumber: Skipped (no customer), NumberFailed, or
// Numbered (rec.custNo drawn when AutoCustNo asks for one, else left as typed). WriteCustomer:
// the customer row of rec.custNo updated or added (Updated, Added, AddFailed); Skipped when the
// number is empty (no customer upkeep without a number).
CustKeep DrawCustomerNumber(DbConn &cnn, BookingCheckRecord &rec, const CheckParams &params);
CustKeep WriteCustomer(DbConn &cnn, const BookingCheckRecord &rec, const CheckParams &params);

// ---- minimum spend ---------------------------------------------------------------------

// The lead-time class of the days from the contact date to the banquet date:
// 90 or more "90UP", 60 or less "60IN", else "90IN".
QString LeadClass(int days);
// The TBLLIMIT column of the banquet date's day class (first letter of CGOODDATE.Remark,
// "C" when the date is not listed or its remark is empty) and the lead-time class, e.g. "C60IN".
QString LimitColumn(DbConn &cnn, const QDate &bookDate, const QDate &takeDate);
// The hall's minimum spend in that column; 0 when the hall has no row or no value.
qint64 HallLimit(DbConn &cnn, const QString &hall, const QString &column);

struct LimitInput
{
    QString bookDate, takeDate;   // stored form
    QString tblName;
    QString rsvCount, amt;        // guaranteed tables, amount per table (as typed)
    QString amountFormat;         // QString::number form is used when empty; else a QLocale pattern "#,##0"
    QString progId = QStringLiteral("QMP460");   // the activity log's program
    QString rsvCode;              // the booking's code, empty for a new one (named in the activity log)
    // Wrong supervisor passwords typed at this desk so far (nullptr: each one counts as the first).
    // A wrong password waits as long as a failed login with that many failures does.
    int *approvalFailures = nullptr;
    LoginPolicy delay;
};
// True when the booking reaches the hall's minimum spend or a supervisor of group "ADMIN"
// or "ADMINK" typed the password ("主管密碼"). rights is the rights database (nullptr or
// closed: the approval cannot be asked and the result is false). An approval writes the
// approver to the activity log on cnn; a wrong password is logged and waits (in.delay).
bool CheckLimitAmt(DbConn &cnn, DbConn *rights, DialogService &dlg, const LimitInput &in);

// ---- age limits ------------------------------------------------------------------------

// N days (QMPUPDATE); the limits apply only when N > 0. A booking is old when its banquet
// date + N days is earlier than today. Each returns the message dialog text when the action
// is refused, empty text when it is allowed.
// "&U修正": a booked ("已" first) old booking stays in browse mode.
QString EditAgeRefusal(int days, const QString &rsvType, const QDate &bookDate, const QDate &today);
// Storing a changed booking: refused for an old booking unless the group is ADMIN/ADMINK or
// the hall is "百寶廳".
QString StoreAgeRefusal(int days, const QString &grpID, const QString &tblName, const QDate &bookDate, const QDate &today);
// "&D刪除": refused for an old booking unless the group is ADMIN/ADMINK.
QString DeleteAgeRefusal(int days, const QString &grpID, const QDate &bookDate, const QDate &today);

}
