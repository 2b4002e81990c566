#pragma once
// Storing a booking: a new booking, a changed one and deleting one, each with its dishes,
// equipment and department notes (and the customer's sales person and function type) in one
// transaction on the connection given. Nothing here knows a widget; the window fills the
// record and the child rows from its fields and grids and shows the result's message.
//
// Several workstations save at once. A save therefore re-runs the clash query inside its own
// transaction, under a lock that serializes the saves of one booking date (PostgreSQL: a
// transaction-scoped advisory lock keyed on the date; SQLite: the write transaction taken at
// BEGIN already excludes every other writer), and a change is written only while the booking's
// stored UpdDate is still the one read when the editing began.
#include "core/booking_items/DeptNotes.h"
#include "core/booking_items/MenuItems.h"
#include "core/booking_items/RentItems.h"
#include "core/data/fdRSVBOOK.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class DbConn;

namespace qmp {

// The child rows of a booking as the grids hold them.
struct BookingChildren
{
    menu::DishList dishes;
    std::vector<RentRow> rents;
    std::vector<NoteRow> notes;   // a stored save gives every note its record number (column 0)
};

// The code of a booking that holds the hall and slot of rec (another booking than rec itself),
// empty when the slot is free. Runs inside the save's transaction on the connection given.
using ClashCheck = std::function<QString(DbConn &, const RsvBookRecord &)>;

// Who saves, and the parameters a save depends on.
struct SaveContext
{
    QString userId;                              // the current user
    QString progId = QStringLiteral("QMP460");   // program id of the activity rows
    QString cclDate = QStringLiteral("2009/12/12"); // parameter CCLDATE: the date of cancelled bookings
    QString custApp;                             // edition switch ("VX": a group is the booking alone)
    // The customer row of the booking, written inside the save's transaction after the child
    // rows (none: no customer row is written); false when it could not be written, which rolls
    // the whole save back.
    std::function<bool(DbConn &)> customer;
};

enum class SaveOutcome {
    Saved,           // everything stored
    Clash,           // another booking holds the slot; nothing written
    Stale,           // changed on another workstation since the editing began; nothing written
    Missing,         // the booking no longer exists; nothing written
    NumberingFailed, // no booking code could be drawn; nothing written
    Failed           // a write failed; everything rolled back
};

struct SaveResult
{
    SaveOutcome outcome = SaveOutcome::Failed;
    QString message;     // what to tell the user (empty when saved)
    QString code;        // the booking code (drawn for a new booking)
    qint64 rno = 0;      // the booking's record number
    QString clashCode;   // Clash: the booking holding the slot
    QString changedBy;   // Stale: UpdUserID of the stored booking
    QString version;     // Saved: the booking's new version (see BookingVersion)
    int relatedChanged = 0; // Saved change: other bookings of the group that followed
    QStringList followSkipped; // Saved change: bookings of the group left as they were because their
                               // slot is held (code + " (" + holder + ")")
    bool ok() const { return outcome == SaveOutcome::Saved; }
};

// The version of a stored booking: its UpdDate as the database's own text (to the millisecond on
// both kinds), empty when it was never written by this program; none when the booking does not
// exist. The window reads it with the values it shows and hands it to SaveChangedBooking.
std::optional<QString> BookingVersion(DbConn &cnn, qint64 rno);
// The version with the user who wrote it (UpdUserID); none when the booking does not exist.
struct BookingStamp
{
    QString version, by;
};
std::optional<BookingStamp> BookingStampOf(DbConn &cnn, qint64 rno);
// The expression that stamps a booking's UpdDate: the server's clock, finer than a second on the
// file database too, so that two changes within one second still give two versions.
QString VersionNowExpr(const DbConn &cnn);
// Stamps the booking rno as written now by userId (UpdDate, UpdUserID): every write to a booking
// row does, so that a desk showing it sees the change before its next "&U修正".
void StampBooking(DbConn &cnn, qint64 rno, const QString &userId);

// A new booking. The code "YYYYMM-0000" is drawn from counter "TR" of today's month before the
// transaction (a failed draw keeps its activity row); a drawn code already in use is skipped.
// Then one transaction: the date lock, clash(cnn, rec) (a code found: rolled back,
// "該廳已有已訂的資料,訂席編號:" + code), the booking (rec.RSVCODE and rec.RNo set, UserID =
// ctx.userId), its dishes, equipment and notes, the customer's sales person and function type,
// the activity row "新增". Any failure rolls all of it back. The connection must not be inside a
// transaction. children.notes receive their record numbers only when saved.
SaveResult SaveNewBooking(DbConn &cnn, RsvBookRecord &rec, BookingChildren &children, const SaveContext &ctx,
                          const ClashCheck &clash, const QDate &today = QDate::currentDate());

// The values of a booking when the editing began, compared with the saved ones for the
// change log (texts as typed; numbers compare by value).
struct BookingOldValues
{
    QString rsvDate;   // deposit date
    QString rsvType;   // status
    QString downPay;   // deposit
    QString rsvCount;    // guaranteed tables (RsvCount)
    QString rsvCountMax; // estimated tables (RsvCountMax)
    QString amt;       // amount per table
    QString rsvName;   // sales person
    QString timeCode;  // time slot
};
// The change-log texts of a save, in their fixed order (deposit date, status, deposit,
// tables, estimated tables, amount per table, sales person, time slot).
QStringList ChangeLogTexts(const BookingOldValues &old, const RsvBookRecord &rec);

// A changed booking (rec.RNo and rec.RSVCODE from the stored booking). In one transaction:
// the date lock, the stored UpdDate compared with expectedVersion (another: nothing written,
// Stale, changedBy = the stored UpdUserID; gone: Missing), the clash, the booking
// (UpdUserID = ctx.userId), its dishes, equipment and notes, the customer, the activity row
// "修改" and one row "修改" per change-log text, and, when the function type or status differs
// from the stored one, the other bookings of the group (same first 11 characters of the code;
// with CustApp "VX" none) take them too: a booking of the group already cancelled keeps its own;
// one that would start to hold its hall (候補 or 延期 becoming 已/確/保) is checked like a save under
// its date's lock, and when its slot is held it is left as it was and listed in followSkipped;
// a cancellation moves those not yet moved. Every row written is stamped (UpdDate, UpdUserID).
// A status beginning "取消" on a booking not yet on ctx.cclDate moves it: DocDate = its date,
// BookDate = ctx.cclDate, CancelDate = now, CancelUserID = the user when empty. A status
// beginning "確認" sets CfmDate = now and CfmUserID = the user when empty; any other status
// clears CfmDate.
SaveResult SaveChangedBooking(DbConn &cnn, RsvBookRecord &rec, BookingChildren &children,
                              const QString &expectedVersion, const BookingOldValues &old, const SaveContext &ctx,
                              const ClashCheck &clash);

// Deletes the booking rno (whose code is code) with its dishes, equipment and department notes
// in one transaction, with the activity row "刪除" and the booking date. A booking that is no
// longer there (or whose code differs) deletes nothing: Missing, "無法刪除??".
SaveResult DeleteBooking(DbConn &cnn, qint64 rno, const QString &code, const SaveContext &ctx);

// Serializes the writers of one booking date inside the caller's transaction (PostgreSQL: a
// transaction-scoped advisory lock keyed on the date; SQLite: the open write transaction).
void LockBookingDate(DbConn &cnn, const QVariant &bookDate);
// The same lock for every day from first to last, taken in date order.
void LockBookingDates(DbConn &cnn, const QDate &first, const QDate &last);

// The message of a clash found inside a transaction: the holder's code and status as stored.
QString ClashMessage(DbConn &cnn, const QString &code);
// The same dates lock for every date of the list, each once, in date order (invalid dates left out).
void LockBookingDateList(DbConn &cnn, QList<QDate> dates);

}
