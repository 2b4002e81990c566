#pragma once
// Copying a booking and moving one: a copy into another hall of the same day, copies of a
// booking on every day of a date range, a booking moved to another date or another hall.
// A copy is a new booking of the source's group: its code is the source's code + "-" + the
// next number of counter "TR" of that code; it carries the customer, event and time data of
// the source but none of its quantities, amounts and child rows.
//
// Every copy and move runs in one transaction under the same per-date lock as a booking save,
// re-reads the booking it starts from and re-checks the slot inside that transaction: a booking
// that took the slot (or a hall renamed or a source deleted) after the user's checks and
// question stops the write, naming what stopped it. Nothing here knows a widget.
#include "core/data/fdRSVBOOK.h"
#include <QDate>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class DbConn;

namespace qmp {

// The longest date range the many-day copy takes, in days (first and last day included).
inline constexpr int kMaxCopyDays = 366;

struct CopyContext
{
    QString userId;                              // who copies or moves
    QString progId = QStringLiteral("QMP460");   // program id of the activity rows
};

enum class CopyOutcome {
    Done,            // stored
    Missing,         // the source booking no longer exists; nothing written
    NotMain,         // the source is a copy (single copy only); nothing written
    SameHall,        // the target hall is the source's own hall (single copy); nothing written
    HallMissing,     // the hall no longer exists in the hall list; nothing written
    Clash,           // another booking holds the slot; nothing written
    BadRange,        // the date range is empty (end before start) or too long; nothing written
    NumberingFailed, // no copy code could be drawn; nothing written
    Cancelled,       // the user stopped a many-day copy; nothing written
    Failed           // a write failed; everything rolled back
};

struct CopyResult
{
    CopyOutcome outcome = CopyOutcome::Failed;
    QString message;           // what to tell the user (empty when done)
    QString code;              // single copy: the new code; moves: the moved booking
    QString clashCode;         // Clash: the booking that holds the slot
    QStringList codes;         // many-day copy: the codes stored, in date order
    QList<QDate> skipped;      // many-day copy: days not copied because a booking held the slot
    QStringList skippedBy;     // the holder of each skipped day
    bool ok() const { return outcome == CopyOutcome::Done; }
};

// "查不到指定的訂席記錄" and the code: a booking that is no longer there.
QString MissingBookingMessage(const QString &code);
// The refusal of a copy of a copy by the single copy.
inline const char *kNotMainMsg = "這不是 [主訂席記錄],無法再複製,請以原訂主廳房複製";

// A code of at most 12 characters is a main booking; the single copy takes only those.
bool IsMainBooking(const QString &code);

// The copy record of a source booking row (every RSVBOOK column): the customer, event and time
// columns of the source, its numeric texts CycleFlag / FeeClean / FeeOver as numbers, the
// quantities and amounts 0, PriceCode and ServiceRate empty, the rest unset. The code, hall,
// date and special note are the caller's.
RsvBookRecord CopyRecordOf(const QSqlRecord &source);

// The single copy: the booking sourceCode copied into targetHall on its own date and times.
// In one transaction: the date lock, the source read again (Missing), NotMain, the target
// hall in TblInfo (HallMissing), SameHall, the slot of the target hall and its family free of
// occupying bookings, the source itself included (Clash), the code drawn (a code already taken is
// skipped) and the copy stored. Every row written is stamped (UpdDate, UpdUserID).
CopyResult CopyBookingToHall(DbConn &cnn, const QString &sourceCode, const QString &targetHall, const CopyContext &ctx);

// Called once per day of a many-day copy with the days handled and the days in all; false stops
// the copy (Cancelled, nothing stored).
using CopyProgress = std::function<bool(int done, int total)>;

// The text of a date range as the copies' special note: "2026/03/01 - 2026/03/05" in display form.
QString CopyRangeText(const QDate &first, const QDate &last);

// The source's special note after a many-day copy: its own text, then the range on a line of its
// own (the range alone when the note was empty). The column has no length limit.
QString NoteWithRange(const QString &note, const QString &range);

// Why a range cannot be copied (the end before the start, more than kMaxCopyDays days); empty
// when it can.
QString CopyRangeRefusal(const QDate &first, const QDate &last);

// The many-day copy: the booking sourceCode copied into its own hall and times on every day from
// first to last, its own date left out. An end before the start or more than kMaxCopyDays days
// is BadRange. In one transaction, under the locks of all the days (in date order): the source
// read again (Missing), its hall in TblInfo (HallMissing), the range added to its special note on a
// line of its own (NoteWithRange), every copy's special note the range text, and per day: the slot
// of the hall and its family checked (a day whose slot an occupying booking holds is skipped and
// listed), the code drawn, the copy stored. Every row written is stamped (UpdDate, UpdUserID).
CopyResult CopyBookingToDays(DbConn &cnn, const QString &sourceCode, const QDate &first, const QDate &last,
                             const CopyContext &ctx, const CopyProgress &progress = {});

// Refusal of a move of a booked or confirmed booking by an ordinary user: with CustApp "WEDDING"
// (date and hall) or "PARTY" (date only), a status beginning "已" or "確", and a group other than
// ADMIN / ADMINK. Empty when the move may go on.
QString MoveRefusal(bool hallMove, const QString &custApp, const QString &grpId, const QString &rsvType);

// The change of date: the booking code moved to newDate with its equipment rows, in one
// transaction under the new date's lock: the booking read again (Missing), the slot of its hall
// and family on the new date free of other occupying bookings (Clash), BookDate of the booking
// and of its RSVRENT rows, the booking's version stamped (UpdDate, UpdUserID), the activity row
// "修改" "原訂席日:" + old date + "=>" + new date.
CopyResult MoveBookingToDate(DbConn &cnn, const QString &code, const QDate &newDate, const CopyContext &ctx);

// The change of hall: likewise for TblName, with the new hall in TblInfo (HallMissing) and the
// activity row "原廳房:" + old hall + "=>" + new hall.
CopyResult MoveBookingToHall(DbConn &cnn, const QString &code, const QString &newHall, const CopyContext &ctx);

// ---- the pickers' lists ------------------------------------------------------------------

// The bookings of a date a copy can start from: hall, guaranteed tables, contact, title, sales
// person, code, ordered by hall and code. Main bookings only (codes of 11 characters), or with
// withCopies also their copies (codes of up to 14 characters).
struct CopySourceRow
{
    QString tblName, rsvCount, contact, titlePrint, rsvName, rsvCode;
};
std::vector<CopySourceRow> CopySources(DbConn &cnn, const QDate &date, bool withCopies);

// The hall picker's rows: each area (AreaName, AreaNo, Remark) followed by its halls (area name,
// TblName, TblSeat, Remark) in TblNo order.
struct HallPickRow
{
    bool area = false;
    QString c0, c1, c2, c3;   // area row: AreaName, AreaNo, Remark; hall row: AreaName, TblName, TblSeat, Remark
};
std::vector<HallPickRow> HallPickRows(DbConn &cnn);

}
