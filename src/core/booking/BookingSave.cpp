/*
 * Stores bookings: a new one, a changed one, and a deletion, each in one DbTransaction together
 * with its dish, rental and department-note rows, the customer update and the activity rows. A new
 * save draws its code before the transaction; inside it, it locks the booking date, runs the clash
 * check, inserts the booking and its children, stamps the row and logs. A changed save collects
 * the dates it touches, locks them in ascending order, re-reads the stored row and compares its
 * UpdDate with the expected version, then runs the clash check and writes; when the function type
 * or status changed it lets the group follow through FollowGroup. A caught QmpError puts its text
 * in the global gvMsg, and FailedSave logs the failure after the roll-back. The caller's record
 * and children are replaced by the working copies only after a commit.
 */
#include "core/booking/BookingSave.h"
#include "core/data/CodePrefix.h"
#include "core/booking/BookingCheck.h"
#include "core/booking/BookingRecord.h"
#include "core/data/RecordWriter.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "core/data/Numbering.h"
#include "core/base/QmpError.h"
#include "core/data/fdRSVTRITEM.h"
#include "core/data/APLog.h"
#include <QDateTime>
#include <QSqlQuery>
#include <algorithm>

namespace qmp {

namespace {

// Advisory-lock class of the per-date save lock (the second key is the date's day number).
constexpr int kSaveLockClass = 460;
// The most numbering draws one new save makes; each draw whose code is already in RSVBOOK is
// retried, so after 1000 taken codes the save gives up with NumberingFailed.
constexpr int kMaxCodeDraws = 1000;

// A string is normalized by DBDateSave and parsed as yyyy/MM/dd, and an empty normalized text
// gives an invalid QDate; any other variant goes through ToDateTime. An invalid date gets lock key
// 0 in LockBookingDate and is dropped by LockBookingDateList.
QDate DateOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString) {
        const QString s = DBDateSave(v.toString());
        return s.isEmpty() ? QDate() : QDate::fromString(s, QStringLiteral("yyyy/MM/dd"));
    }
    return ToDateTime(v).date();
}

// Both sides of the cancel-date test, the rental date and the deposit-date change log pass through
// here, so a date held as a string and one held as a date compare as the same text.
QString StoredDateText(const QVariant &v)
{
    const QDate d = DateOf(v);
    return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

// Replaces the dish rows of code: all stored RSVTRITEM rows are deleted first, then each grid row
// is normalized by MakeDishRow and inserted. An empty list leaves the booking with no dish rows.
// It stops at the first insert that fails, and the caller's roll-back undoes the earlier ones.
bool WriteDishes(DbConn &cnn, const menu::DishList &dishes, const QString &code)
{
    cnn.exec(QStringLiteral("DELETE FROM RSVTRITEM WHERE RsvCode = ?"), {code});
    for (const menu::DishRow &row : dishes) {
        const menu::DishRow r = menu::MakeDishRow(row);
        RsvTrItemRecord rec;
        rec.RSVCODE = code;
        rec.ItemNo = r[menu::ColItemNo];
        rec.ItemName = r[menu::ColName].trimmed();
        rec.DscpName = r[menu::ColDscp];
        rec.ForeignName = r[menu::ColForeign];
        rec.ItemType = r[menu::ColType];
        rec.KPtype = r[menu::ColKPType];
        rec.ItemCode = r[menu::ColCode];
        rec.Remark = r[menu::ColRemark];
        if (!ADD_RSVTRITEM(rec, cnn))
            return false;
    }
    return true;
}

// A blank CustNo writes nothing. The sales name is cut to 12 characters, and a CustNo with no CUST
// row updates nothing without any error.
void WriteCust(DbConn &cnn, const RsvBookRecord &rec)
{
    const QString custNo = rec.CustNo.trimmed();
    if (custNo.isEmpty())
        return;
    cnn.exec(QStringLiteral("UPDATE CUST SET CSales = ?, Remark2 = ? WHERE CustNo = ?"),
             {rec.RsvName.trimmed().left(12), rec.FuncType.trimmed(), custNo});
}

// Writes the children; on failure the activity text to log after the roll-back.
bool WriteChildren(DbConn &cnn, const RsvBookRecord &rec, BookingChildren &work, const SaveContext &ctx, QString &failText)
{
    const QString &code = rec.RSVCODE;
    // The order is dishes, equipment, notes, the customer callback, then the CUST update; the
    // first failure stops the rest, and the caller rolls everything back.
    if (!WriteDishes(cnn, work.dishes, code)) {
        failText = QStringLiteral("WriteRsvTRItem ERROR, RsvCode: ") + code;
        return false;
    }
    // Rental rows get the booking's date as stored text and its time slot, so they sit on the same
    // day and slot as the booking.
    if (!WriteRsvRent(cnn, work.rents, code, StoredDateText(rec.BookDate), rec.TimeB, rec.TimeE)) {
        failText = QStringLiteral("WriteRsvRent ERROR, RsvCode: ") + code;
        return false;
    }
    QString noteError;
    // The note writer's message is captured and copied into gvMsg, so FailedSave adds it to what
    // the user is told.
    if (!WriteDeptNote(cnn, work.notes, code, [&noteError](const QString &m) { noteError = m; return false; })) {
        failText = QStringLiteral("WriteDeptNote ERROR, RsvCode: ") + code;
        if (!noteError.isEmpty())
            gvMsg = noteError;
        return false;
    }
    // The customer callback is optional: an empty std::function skips it without failing.
    if (ctx.customer && !ctx.customer(cnn)) {
        failText = QStringLiteral("ADD_CUST ERROR, CustNo: ") + rec.CustNo.trimmed();
        return false;
    }
    WriteCust(cnn, rec);
    return true;
}

// Only the outcome and the message are set; code and rno keep their defaults (empty and 0) unless
// the caller fills them.
SaveResult Refused(SaveOutcome outcome, const QString &message)
{
    SaveResult r;
    r.outcome = outcome;
    r.message = message;
    return r;
}

// A committed save: the code, the record number and the booking's new version.
SaveResult Saved(DbConn &cnn, const QString &code, qint64 rno)
{
    SaveResult r;
    r.outcome = SaveOutcome::Saved;
    r.code = code;
    r.rno = rno;
    // The version is read after the commit; a row that cannot be read gives an empty version.
    r.version = BookingVersion(cnn, rno).value_or(QString());
    return r;
}

// A save that was rolled back; its activity row goes outside the transaction so that it stays.
SaveResult FailedSave(DbConn &cnn, const SaveContext &ctx, const QString &failText, const QString &code, qint64 rno)
{
    // The user's message is failText, plus gvMsg on a second line when gvMsg is not empty.
    WriteAPLog(cnn, ctx.progId, QStringLiteral("寫入訂席資料"), failText);
    SaveResult r = Refused(SaveOutcome::Failed, failText + (gvMsg.isEmpty() ? QString() : QStringLiteral("\n") + gvMsg));
    r.code = code;
    r.rno = rno;
    return r;
}

// 'g' format with 15 significant digits drops trailing zeros, so 12.50 prints as "12.5" and 3 as
// "3".
QString NumText(const QVariant &v)
{
    return QString::number(Val(v), 'g', 15);
}

// Leading and trailing spaces are ignored, so " 取消x" counts as a cancellation.
bool IsCancel(const QString &status) { return status.trimmed().startsWith(QStringLiteral("取消")); }

} // namespace

namespace {

// changed counts the group rows updated; skipped holds one "code (holder)" text for each row left
// as it was.
struct GroupFollow
{
    int changed = 0;
    QStringList skipped;
};

// The other bookings of the saved booking's group take its function type and status, inside the
// save's transaction. One already cancelled keeps its own. One that would start to hold its hall is
// checked as a save would be (the hall's own holders and its family, nothing accepted) under its
// date's lock; when its slot is held it stays as it was and is listed.
GroupFollow FollowGroup(DbConn &cnn, const RsvBookRecord &saved, const SaveContext &ctx, const QDate &cclDay, QList<QDate> locked)
{
    // A snapshot of each group row, all read before any update, so the updates below never change
    // what the loop walks over.
    struct Sibling
    {
        qint64 rno = 0;
        QString code, type, hall, timeB, timeE;
        QDate day;
    };
    // The group is every booking whose code shares the saved code's first 11 characters; the saved
    // booking itself is excluded by its full code.
    const QString code = saved.RSVCODE.trimmed();
    const QString func = saved.FuncType.trimmed(), type = saved.RsvType.trimmed();
    std::vector<Sibling> siblings;
    {
        // The prefix condition finds the group through the index; substr keeps its exact rule.
        const PrefixCondition group = BeginsWith(cnn, QStringLiteral("RsvCode"), code.left(11));
        // On PostgreSQL, FOR UPDATE holds the group rows until commit, and ORDER BY RNo takes them
        // in the same order in every save.
        QSqlQuery q = cnn.query(QStringLiteral("SELECT RNo, RsvCode, RsvType, TblName, TimeB, TimeE, BookDate FROM RSVBOOK WHERE ") + group.sql
                                    + QStringLiteral(" AND substr(RsvCode, 1, 11) = ? AND RsvCode <> ? ORDER BY RNo")
                                    + (cnn.isPg() ? QStringLiteral(" FOR UPDATE") : QString()),
                                {group.value, code.left(11), code});
        while (q.next())
            siblings.push_back({q.value(0).toLongLong(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                                q.value(3).toString().trimmed(), q.value(4).toString().trimmed(), q.value(5).toString().trimmed(),
                                DateOf(q.value(6))});
    }
    // Every group row written gets the same UpdDate/UpdUserID stamp StampBooking gives, so a desk
    // holding its old version sees it as changed.
    const QString stamp = QStringLiteral(", UpdDate = ") + VersionNowExpr(cnn) + QStringLiteral(", UpdUserID = ?");
    // PostgreSQL needs the bound date cast to a date; SQLite takes the bound value as it is.
    const QString dateSet = cnn.isPg() ? QStringLiteral("CAST(? AS date)") : QStringLiteral("?");
    const ClashCheck strict = SaveClashCheck();
    GroupFollow out;
    for (const Sibling &s : siblings) {
        // A row already on the cancel date or already cancelled is neither updated nor counted.
        if (s.day == cclDay || IsCancel(s.type))
            continue;
        // On a cancellation the right-hand sides read the row's old values, so DocDate keeps the
        // old BookDate and BookDate becomes the cancel day; no clash check is made, because the
        // cancel day holds no hall.
        if (IsCancel(type)) {
            cnn.exec(QStringLiteral("UPDATE RSVBOOK SET FuncType = ?, RsvType = ?, DocDate = BookDate, BookDate = ") + dateSet + stamp
                         + QStringLiteral(" WHERE RNo = ?"),
                     {func, type, cnn.bindValue(cclDay), ctx.userId, s.rno});
            // Its equipment goes with it, or the rental counts would still see it on its old day.
            cnn.exec(QStringLiteral("UPDATE RSVRENT SET BookDate = ") + dateSet + QStringLiteral(" WHERE RsvCode = ?"),
                     {cnn.bindValue(cclDay), s.code});
            ++out.changed;
            continue;
        }
        // Only a change from a non-holding status to a holding one can take a slot; a row that
        // already holds its hall keeps it.
        if (HoldsHall(type) && !HoldsHall(s.type)) {
            // locked is this call's own copy of the caller's dates, so each new day is locked once
            // here and the caller's list is not changed.
            if (!locked.contains(s.day)) {
                LockBookingDate(cnn, s.day);   // moved here after the save read its dates
                locked << s.day;
            }
            // The probe is the group row as it would become: its own hall, slot and date with the
            // new status; its RNo and code let the check leave the row itself out.
            RsvBookRecord probe;
            probe.RNo = s.rno;
            probe.RSVCODE = s.code;
            probe.RsvType = type;
            probe.TblName = s.hall;
            probe.TimeB = s.timeB;
            probe.TimeE = s.timeE;
            probe.BookDate = s.day;
            const QString holder = strict(cnn, probe);
            if (!holder.isEmpty()) {
                out.skipped << s.code + QStringLiteral(" (") + holder + QLatin1Char(')');
                continue;
            }
        }
        // An ordinary follow changes only the function type and status; the date stays.
        cnn.exec(QStringLiteral("UPDATE RSVBOOK SET FuncType = ?, RsvType = ?") + stamp + QStringLiteral(" WHERE RNo = ?"),
                 {func, type, ctx.userId, s.rno});
        ++out.changed;
    }
    return out;
}
} // namespace

// Serializes the saves of one booking date. PostgreSQL: an advisory lock released at the end
// of the transaction. SQLite: the transaction already holds the database's write lock.
void LockBookingDate(DbConn &cnn, const QVariant &bookDate)
{
    // Nothing to do on SQLite.
    if (!cnn.isPg())
        return;
    const QDate d = DateOf(bookDate);
    // The second key is the Julian day number, and an invalid date maps to 0, so all saves with
    // unreadable dates share one lock.
    const int day = d.isValid() ? int(d.toJulianDay()) : 0;
    cnn.query(QStringLiteral("SELECT pg_advisory_xact_lock(CAST(? AS integer), CAST(? AS integer))"),
              {kSaveLockClass, day});
}

void LockBookingDates(DbConn &cnn, const QDate &first, const QDate &last)
{
    // An invalid or reversed range locks nothing.
    if (!cnn.isPg() || !first.isValid() || !last.isValid() || last < first)
        return;
    // One statement, the days in ascending order.
    cnn.query(QStringLiteral("SELECT pg_advisory_xact_lock(CAST(? AS integer), CAST(d AS integer)) "
                             "FROM generate_series(CAST(? AS bigint), CAST(? AS bigint)) AS d ORDER BY d"),
              {kSaveLockClass, first.toJulianDay(), last.toJulianDay()});
}

QString ClashMessage(DbConn &cnn, const QString &code)
{
    // The holder's status is read by its code; when no row matches, the status passed on is empty.
    return HolderMessage(cnn.scalar(QStringLiteral("SELECT RsvType FROM RSVBOOK WHERE RsvCode = ?"), {code}).toString(), code);
}

void LockBookingDateList(DbConn &cnn, QList<QDate> dates)
{
    // Sorted and deduplicated, so each day is locked once, in the same ascending order as
    // LockBookingDates; for example [d3, d1, d3] becomes [d1, d3].
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    for (const QDate &d : dates)
        if (d.isValid())
            LockBookingDate(cnn, d);
}

std::optional<QString> BookingVersion(DbConn &cnn, qint64 rno)
{
    const auto stamp = BookingStampOf(cnn, rno);
    return stamp ? std::optional<QString>(stamp->version) : std::nullopt;
}

std::optional<BookingStamp> BookingStampOf(DbConn &cnn, qint64 rno)
{
    // The database turns UpdDate into text, and NULL becomes '', so a row that was never stamped
    // has an empty version, while a missing row gives nullopt.
    QSqlQuery q = cnn.query(QStringLiteral("SELECT COALESCE(CAST(UpdDate AS text), ''), UpdUserID FROM RSVBOOK WHERE RNo = ?"), {rno});
    if (!q.next())
        return std::nullopt;
    return BookingStamp{q.value(0).toString(), q.value(1).toString().trimmed()};
}

QString VersionNowExpr(const DbConn &cnn)
{
    // The clock when the row is written (not when its transaction began, as now() is on the
    // server): a save that waited for another one's lock is stamped after it.
    return cnn.isSqlite() ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%f','now','localtime')") : QStringLiteral("clock_timestamp()");
}

void StampBooking(DbConn &cnn, qint64 rno, const QString &userId)
{
    cnn.exec(QStringLiteral("UPDATE RSVBOOK SET UpdDate = ") + VersionNowExpr(cnn) + QStringLiteral(", UpdUserID = ? WHERE RNo = ?"),
             {userId, rno});
}

// rec and children are replaced only after a commit, so a refused or rolled-back save leaves the
// caller's values as they were.
SaveResult SaveNewBooking(DbConn &cnn, RsvBookRecord &rec, BookingChildren &children, const SaveContext &ctx,
                          const ClashCheck &clash, const QDate &today)
{
    // The save must own its transaction, because its commit and roll-back end it; a call inside
    // another transaction is refused before anything is read or written.
    if (cnn.inTransaction())
        return Refused(SaveOutcome::Failed, QStringLiteral("SaveNewBooking: a transaction is already open"));
    // Only this save's own failure may be told with it.
    gvMsg.clear();

    // The code, drawn before the transaction so that a failed draw keeps its activity row.
    const QString month = today.toString(QStringLiteral("yyyyMM"));
    QString code;
    try {
        // Each draw advances the counter. For example, month "yyyyMM" and n = 7 give
        // "yyyyMM-0007"; 4 is only a minimum width, so n above 9999 gives more digits.
        for (int i = 0; i < kMaxCodeDraws && code.isEmpty(); ++i) {
            qint64 n = 0;
            QString s;
            if (!getXXNo(cnn, QStringLiteral("TR"), month, n, s))
                return Refused(SaveOutcome::NumberingFailed, gvMsg == qmp::BusyText() ? gvMsg : QStringLiteral("產生編號錯誤 ") + gvMsg);
            const QString candidate = month + QLatin1Char('-') + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
            if (!cnn.scalar(QStringLiteral("SELECT RNo FROM RSVBOOK WHERE RsvCode = ?"), {candidate}).isValid())
                code = candidate;
        }
    } catch (const QmpError &e) {
        return Refused(SaveOutcome::NumberingFailed, QStringLiteral("產生編號錯誤 ") + e.description);
    }
    if (code.isEmpty())
        return Refused(SaveOutcome::NumberingFailed, QStringLiteral("產生編號錯誤"));

    // The writers set RNo and the note record numbers on these copies, not on the caller's values.
    RsvBookRecord work = rec;
    work.RSVCODE = code;
    work.UserID = ctx.userId;
    BookingChildren kids = children;
    QString failText;
    // Inside the transaction a failing writer only logs; the user is told after the roll-back.
    rec::QuietWriters quiet;
    try {
        DbTransaction tx(cnn);
        // The lock comes before the clash query, so no other save of the same date can insert
        // between this check and this insert.
        LockBookingDate(cnn, work.BookDate);
        if (clash) {
            const QString holder = clash(cnn, work).trimmed();
            if (!holder.isEmpty()) {
                // Returning here destroys tx without a commit, so nothing stays; the drawn code is
                // reported even though it was not stored.
                SaveResult r = Refused(SaveOutcome::Clash, ClashMessage(cnn, holder));
                r.clashCode = holder;
                r.code = code;
                return r;   // rolled back
            }
        }
        // An insert or child failure sets failText and falls through to FailedSave after tx has
        // rolled back.
        if (!ADD_RSVBOOK(work, cnn)) {
            failText = QStringLiteral("ADD_RSVBOOK ERROR, RsvCode: ") + code;
        } else if (WriteChildren(cnn, work, kids, ctx, failText)) {
            // The stamp comes after the children, so the version Saved reads belongs to the
            // finished write.
            StampBooking(cnn, work.RNo, ctx.userId);
            WriteAPLog(cnn, ctx.progId, code, QStringLiteral("新增"));
            tx.commit();
            rec = work;
            children = kids;
            return Saved(cnn, code, work.RNo);
        }
    } catch (const QmpError &e) {
        // A failText set by a failing writer is kept; only an exception with no failText gets the
        // generic one.
        gvMsg = e.description;
        if (failText.isEmpty())
            failText = QStringLiteral("SaveNewBooking ERROR, RsvCode: ") + code + QStringLiteral(" ") + e.description;
    }
    return FailedSave(cnn, ctx, failText, code, 0);   // the new row was rolled back: no record number
}

// Unchanged fields add nothing. Text fields compare trimmed; the status form has no label and
// reads " (old ) =>new". Numbers compare by Val, so "10" and "10.0" count as equal, while old "10"
// and new 12 give label + "10=>12".
QStringList ChangeLogTexts(const BookingOldValues &old, const RsvBookRecord &rec)
{
    QStringList out;
    const auto text = [&out](const QString &label, const QString &o, const QString &n, bool statusForm = false) {
        if (o.trimmed() == n.trimmed())
            return;
        out << (statusForm ? QStringLiteral(" (") + o.trimmed() + QStringLiteral(" ) ") + QStringLiteral("=>") + n.trimmed()
                           : label + o.trimmed() + QStringLiteral("=>") + n.trimmed());
    };
    const auto number = [&out](const QString &label, const QString &o, const QVariant &n) {
        if (Val(o) == Val(n))
            return;
        out << label + NumText(o) + QStringLiteral("=>") + NumText(n);
    };
    // Both dates are normalized, so two spellings of the same day log nothing; an unreadable date
    // logs as empty text.
    const QString oldDeposit = StoredDateText(old.rsvDate);
    const QString newDeposit = StoredDateText(rec.RsvDate);
    if (oldDeposit != newDeposit)
        out << QStringLiteral("原付訂日:") + oldDeposit + QStringLiteral("=>") + newDeposit;
    text(QString(), old.rsvType, rec.RsvType, true);
    number(QStringLiteral("原訂金:"), old.downPay, rec.DownPay);
    number(QStringLiteral("原桌數:"), old.rsvCount, rec.RsvCount);
    number(QStringLiteral("原預估桌數:"), old.rsvCountMax, rec.RsvCountMax);
    number(QStringLiteral("原桌金:"), old.amt, rec.Amt);
    text(QStringLiteral("原組員:"), old.rsvName, rec.RsvName);
    text(QStringLiteral("原時段:"), old.timeCode, rec.TimeCode);
    return out;
}

SaveResult SaveChangedBooking(DbConn &cnn, RsvBookRecord &rec, BookingChildren &children,
                              const QString &expectedVersion, const BookingOldValues &old, const SaveContext &ctx,
                              const ClashCheck &clash)
{
    if (cnn.inTransaction())
        return Refused(SaveOutcome::Failed, QStringLiteral("SaveChangedBooking: a transaction is already open"));
    gvMsg.clear();

    RsvBookRecord work = rec;
    const QString code = work.RSVCODE.trimmed();
    work.RSVCODE = code;
    work.UpdUserID = ctx.userId;
    const QDateTime now = QDateTime::currentDateTime();
    // The cancel date is normalized once, so it compares with the booking date in the same text
    // form.
    const QString cclDate = StoredDateText(ctx.cclDate);
    // Only a cancellation not yet on the cancel date is moved, so saving an already moved booking
    // again keeps its DocDate.
    if (IsCancel(work.RsvType) && StoredDateText(work.BookDate) != cclDate) {
        work.DocDate = work.BookDate;
        work.BookDate = cclDate;
        work.CancelDate = now;
        if (work.CancelUserID.trimmed().isEmpty())
            work.CancelUserID = ctx.userId;
    }
    // A confirmed status is stamped on every save; any other status clears CfmDate even if it was
    // set before.
    if (work.RsvType.trimmed().startsWith(QStringLiteral("確認"))) {
        work.CfmDate = now;
        if (work.CfmUserID.trimmed().isEmpty())
            work.CfmUserID = ctx.userId;
    } else {
        work.CfmDate = QVariant();
    }

    BookingChildren kids = children;
    QString failText;
    rec::QuietWriters quiet;
    // With "VX" the group query and FollowGroup are both skipped.
    const bool groupFollows = ctx.custApp != QStringLiteral("VX");
    try {
        // Every date the save touches is locked, in date order, before any row: the booking's
        // stored date and its new one, the cancellation date, and the dates of its group.
        // The cancellation date holds no hall and is never locked: every cancellation of the site
        // would wait on every other.
        const QDate cclDay = DateOf(cclDate);
        // The dates are read before the transaction: the new date, plus the stored dates of the
        // row and, when the group follows, of its group. A date that moves after this read is
        // locked later at the stored-row check or in FollowGroup.
        QList<QDate> dates{DateOf(work.BookDate)};
        {
            const PrefixCondition group = BeginsWith(cnn, QStringLiteral("RsvCode"), code.left(11));
            QSqlQuery d = cnn.query(QStringLiteral("SELECT BookDate FROM RSVBOOK WHERE RNo = ?")
                                        + (groupFollows ? QStringLiteral(" OR (") + group.sql + QStringLiteral(" AND substr(RsvCode, 1, 11) = ?)") : QString()),
                                    groupFollows ? QVariantList{work.RNo, group.value, code.left(11)} : QVariantList{work.RNo});
            while (d.next())
                dates << DateOf(d.value(0));
        }
        dates.removeAll(cclDay);
        DbTransaction tx(cnn);
        // The locks are taken after BEGIN, because PostgreSQL's transaction-scoped advisory locks
        // last only until that transaction ends.
        LockBookingDateList(cnn, dates);
        // The stored row, held against other writers until the end of the transaction.
        QSqlQuery q = cnn.query(QStringLiteral("SELECT COALESCE(CAST(UpdDate AS text), ''), UpdUserID, FuncType, RsvType, RsvCode, "
                                               "BookDate FROM RSVBOOK WHERE RNo = ?")
                                    + (cnn.isPg() ? QStringLiteral(" FOR UPDATE") : QString()),
                                {work.RNo});
        if (!q.next())
            return Refused(SaveOutcome::Missing, QStringLiteral("本筆訂席資料已被其他工作站刪除,無法存檔"));
        const QString storedVersion = q.value(0).toString();
        const QString changedBy = q.value(1).toString().trimmed();
        const QString storedFunc = q.value(2).toString().trimmed();
        const QString storedType = q.value(3).toString().trimmed();
        const QString storedCode = q.value(4).toString().trimmed();
        const QDate storedDay = DateOf(q.value(5));
        // The result is released before the next statements run on the same connection.
        q.finish();
        // A record number that now carries another code counts as a deleted booking.
        if (storedCode != code)
            return Refused(SaveOutcome::Missing, QStringLiteral("本筆訂席資料已被其他工作站刪除,無法存檔"));
        // The text comparison is exact; an empty expected version matches only a row that was
        // never stamped.
        if (storedVersion != expectedVersion) {
            SaveResult r = Refused(SaveOutcome::Stale, QStringLiteral("本筆訂席資料已被 ") + changedBy
                                                           + QStringLiteral(" 在其他工作站修改,請重新讀取後再修改"));
            r.changedBy = changedBy;
            r.code = code;
            r.rno = work.RNo;
            return r;
        }
        if (!dates.contains(storedDay) && storedDay != cclDay)
            LockBookingDate(cnn, storedDay);   // moved after the dates were read (its version then differs)
        if (clash) {
            // The check runs on the new values, after every lock is held.
            const QString holder = clash(cnn, work).trimmed();
            if (!holder.isEmpty()) {
                SaveResult r = Refused(SaveOutcome::Clash, ClashMessage(cnn, holder));
                r.clashCode = holder;
                r.code = code;
                r.rno = work.RNo;
                return r;
            }
        }
        int affected = 0;
        // Any affected count other than exactly one is treated as a failed update.
        if (!UPD_RSVBOOK(work, cnn, &affected) || affected != 1) {
            failText = QStringLiteral("UPD_RSVBOOK ERROR, RsvCode: ") + code;
        } else if (WriteChildren(cnn, work, kids, ctx, failText)) {
            StampBooking(cnn, work.RNo, ctx.userId);
            WriteAPLog(cnn, ctx.progId, code, QStringLiteral("修改"));
            // After the plain activity row comes one row per change text, in ChangeLogTexts order.
            for (const QString &t : ChangeLogTexts(old, work))
                WriteAPLog(cnn, ctx.progId, code, QStringLiteral("修改"), t);
            GroupFollow follow;
            // The comparison is with the stored values read under the lock, not with old, so a
            // change another desk already made does not trigger the group again.
            if (groupFollows && (work.FuncType.trimmed() != storedFunc || work.RsvType.trimmed() != storedType))
                follow = FollowGroup(cnn, work, ctx, cclDay, dates);
            tx.commit();
            rec = work;
            children = kids;
            SaveResult r = Saved(cnn, code, work.RNo);
            r.relatedChanged = follow.changed;
            r.followSkipped = follow.skipped;
            return r;
        }
    } catch (const QmpError &e) {
        gvMsg = e.description;
        if (failText.isEmpty())
            failText = QStringLiteral("SaveChangedBooking ERROR, RsvCode: ") + code + QStringLiteral(" ") + e.description;
    }
    // The booking row exists, so its record number is reported with the failure.
    return FailedSave(cnn, ctx, failText, code, work.RNo);
}

SaveResult DeleteBooking(DbConn &cnn, qint64 rno, const QString &code, const SaveContext &ctx)
{
    const QString c = code.trimmed();
    // A record number of zero or less, a blank code or an open transaction gives Missing without
    // touching the database.
    if (rno <= 0 || c.isEmpty() || cnn.inTransaction())
        return Refused(SaveOutcome::Missing, QStringLiteral("無法刪除??"));
    QString bookDate;
    try {
        DbTransaction tx(cnn);
        // The row must match both RNo and code; on PostgreSQL it is held until commit. No date
        // lock is taken.
        QSqlQuery q = cnn.query(QStringLiteral("SELECT BookDate FROM RSVBOOK WHERE RNo = ? AND RsvCode = ?")
                                    + (cnn.isPg() ? QStringLiteral(" FOR UPDATE") : QString()),
                                {rno, c});
        if (!q.next()) {
            SaveResult r = Refused(SaveOutcome::Missing, QStringLiteral("無法刪除??"));
            r.code = c;
            r.rno = rno;
            return r;
        }
        // The date goes into both the success and the failure activity rows; a failure before this
        // line logs an empty date.
        bookDate = StoredDateText(q.value(0));
        q.finish();
        // Exactly one booking row must go, or the throw rolls everything back; the child deletes
        // after it are not counted.
        if (cnn.exec(QStringLiteral("DELETE FROM RSVBOOK WHERE RNo = ? AND RsvCode = ?"), {rno, c}) != 1)
            throw QmpError(-1, QStringLiteral("DELETE RSVBOOK"));
        cnn.exec(QStringLiteral("DELETE FROM RSVTRITEM WHERE RsvCode = ?"), {c});
        cnn.exec(QStringLiteral("DELETE FROM RSVRENT WHERE RsvCode = ?"), {c});
        cnn.exec(QStringLiteral("DELETE FROM DEPTNOTE WHERE RsvCode = ?"), {c});
        WriteAPLog(cnn, ctx.progId, c, QStringLiteral("刪除"), bookDate);
        tx.commit();
        SaveResult r;
        r.outcome = SaveOutcome::Saved;
        r.code = c;
        r.rno = rno;
        return r;
    } catch (const QmpError &e) {
        gvMsg = e.description;
    }
    // The transaction has ended here, so this failure row is kept.
    WriteAPLog(cnn, ctx.progId, c, QStringLiteral("刪除有問題"), bookDate);
    SaveResult r = Refused(SaveOutcome::Failed, QStringLiteral("無法刪除??"));
    r.code = c;
    r.rno = rno;
    return r;
}

}
