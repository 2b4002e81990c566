/*
 * Copies and moves bookings in RSVBOOK, and builds the rows for the copy-source and hall pickers.
 * Each copy or move runs its body through InTransaction, which commits only when the result is
 * Done. The copies read the source under lock, build a new record with CopyRecordOf, check the
 * target slot, draw a code "source-n" with DrawCopyCode and insert it with ADD_RSVBOOK. The moves
 * update BookDate or TblName in place and write an activity row. Date locks are always taken
 * before the booking row is read FOR UPDATE.
 */
#include "core/booking/BookingCopy.h"
#include "core/data/CodePrefix.h"
#include "core/booking/BookingCheck.h"
#include "core/booking/BookingSave.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "core/data/Numbering.h"
#include "core/base/QmpError.h"
#include "core/data/RecordWriter.h"
#include "core/data/APLog.h"
#include <QSet>
#include <QSqlQuery>
#include <map>
#include <optional>

namespace qmp {

namespace {

// Upper bound on counter draws in DrawCopyCode; if this many drawn codes in a row are already in
// use, the draw gives up with an empty code, which callers report as NumberingFailed.
constexpr int kMaxCodeDraws = 1000;

// Trimmed, so comparisons such as hall == rec.TblName are not thrown off by surrounding spaces.
QString Text(const QSqlRecord &r, const char *col) { return CellText(r.value(QString::fromLatin1(col))).trimmed(); }

// Keeps only the date part. A null, invalid or undatable value becomes an invalid QVariant, so the
// copy carries no date rather than a bad one.
QVariant StoredDate(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    const QDate d = ToDateTime(v).date();
    return d.isValid() ? QVariant(d) : QVariant();
}

// Date part of a column, used as the key of the date locks and for comparing BookDate values.
QDate DateOfRecord(const QSqlRecord &r, const char *col) { return ToDateTime(r.value(QString::fromLatin1(col))).date(); }

// A four-digit year, then month and day, separated by slashes; used in the activity text of a date
// move.
QString DayText(const QDate &d) { return d.toString(QStringLiteral("yyyy/MM/dd")); }

// Sets only outcome and message; code, clashCode and the lists keep their defaults.
CopyResult Result(CopyOutcome outcome, const QString &message = QString())
{
    CopyResult r;
    r.outcome = outcome;
    r.message = message;
    return r;
}

// The booking row, held against other writers until the end of the transaction.
std::optional<QSqlRecord> ReadBooking(DbConn &cnn, const QString &code, bool forUpdate)
{
    // FOR UPDATE is appended only on PostgreSQL; other backends run the plain SELECT, with no row
    // lock from this query.
    QSqlQuery q = cnn.query(QStringLiteral("SELECT * FROM RSVBOOK WHERE RsvCode = ?")
                                + (forUpdate && cnn.isPg() ? QStringLiteral(" FOR UPDATE") : QString()),
                            {code});
    // No row means the booking is gone; callers turn nullopt into Missing.
    if (!q.next())
        return std::nullopt;
    return q.record();
}

// The booking read, its date locked, and the row read again under that lock.
std::optional<QSqlRecord> ReadLocked(DbConn &cnn, const QString &code)
{
    // Unlocked first read, used only to learn the booking's date, so the date lock can come before
    // the row lock, in the same order as a save.
    const auto first = ReadBooking(cnn, code, false);
    if (!first)
        return std::nullopt;
    const QDate day = DateOfRecord(*first, "BookDate");
    LockBookingDate(cnn, day);
    // This second, locked read is the one returned, so later checks see the row as it stands under
    // the locks. It is nullopt if the booking was deleted in between.
    auto row = ReadBooking(cnn, code, true);
    // When the date changed between the reads, the new date is locked as well; the first date's
    // lock stays held until the transaction ends.
    if (row && DateOfRecord(*row, "BookDate") != day)
        LockBookingDate(cnn, DateOfRecord(*row, "BookDate"));   // moved meanwhile: its date too
    return row;
}

bool HallExists(DbConn &cnn, const QString &hall)
{
    // Any count above zero counts as the hall existing.
    return cnn.scalar(QStringLiteral("SELECT COUNT(*) FROM TblInfo WHERE TblName = ?"), {hall.trimmed()}).toInt() > 0;
}

// The next free copy code of the source: source + "-" + the next number of counter "TR" of the
// source's code; a code already in use is passed over. Empty when no number could be drawn.
// taken: the codes known to be in use (read once by a copy of many days); without it each code
// drawn is looked up.
QString DrawCopyCode(DbConn &cnn, const QString &source, const QSet<QString> *taken = nullptr)
{
    // Each pass consumes one counter number, so passed-over codes leave gaps in the counter.
    for (int i = 0; i < kMaxCodeDraws; ++i) {
        qint64 n = 0;
        QString s;
        // A failed draw ends the search at once and is not retried.
        if (!getXXNo(cnn, QStringLiteral("TR"), source, n, s))
            return QString();
        // For example, a source code S and drawn number 7 give "S-7".
        const QString code = source + QLatin1Char('-') + QString::number(n);
        // With taken this is a set lookup; without it, one SELECT per draw. A code that is found
        // is passed over and the next number is drawn.
        if (taken ? !taken->contains(code) : !cnn.scalar(QStringLiteral("SELECT RNo FROM RSVBOOK WHERE RsvCode = ?"), {code}).isValid())
            return code;
    }
    return QString();
}

// The holders of a hall's slot on every day of a range, as SlotHolder finds them day by day (the
// hall itself first, then its family with the one-hour fill-in when the hall has a parent), in
// one or two queries for the whole range.
std::map<QDate, QString> SlotHolders(DbConn &cnn, const QString &hall, const QString &timeB, const QString &timeE,
                                     const QDate &first, const QDate &last)
{
    const QString h = hall.trimmed(), b = timeB.trimmed(), e = timeE.trimmed();
    // Family is the parents followed by the children. Only the presence of a parent decides the
    // one-hour fill-in.
    const QStringList parents = GetParentTbl(cnn, h);
    const QStringList family = parents + GetChildTbl(cnn, h);
    QString fb = b, fe = e;
    if (!parents.isEmpty())
        FillOneHour(fb, fe);
    std::map<QDate, QString> out;
    // When FillOneHour leaves the times unchanged (or there is no parent), the hall and its family
    // share the same times, so one query covers them all.
    const bool oneQuery = fb == b && fe == e;
    // The first query decides every day the hall itself holds. A later row for the same day
    // replaces an earlier one.
    for (const auto &[day, row] : FindClashes(cnn, first, last, oneQuery ? QStringList{h} + family : QStringList{h}, b, e))
        out[day] = row.rsvCode;
    if (!oneQuery)
        for (const auto &[day, row] : FindClashes(cnn, first, last, family, fb, fe))
            out.try_emplace(day, row.rsvCode);
    return out;
}

// The codes of the source's group that begin with source + "-" (taken before the copy draws).
QSet<QString> CodesBelow(DbConn &cnn, const QString &source)
{
    QSet<QString> out;
    // Prefix condition on RsvCode. It matches every code that begins with source + "-", whatever
    // its length.
    const PrefixCondition below = BeginsWith(cnn, QStringLiteral("RsvCode"), source + QLatin1Char('-'));
    QSqlQuery q = cnn.query(QStringLiteral("SELECT RsvCode FROM RSVBOOK WHERE ") + below.sql, {below.value});
    while (q.next())
        out.insert(q.value(0).toString().trimmed());
    return out;
}

// On PostgreSQL the bound date is cast explicitly. Elsewhere the bare placeholder is used. Both
// moves use this for their BookDate updates.
QString DateSetExpr(const DbConn &cnn) { return cnn.isPg() ? QStringLiteral("CAST(? AS date)") : QStringLiteral("?"); }

// Runs body inside a transaction; a database failure rolls it back and becomes Failed.
template <class F>
CopyResult InTransaction(DbConn &cnn, const QString &what, const QString &code, F &&body)
{
    // The body only runs in a transaction this function opens itself; an already open one makes
    // the call Failed with nothing done.
    if (cnn.inTransaction())
        return Result(CopyOutcome::Failed, what + QStringLiteral(": a transaction is already open"));
    // A failing writer only logs while the transaction holds its locks; the result tells the user.
    rec::QuietWriters quiet;
    try {
        // Refusals that body returns after a write (Missing, Clash, Cancelled, NumberingFailed)
        // also roll back. For example, this undoes the source note update of a many-day copy.
        DbTransaction tx(cnn);
        CopyResult r = body();
        if (r.ok())
            tx.commit();
        return r;   // any other outcome rolls back
    } catch (const QmpError &e) {
        gvMsg = e.description;
        CopyResult r = Result(CopyOutcome::Failed, QStringLiteral("複製訂席記錄錯誤!!") + QStringLiteral("\n") + e.description);
        r.code = code;
        return r;
    }
}

CopyResult ClashResult(DbConn &cnn, const QString &holder)
{
    // clashCode carries the holder so the caller can point at the booking that blocks the slot.
    CopyResult r = Result(CopyOutcome::Clash, ClashMessage(cnn, holder));
    r.clashCode = holder;
    return r;
}

// A booking cancelled since the day grid showed it (on this desk or another) is not moved: the
// move would bring it back from the cancellation date to a real day.
std::optional<CopyResult> CancelledMeanwhile(const QSqlRecord &row, const QString &code)
{
    // A cancelled booking is reported as Missing, with its own message.
    if (!Text(row, "RsvType").startsWith(QStringLiteral("取消")))
        return std::nullopt;
    return Result(CopyOutcome::Missing, QStringLiteral("本筆訂席資料已取消,無法更換") + QStringLiteral("\n") + QStringLiteral("訂席編號:") + code);
}

} // namespace

QString MissingBookingMessage(const QString &code)
{
    return QStringLiteral("查不到指定的訂席記錄") + QStringLiteral("\n") + QStringLiteral("訂席編號:") + code;
}

// Copy codes add "-" and at least one digit to the source code, so an 11-character main code gives
// copies of 13 or more characters, which fail this test.
bool IsMainBooking(const QString &code) { return code.trimmed().size() <= 12; }

RsvBookRecord CopyRecordOf(const QSqlRecord &s)
{
    RsvBookRecord r;
    r.RsvType = Text(s, "RsvType");
    r.Contact = Text(s, "Contact");
    r.CorpBNo = Text(s, "CorpBNo");
    r.CorpName = Text(s, "CorpName");
    r.CustNo = Text(s, "CustNo");
    r.DiscountDscp = Text(s, "DiscountDscp");
    r.FuncType = Text(s, "FuncType");
    r.LayoutType = Text(s, "LayoutType");
    r.Mobil = Text(s, "Mobil");
    r.PayTypeDscp = Text(s, "PayTypeDscp");
    r.Remark = Text(s, "Remark");
    r.RoomNoDscp = Text(s, "RoomNoDscp");
    r.RsvDate = StoredDate(s.value(QStringLiteral("RsvDate")));
    r.RsvName = Text(s, "RsvName");
    r.SpecFlag = Text(s, "SpecFlag");
    r.StoreID = Text(s, "StoreID");
    r.Tel = Text(s, "Tel");
    r.TimeB = Text(s, "TimeB");
    r.TimeCode = Text(s, "TimeCode");
    r.TimeE = Text(s, "TimeE");
    r.TitlePrint = Text(s, "TitlePrint");
    r.DocCode = Text(s, "DocCode");
    r.DocDate = StoredDate(s.value(QStringLiteral("DocDate")));
    r.ComeFrom = Text(s, "ComeFrom");
    r.OptionRmk = Text(s, "OptionRmk");
    r.SignDate = StoredDate(s.value(QStringLiteral("SignDate")));
    // Read as a number and written back as text with up to 15 significant digits, so a stored 1.0
    // becomes "1".
    r.CycleFlag = QString::number(Val(s.value(QStringLiteral("CycleFlag"))), 'g', 15);
    r.FeeClean = Val(s.value(QStringLiteral("FeeClean")));
    r.FeeOver = Val(s.value(QStringLiteral("FeeOver")));
    r.SpecialNote = Text(s, "SpecialNote");
    r.BookDate = StoredDate(s.value(QStringLiteral("BookDate")));
    r.TblName = Text(s, "TblName");
    // Every quantity and amount starts at 0, so a copy inherits none of the source's figures.
    // RSVCODE and RNo are left for the insert.
    for (QVariant *zero : {&r.Amt, &r.DownPay, &r.FeeA, &r.FeeB, &r.FeeC, &r.FeeS, &r.RealAmt, &r.RsvCount, &r.RsvCountMax,
                           &r.RsvSeat, &r.RsvSeatMax, &r.VegCount, &r.TblNum, &r.TblNumMax, &r.FeePlace, &r.FeeLow})
        *zero = 0;
    r.PriceCode.clear();
    r.ServiceRate.clear();
    return r;
}

CopyResult CopyBookingToHall(DbConn &cnn, const QString &sourceCode, const QString &targetHall, const CopyContext &ctx)
{
    const QString source = sourceCode.trimmed();
    const QString hall = targetHall.trimmed();
    return InTransaction(cnn, QStringLiteral("CopyBookingToHall"), source, [&] {
        // A copy of a copy is refused before anything is read.
        if (!IsMainBooking(source))
            return Result(CopyOutcome::NotMain, QString::fromUtf8(kNotMainMsg));
        // Date lock first, then the source row under FOR UPDATE.
        const auto src = ReadLocked(cnn, source);
        if (!src)
            return Result(CopyOutcome::Missing, MissingBookingMessage(source));
        if (!HallExists(cnn, hall))
            return Result(CopyOutcome::HallMissing, QStringLiteral("廳別不存在:") + hall);
        RsvBookRecord rec = CopyRecordOf(*src);
        // Both names are trimmed before this comparison.
        if (hall == rec.TblName)
            return Result(CopyOutcome::SameHall, QStringLiteral("無法複製至同廳房,請檢查") + rec.TblName);
        // The source stays where it is: it holds its own hall against the copy like any other
        // booking, so a copy into a hall of the source's family is a clash too.
        const QString holder = SlotHolder(cnn, DateOfRecord(*src, "BookDate"), hall, rec.TimeB, rec.TimeE, 0);
        if (!holder.isEmpty())
            return ClashResult(cnn, holder);
        rec.TblName = hall;
        // No taken set here, so each drawn code is looked up in RSVBOOK.
        rec.RSVCODE = DrawCopyCode(cnn, source);
        if (rec.RSVCODE.isEmpty())
            return Result(CopyOutcome::NumberingFailed, qmp::NumberingFailText());
        if (!ADD_RSVBOOK(rec, cnn))
            return Result(CopyOutcome::Failed, QStringLiteral("複製訂席記錄錯誤!!") + QStringLiteral("\n") + gvMsg);
        // Stamps by the RNo the record holds after ADD_RSVBOOK.
        StampBooking(cnn, rec.RNo, ctx.userId);
        CopyResult r = Result(CopyOutcome::Done);
        r.code = rec.RSVCODE;
        return r;
    });
}

QString CopyRangeText(const QDate &first, const QDate &last)
{
    return DBDateDisp(QVariant(first)) + QStringLiteral(" - ") + DBDateDisp(QVariant(last));
}

QString NoteWithRange(const QString &note, const QString &range)
{
    const QString kept = note.trimmed();
    // A blank note gives the range alone; otherwise the trimmed note, a newline, then the range.
    return kept.isEmpty() ? range : kept + QStringLiteral("\n") + range;
}

QString CopyRangeRefusal(const QDate &first, const QDate &last)
{
    if (!first.isValid() || !last.isValid())
        return QStringLiteral("請指定日期");
    if (last < first)
        return QStringLiteral("結束日期不可早於開始日期");
    // Both ends are included: first == last gives 1 day. With kMaxCopyDays at 366, a 366-day range
    // passes and 367 is refused.
    const qint64 days = first.daysTo(last) + 1;
    if (days > kMaxCopyDays)
        return QStringLiteral("複製期間最多 %1 天,目前 %2 天").arg(kMaxCopyDays).arg(days);
    return QString();
}

CopyResult CopyBookingToDays(DbConn &cnn, const QString &sourceCode, const QDate &first, const QDate &last,
                             const CopyContext &ctx, const CopyProgress &progress)
{
    const QString source = sourceCode.trimmed();
    // A bad range is refused before any transaction is opened.
    if (const QString refusal = CopyRangeRefusal(first, last); !refusal.isEmpty())
        return Result(CopyOutcome::BadRange, refusal);
    const int total = int(first.daysTo(last)) + 1;
    return InTransaction(cnn, QStringLiteral("CopyBookingToDays"), source, [&] {
        // Every day of the range is locked first, in date order, before the source row: the same
        // order as a save (date lock, then its row), so that the two never wait on each other.
        LockBookingDates(cnn, first, last);
        // Read after all the date locks, keeping the locks-then-row order.
        const auto src = ReadBooking(cnn, source, true);
        if (!src)
            return Result(CopyOutcome::Missing, MissingBookingMessage(source));
        RsvBookRecord rec = CopyRecordOf(*src);
        if (!HallExists(cnn, rec.TblName))
            return Result(CopyOutcome::HallMissing, QStringLiteral("廳別不存在:") + rec.TblName);
        const QDate ownDate = DateOfRecord(*src, "BookDate");
        rec.SpecialNote = CopyRangeText(first, last);
        // The source keeps what the clerk wrote; the range goes on a line of its own.
        const QString sourceNote = NoteWithRange(Text(*src, "SpecialNote"), rec.SpecialNote);
        const qint64 srcRNo = src->value(QStringLiteral("RNo")).toLongLong();
        // The source note is written before any copy, so it stays only if the whole copy commits.
        cnn.exec(QStringLiteral("UPDATE RSVBOOK SET SpecialNote = ? WHERE RNo = ?"), {sourceNote, srcRNo});
        StampBooking(cnn, srcRNo, ctx.userId);
        // Holders are read once for the whole range, before any copy is inserted. Copies land on
        // distinct days, so they cannot block one another.
        const std::map<QDate, QString> holders = SlotHolders(cnn, rec.TblName, rec.TimeB, rec.TimeE, first, last);
        // Read once; the draws below check this set instead of querying per code.
        QSet<QString> taken = CodesBelow(cnn, source);
        CopyResult r = Result(CopyOutcome::Done);
        int done = 0;
        for (QDate day = first; day <= last; day = day.addDays(1)) {
            // Called before each day with the days handled so far. Returning false rolls back the
            // note and any copies already inserted.
            if (progress && !progress(done, total))
                return Result(CopyOutcome::Cancelled, QStringLiteral("已取消複製,沒有存入任何資料"));
            ++done;
            // The source's own date is passed over without being listed in skipped, but it still
            // counts toward done.
            if (day == ownDate)
                continue;
            if (const auto held = holders.find(day); held != holders.end()) {
                // skipped and skippedBy grow together, so the same index pairs a day with its
                // holder.
                r.skipped << day;
                r.skippedBy << held->second;
                continue;
            }
            // Each day gets its own copy of rec, so BookDate and RSVCODE never leak between days.
            RsvBookRecord copy = rec;
            copy.BookDate = day;
            copy.RSVCODE = DrawCopyCode(cnn, source, &taken);
            if (copy.RSVCODE.isEmpty())
                return Result(CopyOutcome::NumberingFailed, qmp::NumberingFailText());
            if (!ADD_RSVBOOK(copy, cnn))
                return Result(CopyOutcome::Failed, QStringLiteral("複製訂席記錄錯誤!!") + QStringLiteral("\n") + gvMsg);
            StampBooking(cnn, copy.RNo, ctx.userId);
            r.codes << copy.RSVCODE;
        }
        // Final report of total/total; its return value is ignored, since nothing is left to stop.
        if (progress)
            progress(total, total);
        // The many-day copy reports the source as code; the new codes are in codes.
        r.code = source;
        return r;
    });
}

QString MoveRefusal(bool hallMove, const QString &custApp, const QString &grpId, const QString &rsvType)
{
    const QString app = custApp.trimmed().toUpper();
    // WEDDING guards both moves; PARTY guards only date moves (hallMove false).
    const bool edition = app == u"WEDDING" || (!hallMove && app == u"PARTY");
    const QString grp = grpId.trimmed().toUpper();
    // Outside these editions, or for the ADMIN and ADMINK groups, nothing is refused.
    if (!edition || grp == u"ADMIN" || grp == u"ADMINK")
        return QString();
    const QString status = rsvType.trimmed();
    if (!status.startsWith(QStringLiteral("已")) && !status.startsWith(QStringLiteral("確")))
        return QString();
    // The two texts differ only in the space after the colon.
    return hallMove ? QStringLiteral("該廳狀態: 已訂/確認,無法更換") : QStringLiteral("該廳狀態:已訂/確認,無法更換");
}

CopyResult MoveBookingToDate(DbConn &cnn, const QString &bookingCode, const QDate &newDate, const CopyContext &ctx)
{
    const QString code = bookingCode.trimmed();
    // An invalid date is refused before any transaction is opened.
    if (!newDate.isValid())
        return Result(CopyOutcome::BadRange, QStringLiteral("請指定日期"));
    return InTransaction(cnn, QStringLiteral("MoveBookingToDate"), code, [&] {
        // The new date's lock is taken before the row lock, as in a save.
        LockBookingDate(cnn, newDate);
        const auto row = ReadBooking(cnn, code, true);
        if (!row)
            return Result(CopyOutcome::Missing, MissingBookingMessage(code));
        if (const auto refused = CancelledMeanwhile(*row, code))
            return *refused;
        const qint64 rno = row->value(QStringLiteral("RNo")).toLongLong();
        // Passing rno leaves the booking itself out of the holders, so moving it onto its own
        // current slot does not clash.
        const QString holder = SlotHolder(cnn, newDate, Text(*row, "TblName"), Text(*row, "TimeB"), Text(*row, "TimeE"), rno);
        if (!holder.isEmpty())
            return ClashResult(cnn, holder);
        // Captured before the update for the activity text.
        const QString oldDate = DayText(DateOfRecord(*row, "BookDate"));
        // Converted for the driver; DateSetExpr adds the PostgreSQL cast.
        const QVariant day = cnn.bindValue(newDate);
        cnn.exec(QStringLiteral("UPDATE RSVBOOK SET BookDate = %1 WHERE RNo = ?").arg(DateSetExpr(cnn)), {day, rno});
        StampBooking(cnn, rno, ctx.userId);
        // The equipment rows follow by RsvCode; a booking without any simply updates none.
        cnn.exec(QStringLiteral("UPDATE RSVRENT SET BookDate = %1 WHERE RsvCode = ?").arg(DateSetExpr(cnn)), {day, code});
        WriteAPLog(cnn, ctx.progId, code, QStringLiteral("修改"),
                   QStringLiteral("原訂席日:") + oldDate + QStringLiteral("=>") + DayText(newDate));
        CopyResult r = Result(CopyOutcome::Done);
        r.code = code;
        return r;
    });
}

CopyResult MoveBookingToHall(DbConn &cnn, const QString &bookingCode, const QString &newHall, const CopyContext &ctx)
{
    const QString code = bookingCode.trimmed();
    const QString hall = newHall.trimmed();
    return InTransaction(cnn, QStringLiteral("MoveBookingToHall"), code, [&] {
        // Locks the booking's current date, which is the date the new hall is checked on.
        const auto row = ReadLocked(cnn, code);
        if (!row)
            return Result(CopyOutcome::Missing, MissingBookingMessage(code));
        if (const auto refused = CancelledMeanwhile(*row, code))
            return *refused;
        if (!HallExists(cnn, hall))
            return Result(CopyOutcome::HallMissing, QStringLiteral("廳別不存在:") + hall);
        const qint64 rno = row->value(QStringLiteral("RNo")).toLongLong();
        // The booking's current date and times in the new hall, leaving the booking itself out.
        const QString holder =
            SlotHolder(cnn, DateOfRecord(*row, "BookDate"), hall, Text(*row, "TimeB"), Text(*row, "TimeE"), rno);
        if (!holder.isEmpty())
            return ClashResult(cnn, holder);
        // Read before the update for the activity text.
        const QString oldHall = Text(*row, "TblName");
        cnn.exec(QStringLiteral("UPDATE RSVBOOK SET TblName = ? WHERE RNo = ?"), {hall, rno});
        StampBooking(cnn, rno, ctx.userId);
        WriteAPLog(cnn, ctx.progId, code, QStringLiteral("修改"), QStringLiteral("原廳房:") + oldHall + QStringLiteral("=>") + hall);
        CopyResult r = Result(CopyOutcome::Done);
        r.code = code;
        return r;
    });
}

std::vector<CopySourceRow> CopySources(DbConn &cnn, const QDate &date, bool withCopies)
{
    std::vector<CopySourceRow> out;
    // Code length selects the rows: 11 characters for main bookings. With copies, up to 14
    // characters, i.e. an 11-character code, "-" and up to two digits.
    QSqlQuery q = cnn.query(QStringLiteral("SELECT TblName, RsvCount, Contact, TitlePrint, RsvName, RsvCode FROM RSVBOOK "
                                           "WHERE BookDate = ? AND ")
                                + (withCopies ? QStringLiteral("length(RsvCode) <= 14") : QStringLiteral("length(RsvCode) = 11"))
                                + QStringLiteral(" ORDER BY TblName, RsvCode"),
                            {date});
    while (q.next()) {
        CopySourceRow r;
        // Only hall and code are trimmed; the other columns are shown as stored.
        r.tblName = CellText(q.value(0)).trimmed();
        r.rsvCount = CellText(q.value(1));
        r.contact = CellText(q.value(2));
        r.titlePrint = CellText(q.value(3));
        r.rsvName = CellText(q.value(4));
        r.rsvCode = CellText(q.value(5)).trimmed();
        out.push_back(r);
    }
    return out;
}

std::vector<HallPickRow> HallPickRows(DbConn &cnn)
{
    std::vector<HallPickRow> out;
    // All areas are read first so that the per-area hall queries run after this query ends.
    QSqlQuery a = cnn.query(QStringLiteral("SELECT AreaName, AreaNo, Remark FROM TBLAREA ORDER BY AreaNo"));
    std::vector<HallPickRow> areas;
    while (a.next()) {
        HallPickRow r;
        r.area = true;
        r.c0 = CellText(a.value(0)).trimmed();
        r.c1 = CellText(a.value(1)).trimmed();
        r.c2 = CellText(a.value(2));
        areas.push_back(r);
    }
    // Releases the area query before the hall queries run on the same connection.
    a.finish();
    for (const HallPickRow &area : areas) {
        out.push_back(area);
        QSqlQuery h = cnn.query(QStringLiteral("SELECT TblName, TblSeat, Remark FROM TBLINFO WHERE AreaNo = ? ORDER BY TblNo"),
                                {area.c1});
        while (h.next()) {
            HallPickRow r;
            // Each hall row repeats its area's name in c0; TblName moves to c1.
            r.c0 = area.c0;
            r.c1 = CellText(h.value(0)).trimmed();
            r.c2 = CellText(h.value(1));
            r.c3 = CellText(h.value(2));
            out.push_back(r);
        }
    }
    return out;
}

}
