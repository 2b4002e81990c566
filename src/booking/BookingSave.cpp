/*
 * Writes bookings (RSVBOOK rows with their dish, rent and department-note children), each in one
 * transaction. A new save draws its code first, then locks the booking date, checks for a clash,
 * inserts the row and writes the children. A changed save locks the date, re-reads the stored row
 * to compare code and version, checks for a clash, updates, writes the children and logs what
 * changed. A delete removes the row and its children. Work is done on copies that reach the caller
 * only after commit, and any refused or failed step returns before commit, leaving the transaction
 * rolled back.
 */
#include "BookingSave.h"
#include "DbConn.h"
#include "Globals.h"
#include "Helpers.h"
#include "Logs.h"
#include "Numbering.h"
#include "QmpError.h"
#include "fdRSVTRITEM.h"
#include <QDateTime>
#include <QSqlQuery>

namespace qmp {

namespace {

// Advisory-lock class of the per-date save lock (the second key is the date's day number).
constexpr int kSaveLockClass = 460;
// Bounds the draws when numbered codes keep landing on codes already in RSVBOOK.
constexpr int kMaxCodeDraws = 1000;

QDate DateOf(const QVariant &v)
{
    // Text dates go through DBDateSave and then parse as yyyy/MM/dd; empty or unparsable text
    // gives an invalid date.
    if (v.typeId() == QMetaType::QString) {
        const QString s = DBDateSave(v.toString());
        return s.isEmpty() ? QDate() : QDate::fromString(s, QStringLiteral("yyyy/MM/dd"));
    }
    return ToDateTime(v).date();
}

QString StoredDateText(const QVariant &v)
{
    const QDate d = DateOf(v);
    return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

bool WriteDishes(DbConn &cnn, const menu::DishList &dishes, const QString &code)
{
    // Replaces the children wholesale: existing items are deleted first, then each row is
    // inserted. A failed insert stops at that row, and the caller's roll-back undoes the rest.
    cnn.exec(QStringLiteral("DELETE FROM RSVTRITEM WHERE RsvCode = ?"), {code});
    for (const menu::DishRow &row : dishes) {
        // Each row is normalised by MakeDishRow before its columns are read.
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

void WriteCust(DbConn &cnn, const RsvBookRecord &rec)
{
    const QString custNo = rec.CustNo.trimmed();
    if (custNo.isEmpty())
        return;
    // The booking name, trimmed and cut to 12 characters, and the function type go to the customer
    // row.
    cnn.exec(QStringLiteral("UPDATE CUST SET CSales = ?, Remark2 = ? WHERE CustNo = ?"),
             {rec.RsvName.trimmed().left(12), rec.FuncType.trimmed(), custNo});
}

// Writes the children; on failure the activity text to log after the roll-back.
bool WriteChildren(DbConn &cnn, const RsvBookRecord &rec, BookingChildren &work, const SaveContext &ctx, QString &failText)
{
    // The steps run in a fixed order and the first failure stops them; failText names that step.
    const QString &code = rec.RSVCODE;
    if (!WriteDishes(cnn, work.dishes, code)) {
        failText = QStringLiteral("WriteRsvTRItem ERROR, RsvCode: ") + code;
        return false;
    }
    if (!WriteRsvRent(cnn, work.rents, code, StoredDateText(rec.BookDate), rec.TimeB, rec.TimeE)) {
        failText = QStringLiteral("WriteRsvRent ERROR, RsvCode: ") + code;
        return false;
    }
    QString noteError;
    // The note writer's message handler keeps the text and answers false; the text reaches gvMsg
    // only when that writer fails.
    if (!WriteDeptNote(cnn, work.notes, code, [&noteError](const QString &m) { noteError = m; return false; })) {
        failText = QStringLiteral("WriteDeptNote ERROR, RsvCode: ") + code;
        if (!noteError.isEmpty())
            gvMsg = noteError;
        return false;
    }
    // The customer step runs only when the context supplies one.
    if (ctx.customer && !ctx.customer(cnn)) {
        failText = QStringLiteral("ADD_CUST ERROR, CustNo: ") + rec.CustNo.trimmed();
        return false;
    }
    WriteCust(cnn, rec);
    return true;
}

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
    // The version is read after commit; a missing row gives an empty text.
    r.version = BookingVersion(cnn, rno).value_or(QString());
    return r;
}

// A save that was rolled back; its activity row goes outside the transaction so that it stays.
SaveResult FailedSave(DbConn &cnn, const SaveContext &ctx, const QString &failText, const QString &code, qint64 rno)
{
    // Called after the transaction object has ended, so this row is not rolled back with the save.
    WriteAPLog(cnn, ctx.progId, QStringLiteral("寫入訂席資料"), failText);
    // gvMsg, when set, follows the fail text on a new line.
    SaveResult r = Refused(SaveOutcome::Failed, failText + (gvMsg.isEmpty() ? QString() : QStringLiteral("\n") + gvMsg));
    r.code = code;
    r.rno = rno;
    return r;
}

QString NumText(const QVariant &v)
{
    // Up to 15 significant digits, so 1500 prints as "1500" and 0.1 as "0.1" rather than with a
    // fixed number of decimals.
    return QString::number(Val(v), 'g', 15);
}

// Leading spaces are ignored, so " 取消" counts as a cancel status.
bool IsCancel(const QString &status) { return status.trimmed().startsWith(QStringLiteral("取消")); }

} // namespace

// Serializes the saves of one booking date. PostgreSQL: an advisory lock released at the end
// of the transaction. SQLite: the transaction already holds the database's write lock.
void LockBookingDate(DbConn &cnn, const QVariant &bookDate)
{
    if (!cnn.isPg())
        return;
    const QDate d = DateOf(bookDate);
    // An invalid date locks day 0, so all saves without a valid date share one lock.
    const int day = d.isValid() ? int(d.toJulianDay()) : 0;
    cnn.query(QStringLiteral("SELECT pg_advisory_xact_lock(CAST(? AS integer), CAST(? AS integer))"),
              {kSaveLockClass, day});
}

void LockBookingDates(DbConn &cnn, const QDate &first, const QDate &last)
{
    // A reversed or invalid range takes no lock. The ascending order makes two callers with
    // overlapping ranges take the shared days in the same order, so one waits for the other
    // instead of deadlocking.
    if (!cnn.isPg() || !first.isValid() || !last.isValid() || last < first)
        return;
    // One statement, the days in ascending order.
    cnn.query(QStringLiteral("SELECT pg_advisory_xact_lock(CAST(? AS integer), CAST(d AS integer)) "
                             "FROM generate_series(CAST(? AS bigint), CAST(? AS bigint)) AS d ORDER BY d"),
              {kSaveLockClass, first.toJulianDay(), last.toJulianDay()});
}

// The booking's UpdDate written finer than the server clock expression of the file database
// (seconds), so that two changes within one second still give two versions.
void StampVersion(DbConn &cnn, qint64 rno)
{
    if (cnn.isSqlite())
        cnn.exec(QStringLiteral("UPDATE RSVBOOK SET UpdDate = strftime('%Y-%m-%d %H:%M:%f','now','localtime') WHERE RNo = ?"),
                 {rno});
}

QString ClashMessage(const QString &code)
{
    return QStringLiteral("該廳已有已訂的資料,訂席編號:") + code;
}

std::optional<QString> BookingVersion(DbConn &cnn, qint64 rno)
{
    // A NULL UpdDate reads as an empty text, so a row without a stamp still has a version; only a
    // missing row gives no value.
    QSqlQuery q = cnn.query(QStringLiteral("SELECT COALESCE(CAST(UpdDate AS text), '') FROM RSVBOOK WHERE RNo = ?"), {rno});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

SaveResult SaveNewBooking(DbConn &cnn, RsvBookRecord &rec, BookingChildren &children, const SaveContext &ctx,
                          const ClashCheck &clash, const QDate &today)
{
    // Refuses rather than run inside a transaction the caller already opened.
    if (cnn.inTransaction())
        return Refused(SaveOutcome::Failed, QStringLiteral("SaveNewBooking: a transaction is already open"));

    // The code, drawn before the transaction so that a failed draw keeps its activity row.
    const QString month = today.toString(QStringLiteral("yyyyMM"));
    QString code;
    try {
        // Each draw takes the next number of the "TR" series for the month. A candidate already
        // used by a booking is skipped, up to kMaxCodeDraws draws.
        for (int i = 0; i < kMaxCodeDraws && code.isEmpty(); ++i) {
            qint64 n = 0;
            QString s;
            if (!getXXNo(cnn, QStringLiteral("TR"), month, n, s))
                return Refused(SaveOutcome::NumberingFailed, gvMsg == qmp::BusyText() ? gvMsg : QStringLiteral("產生編號錯誤 ") + gvMsg);
            // The code is the month text, a dash and the number padded to four digits: n = 7 gives
            // "<month>-0007".
            const QString candidate = month + QLatin1Char('-') + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
            if (!cnn.scalar(QStringLiteral("SELECT RNo FROM RSVBOOK WHERE RsvCode = ?"), {candidate}).isValid())
                code = candidate;
        }
    } catch (const QmpError &e) {
        return Refused(SaveOutcome::NumberingFailed, QStringLiteral("產生編號錯誤 ") + e.description);
    }
    if (code.isEmpty())
        return Refused(SaveOutcome::NumberingFailed, QStringLiteral("產生編號錯誤"));

    // Copies, so the caller's record and children change only after a commit.
    RsvBookRecord work = rec;
    work.RSVCODE = code;
    work.UserID = ctx.userId;
    BookingChildren kids = children;
    QString failText;
    try {
        DbTransaction tx(cnn);
        // Locked before the clash check so that two saves on the same date cannot both pass it.
        LockBookingDate(cnn, work.BookDate);
        if (clash) {
            const QString holder = clash(cnn, work).trimmed();
            if (!holder.isEmpty()) {
                SaveResult r = Refused(SaveOutcome::Clash, ClashMessage(holder));
                r.clashCode = holder;
                // The drawn code is still reported, though no row was written.
                r.code = code;
                return r;   // rolled back
            }
        }
        if (!ADD_RSVBOOK(work, cnn)) {
            failText = QStringLiteral("ADD_RSVBOOK ERROR, RsvCode: ") + code;
        } else if (WriteChildren(cnn, work, kids, ctx, failText)) {
            WriteAPLog(cnn, ctx.progId, code, QStringLiteral("新增"));
            tx.commit();
            rec = work;
            children = kids;
            return Saved(cnn, code, work.RNo);
        }
    } catch (const QmpError &e) {
        gvMsg = e.description;
        if (failText.isEmpty())
            failText = QStringLiteral("SaveNewBooking ERROR, RsvCode: ") + code + QStringLiteral(" ") + e.description;
    }
    return FailedSave(cnn, ctx, failText, code, 0);   // the new row was rolled back: no record number
}

QStringList ChangeLogTexts(const BookingOldValues &old, const RsvBookRecord &rec)
{
    QStringList out;
    const auto text = [&out](const QString &label, const QString &o, const QString &n, bool statusForm = false) {
        // Text values are compared trimmed, so a change in padding alone logs nothing.
        if (o.trimmed() == n.trimmed())
            return;
        // The status form has no label: old " A" and new "B" give " (A ) =>B".
        out << (statusForm ? QStringLiteral(" (") + o.trimmed() + QStringLiteral(" ) ") + QStringLiteral("=>") + n.trimmed()
                           : label + o.trimmed() + QStringLiteral("=>") + n.trimmed());
    };
    const auto number = [&out](const QString &label, const QString &o, const QVariant &n) {
        // Numbers are compared by Val: old "1000" and new 1500 give "原訂金:1000=>1500".
        if (Val(o) == Val(n))
            return;
        out << label + NumText(o) + QStringLiteral("=>") + NumText(n);
    };
    const QString oldDeposit = StoredDateText(old.rsvDate);
    const QString newDeposit = StoredDateText(rec.RsvDate);
    // Deposit dates are compared as stored yyyy/MM/dd text, so two spellings of one day log
    // nothing.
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

    RsvBookRecord work = rec;
    const QString code = work.RSVCODE.trimmed();
    work.RSVCODE = code;
    work.UpdUserID = ctx.userId;
    const QDateTime now = QDateTime::currentDateTime();
    const QString cclDate = StoredDateText(ctx.cclDate);
    // A cancel moves the booking to the cancel date: the old date goes to DocDate, CancelDate
    // becomes now, and an existing CancelUserID is kept. A booking already on the cancel date is
    // left as it is.
    if (IsCancel(work.RsvType) && StoredDateText(work.BookDate) != cclDate) {
        work.DocDate = work.BookDate;
        work.BookDate = cclDate;
        work.CancelDate = now;
        if (work.CancelUserID.trimmed().isEmpty())
            work.CancelUserID = ctx.userId;
    }
    // A confirmed status stamps CfmDate on each save and keeps a CfmUserID that is already set;
    // any other status clears CfmDate.
    if (work.RsvType.trimmed().startsWith(QStringLiteral("確認"))) {
        work.CfmDate = now;
        if (work.CfmUserID.trimmed().isEmpty())
            work.CfmUserID = ctx.userId;
    } else {
        work.CfmDate = QVariant();
    }

    BookingChildren kids = children;
    QString failText;
    try {
        DbTransaction tx(cnn);
        // Locks the new BookDate, which is the cancel date when the step above moved it.
        LockBookingDate(cnn, work.BookDate);
        // The stored row, held against other writers until the end of the transaction.
        QSqlQuery q = cnn.query(QStringLiteral("SELECT COALESCE(CAST(UpdDate AS text), ''), UpdUserID, FuncType, RsvType, RsvCode "
                                               "FROM RSVBOOK WHERE RNo = ?")
                                    + (cnn.isPg() ? QStringLiteral(" FOR UPDATE") : QString()),
                                {work.RNo});
        if (!q.next())
            return Refused(SaveOutcome::Missing, QStringLiteral("本筆訂席資料已被其他工作站刪除,無法存檔"));
        const QString storedVersion = q.value(0).toString();
        const QString changedBy = q.value(1).toString().trimmed();
        const QString storedFunc = q.value(2).toString().trimmed();
        const QString storedType = q.value(3).toString().trimmed();
        const QString storedCode = q.value(4).toString().trimmed();
        // Finishes the read before the update statements run on the same connection.
        q.finish();
        // Missing covers both a row that is gone and an RNo that now holds a different code.
        if (storedCode != code)
            return Refused(SaveOutcome::Missing, QStringLiteral("本筆訂席資料已被其他工作站刪除,無法存檔"));
        // Stale when the stored UpdDate text differs from the version the caller loaded; changedBy
        // names the last updater.
        if (storedVersion != expectedVersion) {
            SaveResult r = Refused(SaveOutcome::Stale, QStringLiteral("本筆訂席資料已被 ") + changedBy
                                                           + QStringLiteral(" 在其他工作站修改,請重新讀取後再修改"));
            r.changedBy = changedBy;
            r.code = code;
            r.rno = work.RNo;
            return r;
        }
        if (clash) {
            const QString holder = clash(cnn, work).trimmed();
            if (!holder.isEmpty()) {
                SaveResult r = Refused(SaveOutcome::Clash, ClashMessage(holder));
                r.clashCode = holder;
                r.code = code;
                r.rno = work.RNo;
                return r;
            }
        }
        int affected = 0;
        // Exactly one row must change; zero or several count as a failure.
        if (!UPD_RSVBOOK(work, cnn, &affected) || affected != 1) {
            failText = QStringLiteral("UPD_RSVBOOK ERROR, RsvCode: ") + code;
        } else if (WriteChildren(cnn, work, kids, ctx, failText)) {
            StampVersion(cnn, work.RNo);
            WriteAPLog(cnn, ctx.progId, code, QStringLiteral("修改"));
            // One extra activity row per changed field, each with its change text as the remark.
            for (const QString &t : ChangeLogTexts(old, work))
                WriteAPLog(cnn, ctx.progId, code, QStringLiteral("修改"), t);
            int related = 0;
            // Unless custApp is "VX", a changed function or status spreads to the other bookings
            // that share the first 11 characters of the code; related counts those rows.
            if (ctx.custApp != QStringLiteral("VX")
                && (work.FuncType.trimmed() != storedFunc || work.RsvType.trimmed() != storedType)) {
                const QString group = code.left(11);
                related = cnn.exec(QStringLiteral("UPDATE RSVBOOK SET FuncType = ?, RsvType = ?, UpdDate = ")
                                       + cnn.nowExpr() + QStringLiteral(" WHERE substr(RsvCode, 1, 11) = ? AND RsvCode <> ?"),
                                   {work.FuncType.trimmed(), work.RsvType.trimmed(), group, code});
                if (IsCancel(work.RsvType))
                    cnn.exec(QStringLiteral("UPDATE RSVBOOK SET DocDate = BookDate, BookDate = %1 "
                                            "WHERE substr(RsvCode, 1, 11) = ? AND RsvCode <> ? AND BookDate <> %1")
                                 .arg(cnn.isPg() ? QStringLiteral("CAST(? AS date)") : QStringLiteral("?")),
                             {cnn.bindValue(DateOf(cclDate)), group, code, cnn.bindValue(DateOf(cclDate))});
            }
            tx.commit();
            rec = work;
            children = kids;
            SaveResult r = Saved(cnn, code, work.RNo);
            r.relatedChanged = related;
            return r;
        }
    } catch (const QmpError &e) {
        gvMsg = e.description;
        if (failText.isEmpty())
            failText = QStringLiteral("SaveChangedBooking ERROR, RsvCode: ") + code + QStringLiteral(" ") + e.description;
    }
    // The record number is kept, because the row still exists after the roll-back.
    return FailedSave(cnn, ctx, failText, code, work.RNo);
}

SaveResult DeleteBooking(DbConn &cnn, qint64 rno, const QString &code, const SaveContext &ctx)
{
    const QString c = code.trimmed();
    // An open transaction is refused too, with the same Missing outcome as a bad number or code.
    if (rno <= 0 || c.isEmpty() || cnn.inTransaction())
        return Refused(SaveOutcome::Missing, QStringLiteral("無法刪除??"));
    QString bookDate;
    try {
        DbTransaction tx(cnn);
        // The row must match both RNo and code, so a reused number that now holds another code is
        // not deleted.
        QSqlQuery q = cnn.query(QStringLiteral("SELECT BookDate FROM RSVBOOK WHERE RNo = ? AND RsvCode = ?")
                                    + (cnn.isPg() ? QStringLiteral(" FOR UPDATE") : QString()),
                                {rno, c});
        if (!q.next()) {
            SaveResult r = Refused(SaveOutcome::Missing, QStringLiteral("無法刪除??"));
            r.code = c;
            r.rno = rno;
            return r;
        }
        bookDate = StoredDateText(q.value(0));
        q.finish();
        // Any count other than one throws, which skips the commit and rolls back.
        if (cnn.exec(QStringLiteral("DELETE FROM RSVBOOK WHERE RNo = ? AND RsvCode = ?"), {rno, c}) != 1)
            throw QmpError(-1, QStringLiteral("DELETE RSVBOOK"));
        cnn.exec(QStringLiteral("DELETE FROM RSVTRITEM WHERE RsvCode = ?"), {c});
        cnn.exec(QStringLiteral("DELETE FROM RSVRENT WHERE RsvCode = ?"), {c});
        cnn.exec(QStringLiteral("DELETE FROM DEPTNOTE WHERE RsvCode = ?"), {c});
        // The booking's date goes into the remark of the delete row.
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
    // Written after the roll-back so that it stays; bookDate is empty when the failure came before
    // it was read.
    WriteAPLog(cnn, ctx.progId, c, QStringLiteral("刪除有問題"), bookDate);
    SaveResult r = Refused(SaveOutcome::Failed, QStringLiteral("無法刪除??"));
    r.code = c;
    r.rno = rno;
    return r;
}

}
