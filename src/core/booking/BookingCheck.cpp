/*
 * Runs the checks before a banquet booking in RsvBook is saved: time clashes in a hall and in the
 * halls above and below it in the tblInfo tree, required fields, the customer row in Cust, the
 * minimum spend per hall from TBLLIMIT with supervisor approval, and how old a booking may be and
 * still be changed or deleted. DataCheck runs the field checks first, then the customer step, then
 * HallHolders and CheckTblTime. All clash lookups build their SQL in clashQuery. Messages go
 * through the DialogService passed in, and the guarded entry points report unexpected errors and
 * return their fallback.
 */
#include "core/booking/BookingCheck.h"
#include "core/data/DbConn.h"
#include "core/base/Logs.h"
#include "core/data/APLog.h"
#include "core/data/Numbering.h"
#include "core/data/fdCUST.h"
#include "core/base/QmpError.h"
#include "core/app/Rights.h"
#include <QLocale>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString str(const QSqlQuery &q, const char *col) { return q.value(QString::fromLatin1(col)).toString().trimmed(); }

// "YYYY/MM/DD" (or "YYYY-MM-DD") to a date; invalid for anything else.
QDate storedDate(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char('-'), QLatin1Char('/'));
    return QDate::fromString(t, QStringLiteral("yyyy/MM/dd"));
}

QString dateText(const QDate &d) { return d.toString(QStringLiteral("yyyy/MM/dd")); }

// "1,200.5" gives 1200.5, and text that is not a number gives 0, so an empty field counts as zero.
double num(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}

// These are the firm statuses that DataCheck holds to a deposit date and an amount.
bool isBookedOrConfirmed(const QString &type)
{
    return type.startsWith(QStringLiteral("已訂")) || type.startsWith(QStringLiteral("確"));
}

// The condition on TimeB/TimeE of an existing booking against the span, with its values.
QString timeCondition(const QString &timeB, const QString &timeE, QVariantList &params)
{
    // With both times, an existing booking clashes when it starts at or before the new end and
    // ends at or after the new start. Spans that only touch still clash: 14:00-18:00 against
    // 18:00-22:00 gives 14:00 <= 22:00 and 18:00 >= 18:00.
    if (!timeB.isEmpty() && !timeE.isEmpty()) {
        params << timeE << timeB;
        return QStringLiteral(" And TimeB <= ? And TimeE >= ?");
    }
    // With one time only, the clashes are the bookings whose span contains that moment. With no
    // time at all no condition is added, so every booking of the day counts.
    if (!timeB.isEmpty()) {
        params << timeB << timeB;
        return QStringLiteral(" And TimeB <= ? And TimeE >= ?");
    }
    if (!timeE.isEmpty()) {
        params << timeE << timeE;
        return QStringLiteral(" And TimeB <= ? And TimeE >= ?");
    }
    return QString();
}

// Moves the hour of "HH:MM" by delta and clamps it to the day: "18:30" with -1 gives "17:30",
// "23:30" with +1 gives "23:59", and "00:15" with -1 gives "00:00". Text whose first two
// characters are not a number, or that is shorter than three characters, comes back unchanged.
QString hourShift(const QString &time, int delta)
{
    bool ok = false;
    const int h = time.left(2).toInt(&ok);
    if (!ok || time.size() < 3)
        return time;
    const int nh = h + delta;
    if (nh < 0)
        return QStringLiteral("00:00");
    if (nh > 23)
        return QStringLiteral("23:59");
    return QStringLiteral("%1").arg(nh, 2, 10, QLatin1Char('0')) + time.mid(2);
}

} // namespace

// ---- the hall tree ------------------------------------------------------------------------

QStringList qmp::GetParentTbl(DbConn &cnn, const QString &hall)
{
    // Follows the remark column of tblInfo upward and lists the nearest parent first. seen ends
    // the walk on a loop, or when the hall itself comes back.
    QStringList out;
    QSet<QString> seen{hall.trimmed()};
    QString current = hall.trimmed();
    while (true) {
        const QString parent = cnn.scalar(QStringLiteral("Select remark from tblInfo  Where tblname = ?"), {current})
                                   .toString().trimmed();
        if (parent.isEmpty() || seen.contains(parent))
            break;
        seen.insert(parent);
        out << parent;
        current = parent;
    }
    return out;
}

namespace {
// Walks depth-first: each child is listed and then its own children, with siblings in tblname
// order. The child names are read out and the query released before recursing, so the nested
// queries do not run while this one is open.
void childrenOf(DbConn &cnn, const QString &hall, QSet<QString> &seen, QStringList &out)
{
    QStringList kids;
    {
        QSqlQuery q = cnn.query(QStringLiteral("Select tblname from tblInfo  Where remark = ? Order by tblname"), {hall});
        while (q.next())
            kids << q.value(0).toString().trimmed();
    }
    for (const QString &kid : kids) {
        // seen keeps a hall reached by two paths, or through a loop, from being listed or walked
        // twice.
        if (kid.isEmpty() || seen.contains(kid))
            continue;
        seen.insert(kid);
        out << kid;
        childrenOf(cnn, kid, seen, out);
    }
}
} // namespace

QStringList qmp::GetChildTbl(DbConn &cnn, const QString &hall)
{
    QStringList out;
    QSet<QString> seen{hall.trimmed()};
    childrenOf(cnn, hall.trimmed(), seen, out);
    return out;
}

// ---- clashes ----------------------------------------------------------------------------

void qmp::FillOneHour(QString &timeB, QString &timeE)
{
    // Only a missing single time is filled; both empty or both given stay as they are. A start of
    // "19:00" alone gives the end "20:00".
    if (timeB.isEmpty() && !timeE.isEmpty())
        timeB = hourShift(timeE, -1);
    else if (!timeB.isEmpty() && timeE.isEmpty())
        timeE = hourShift(timeB, +1);
}

namespace {
// The occupying (or any) bookings of the halls from first to last whose times meet the span,
// in date and record-number order.
QSqlQuery clashQuery(DbConn &cnn, const QDate &first, const QDate &last, const QStringList &halls, const QString &timeB,
                     const QString &timeE, qint64 skipRNo, bool occupying)
{
    // One "?" per hall, so callers pass at least one hall.
    QVariantList params;
    QStringList marks;
    for (const QString &h : halls) {
        marks << QStringLiteral("?");
        params << h;
    }
    QString sql = QStringLiteral("Select RNo, RsvCode, TblName, RsvType, TimeB, TimeE, TitlePrint, BookDate from RsvBook "
                                 " Where TblName in (") + marks.join(QLatin1Char(','));
    if (first == last) {
        sql += QStringLiteral(")  And BookDate = ?");
        params << first;
    } else {
        sql += QStringLiteral(")  And BookDate >= ? And BookDate <= ?");
        params << first << last;
    }
    // Occupying bookings are those whose status begins with 已, 確 or 保; any other status is left
    // out.
    if (occupying) {
        sql += QStringLiteral(" And (substr(RsvType, 1, 1) = ? Or substr(RsvType, 1, 1) = ? Or substr(RsvType, 1, 1) = ?)");
        params << QStringLiteral("已") << QStringLiteral("確") << QStringLiteral("保");
    }
    // skipRNo 0 skips nothing; any other value keeps the booking being edited from clashing with
    // itself.
    if (skipRNo != 0) {
        sql += QStringLiteral(" And RNo <> ?");
        params << skipRNo;
    }
    sql += timeCondition(timeB.trimmed(), timeE.trimmed(), params);
    sql += first == last ? QStringLiteral(" Order by RNo") : QStringLiteral(" Order by BookDate, RNo");
    return cnn.query(sql, params);
}

qmp::ClashRow clashRow(const QSqlQuery &q)
{
    qmp::ClashRow r;
    r.rno = q.value(0).toLongLong();
    r.rsvCode = str(q, "RsvCode");
    r.tblName = str(q, "TblName");
    r.rsvType = str(q, "RsvType");
    r.timeB = str(q, "TimeB");
    r.timeE = str(q, "TimeE");
    r.titlePrint = str(q, "TitlePrint");
    r.bookDate = qmp::ToDateTime(q.value(QStringLiteral("BookDate"))).date();
    return r;
}
}

std::optional<qmp::ClashRow> qmp::FindClash(DbConn &cnn, const QDate &date, const QStringList &halls, const QString &timeB,
                                            const QString &timeE, qint64 skipRNo, bool occupying)
{
    // No halls means no clash; this also keeps clashQuery from getting an empty list.
    if (halls.isEmpty())
        return std::nullopt;
    QSqlQuery q = clashQuery(cnn, date, date, halls, timeB, timeE, skipRNo, occupying);
    if (!q.next())
        return std::nullopt;
    return clashRow(q);
}

std::map<QDate, qmp::ClashRow> qmp::FindClashes(DbConn &cnn, const QDate &first, const QDate &last, const QStringList &halls,
                                                const QString &timeB, const QString &timeE, qint64 skipRNo)
{
    std::map<QDate, ClashRow> out;
    // An invalid or reversed range gives an empty map without querying.
    if (halls.isEmpty() || !first.isValid() || !last.isValid() || last < first)
        return out;
    QSqlQuery q = clashQuery(cnn, first, last, halls, timeB, timeE, skipRNo, true);
    while (q.next()) {
        ClashRow r = clashRow(q);
        out.try_emplace(r.bookDate, std::move(r));   // the first (lowest RNo) of each day
    }
    return out;
}

std::optional<qmp::FamilyClash> qmp::FindFamilyClash(DbConn &cnn, const QDate &date, const QString &hall,
                                                      const QString &timeB, const QString &timeE, qint64 skipRNo)
{
    // Parents are checked before children and the first clash found is returned, so a parent clash
    // hides any child clash.
    QString b = timeB.trimmed(), e = timeE.trimmed();
    const QStringList parents = GetParentTbl(cnn, hall);
    if (!parents.isEmpty()) {
        // A booking with one time only holds the hall for about an hour around it; the same
        // filled-in span is held against the child halls.
        FillOneHour(b, e);
        if (auto row = FindClash(cnn, date, parents, b, e, skipRNo, true))
            return FamilyClash{FamilyClash::Side::Parent, *row};
    }
    // When there are no parents the times are not filled in, so a single time is checked against
    // the children as that one moment.
    const QStringList children = GetChildTbl(cnn, hall);
    if (auto row = FindClash(cnn, date, children, b, e, skipRNo, true))
        return FamilyClash{FamilyClash::Side::Child, *row};
    return std::nullopt;
}

std::vector<qmp::ClashRow> qmp::HallHolders(DbConn &cnn, const QDate &date, const QString &hall, const QString &timeB,
                                            const QString &timeE, qint64 skipRNo)
{
    std::vector<ClashRow> out;
    // Lists every occupying holder of the hall itself, lowest RNo first; DataCheck shows the first
    // one and accepts them all.
    QSqlQuery q = clashQuery(cnn, date, date, {hall.trimmed()}, timeB.trimmed(), timeE.trimmed(), skipRNo, true);
    while (q.next())
        out.push_back(clashRow(q));
    return out;
}

QString qmp::HolderMessage(const QString &rsvType, const QString &code)
{
    // An empty status is shown as 已訂.
    const QString status = rsvType.trimmed().isEmpty() ? QStringLiteral("已訂") : rsvType.trimmed();
    return QStringLiteral("該廳已有") + status + QStringLiteral("的資料,訂席編號:") + code.trimmed();
}

QString qmp::SlotHolder(DbConn &cnn, const QDate &date, const QString &hall, const QString &timeB, const QString &timeE,
                        qint64 skipRNo)
{
    // The hall's own holder is looked up first, then one in the halls above or below; empty text
    // means the slot is free.
    if (auto own = FindClash(cnn, date, {hall.trimmed()}, timeB, timeE, skipRNo, true))
        return own->rsvCode;
    if (auto fam = FindFamilyClash(cnn, date, hall, timeB, timeE, skipRNo))
        return fam->row.rsvCode;
    return QString();
}

bool qmp::CheckTblTime(DbConn &cnn, DialogService &dlg, const QDate &date, const QString &hall, const QString &timeB,
                       const QString &timeE, qint64 skipRNo, bool strict)
{
    // An unexpected error is reported and counts as a refusal.
    return Guard(QStringLiteral("CheckTblTime"), Reporter::Msg, [&] {
        const auto clash = FindFamilyClash(cnn, date, hall, timeB, timeE, skipRNo);
        if (!clash)
            return true;
        SureRequest r;
        r.title = QStringLiteral("訊息視窗");
        r.msg = dateText(date) + QString::fromUtf8(clash->side == FamilyClash::Side::Parent ? kParentBusyMsg : kChildBusyMsg);
        // In strict mode the user sees a plain notice and the result is false. Otherwise the user
        // may go on, and sureShowMsg's answer becomes the result.
        if (strict) {
            r.pvReturn = QStringLiteral("N");
            dlg.sureShowMsg(r);
            return false;
        }
        r.msg += kCrLf + QStringLiteral("是否要繼續?");
        r.pvReturn = QStringLiteral("Y");
        return dlg.sureShowMsg(r);
    }, false);
}

// ---- the checks before saving ------------------------------------------------------------

namespace {
// fail gives a result with a panel message and the field to focus. boxFail shows its text in a
// message box instead and leaves the panel message empty.
qmp::CheckResult fail(const QString &panel, const QString &focus = QString())
{
    qmp::CheckResult r;
    r.panelMsg = panel;
    r.focusField = focus;
    return r;
}
qmp::CheckResult boxFail(DialogService &dlg, DialogService::Icon icon, const QString &text, const QString &focus = QString())
{
    dlg.messageBox(icon, AppTitle(), text);
    return fail(QString(), focus);
}
} // namespace

qmp::CheckResult qmp::DataCheck(DbConn &cnn, DialogService &dlg, BookingCheckRecord &rec, const CheckParams &p)
{
    using Icon = DialogService::Icon;
    // The checks run in a fixed order and the first failure ends them. An unexpected error returns
    // the fallback CheckResult{}.
    return Guard(QStringLiteral("DataCheck"), Reporter::Msg, [&]() -> CheckResult {
        const QString tb = rec.timeB.trimmed(), te = rec.timeE.trimmed();
        const QString type = rec.rsvType.trimmed();
        // p.today lets a caller fix the day; without it the clock is used.
        const QDate today = p.today.isValid() ? p.today : QDate::currentDate();
        const QDate bookDate = storedDate(rec.bookDate);

        if (p.mustInputTime == u"Y" && (tb.isEmpty() || te.isEmpty()))
            return fail(QStringLiteral("一定要輸入宴會的起迄時間!!"), QStringLiteral("txtTimeB"));
        // Text comparison; an end left empty after a start counts as earlier than it.
        if (!tb.isEmpty() && tb > te)
            return boxFail(dlg, Icon::None, QStringLiteral("迄的時間必須大於起的時間"), QStringLiteral("txtTimeE"));
        if (rec.timeCode.trimmed().isEmpty())
            return fail(QStringLiteral("一定要輸入宴會的時段!!"), QStringLiteral("txtTimeCode"));
        // An empty document date is filled with today rather than refused.
        if (rec.docDate.trimmed().isEmpty())
            rec.docDate = dateText(today);
        if (type.isEmpty())
            return fail(QStringLiteral("一定要輸入宴會的狀態!!"), QStringLiteral("txtRsvType"));
        if (rec.funcType.trimmed().isEmpty())
            return fail(QStringLiteral("一定要輸入宴會型態!!"), QStringLiteral("txtFuncType"));

        // qmpSimple "Y" skips the whole block of deposit, contact date, amount, customer number
        // and sales person checks.
        if (p.qmpSimple != u"Y") {
            const bool firm = isBookedOrConfirmed(type);
            if (firm && rec.rsvDate.trimmed().isEmpty())
                return fail(QStringLiteral("一定要輸入付訂日期!!"), QStringLiteral("txtRsvDate"));
            // Copies of a booking (codes longer than the group's 11 characters) share the main
            // booking's dates and money; only the main booking is held to them.
            if (rec.rsvCode.trimmed().size() <= 11) {
                const QDate deposit = storedDate(rec.rsvDate);
                if (firm && deposit.isValid() && bookDate.isValid() && deposit > bookDate)
                    return fail(QStringLiteral("付訂日期不可以晚於宴席日期!!"), QStringLiteral("txtRsvDate"));
                if (rec.takeDate.trimmed().isEmpty())
                    return fail(QStringLiteral("一定要輸入接洽日期!!"), QStringLiteral("txtTakeDate"));
                const QDate take = storedDate(rec.takeDate);
                const QString bookStored = dateText(bookDate);
                // Cancelled and reserved bookings, and bookings dated 2015/01/01 or 2008/12/01,
                // may have a contact date after the banquet date.
                if (take.isValid() && bookDate.isValid() && take > bookDate && !type.startsWith(QStringLiteral("取消"))
                    && !type.startsWith(QStringLiteral("保留")) && bookStored != u"2015/01/01" && bookStored != u"2008/12/01")
                    return fail(QStringLiteral("接洽日期不可以晚於宴席日期!!"), QStringLiteral("txtTakeDate"));
                // A firm booking needs a non-zero per-table amount or a non-zero sum of rsvSeat,
                // feeA and feePlace.
                if (firm && num(rec.amt) == 0 && num(rec.rsvSeat) + num(rec.feeA) + num(rec.feePlace) == 0)
                    return fail(QStringLiteral("一定要輸入每桌金額 OR 餐費活動 !!"), QStringLiteral("txtAmt"));
            }
            if (type.startsWith(QStringLiteral("取消")) && rec.addNew)
                return fail(QStringLiteral("在新增模式下不可以將狀態設成'取消'"), QStringLiteral("txtRsvType"));
            if (p.custNeed == u"Y" && rec.custNo.trimmed().isEmpty())
                return boxFail(dlg, Icon::Critical, QStringLiteral("請輸入客戶編號,客戶編號不可以空白"), QStringLiteral("txtCustNo"));
            if (rec.rsvName.trimmed().isEmpty())
                return fail(QStringLiteral("一定要輸入訂席業務"), QStringLiteral("txtRsvName"));
        }

        if (rec.tblName.trimmed().isEmpty())
            return boxFail(dlg, Icon::Critical, QStringLiteral("請選擇桌名"), QStringLiteral("txtRsvCount"));
        // On the VX site a missing contact is taken from the company name; any other site refuses
        // it.
        if (rec.contact.trimmed().isEmpty()) {
            if (p.custApp == u"VX")
                rec.contact = rec.corpName;
            else
                return boxFail(dlg, Icon::Critical, QStringLiteral("需輸入連絡人"), QStringLiteral("txtContact"));
        }
        if (rec.titlePrint.trimmed().isEmpty())
            return boxFail(dlg, Icon::Critical, QStringLiteral("需輸入宴客主題(桌卡及立牌列印用)"), QStringLiteral("txtTitlePrint"));

        // With customerInSave, only the customer number is drawn here; otherwise KeepCustomer also
        // writes the Cust row. This step runs before the clash checks below, so the row is written
        // even when a clash later stops the save.
        switch (p.customerInSave ? DrawCustomerNumber(cnn, rec, p) : KeepCustomer(cnn, rec, p)) {
        case CustKeep::NumberFailed:
            return boxFail(dlg, Icon::Warning, QStringLiteral("產生客戶編號錯誤"));
        case CustKeep::AddFailed:
            // The booking may still be stored; the customer can be added later.
            dlg.messageBox(Icon::Warning, AppTitle(), QStringLiteral("資料寫入有誤,請檢查 ..."));
            break;
        default:
            break;
        }

        // The same hall: only bookings that hold it count; a wait-listed, postponed or cancelled
        // one never stands in the way of a save.
        const QString hall = rec.tblName.trimmed();
        // Without any time there is nothing to clash, so the save passes here, the family check
        // included.
        if (tb.isEmpty() && te.isEmpty())
            return CheckResult{true, {}, {}, {}};
        const std::vector<ClashRow> holders = HallHolders(cnn, bookDate, hall, tb, te, rec.rno);
        QStringList accepted;
        if (!holders.empty()) {
            const ClashRow &same = holders.front();
            SureRequest r;
            r.title = QStringLiteral("時段重覆");
            // On VX, any holder stops a booking that is not being cancelled, after the holder's
            // code, date, times and theme are shown.
            if (p.custApp == u"VX" && !type.startsWith(QStringLiteral("取消"))) {
                r.pvReturn = QStringLiteral("Y");
                r.msg = QStringLiteral("時段重覆,訂席編號:") + same.rsvCode + kCrLf + QStringLiteral("日期:")
                        + dateText(same.bookDate) + kCrLf + QStringLiteral("時段:") + same.timeB + QLatin1Char('-') + same.timeE
                        + kCrLf + QStringLiteral("宴客主題:") + same.titlePrint;
                dlg.sureShowMsg(r);
                return fail(QString());
            }
            // A 已訂 booking never shares a hall: the holder is named and the save is stopped.
            if (type.startsWith(QStringLiteral("已訂"))) {
                r.pvReturn = QStringLiteral("N");
                r.msg = HolderMessage(same.rsvType, same.rsvCode);
                dlg.sureShowMsg(r);
                return fail(QString());
            }
            // Any status other than exactly 保留 is asked about, and a new booking saved anyway
            // becomes 候補. A 保留 booking passes without a question.
            if (type != u"保留") {
                r.pvReturn = QStringLiteral("Y");
                r.msg = QStringLiteral("時段重覆,訂席編號:") + same.rsvCode + kCrLf + QStringLiteral("要繼續存檔嗎?");
                if (!dlg.sureShowMsg(r))
                    return fail(QString());
                if (rec.addNew)
                    rec.rsvType = QStringLiteral("候補");
            }
            // Every holder's code is returned as accepted, including when the status is 保留 and
            // nothing was asked.
            for (const ClashRow &h : holders)
                accepted << h.rsvCode;
        }
        // The halls above and below: a partition and its ballroom are one space.
        if (!CheckTblTime(cnn, dlg, bookDate, hall, tb, te, rec.rno, true))
            return fail(QString());
        return CheckResult{true, {}, {}, accepted};
    }, CheckResult{});
}

// ---- the customer table -------------------------------------------------------------------

qmp::AddressParts qmp::SplitAddress(const QString &address)
{
    // Takes a leading five-digit zip, or else a three-digit one, then cuts after the last 縣, 市, 巿,
    // 鄉, 鎮, 里 or 區 among characters 2 to 7. "12345甲乙市丙丁區戊路" gives the zip "12345", line1 "甲乙市丙丁區"
    // and line2 "戊路". With no mark in that range, the whole rest goes to line2.
    AddressParts out;
    QString rest = address.trimmed();
    auto digits = [&](int n) {
        if (rest.size() < n)
            return false;
        for (int i = 0; i < n; ++i)
            if (!rest.at(i).isDigit())
                return false;
        return true;
    };
    if (digits(5)) {
        out.zip = rest.left(5);
        rest = rest.mid(5).trimmed();
    } else if (digits(3)) {
        out.zip = rest.left(3);
        rest = rest.mid(3).trimmed();
    }
    static const QString marks = QStringLiteral("縣市巿鄉鎮里區");
    // Positions counted from 1: from min(7, length) back to 2.
    for (int pos = qMin(7, int(rest.size())); pos >= 2; --pos) {
        if (marks.contains(rest.at(pos - 1))) {
            out.line1 = rest.left(pos);
            out.line2 = rest.mid(pos);
            return out;
        }
    }
    out.line2 = rest;
    return out;
}

// Builds the date part of a drawn customer number as "0", then the year, then MMdd. For
// 2020/08/13, a calendar starting with C gives "01090813" (2020 - 1911 = 109) and any other
// calendar gives "0200813".
QString qmp::CustNoDatePart(const QDate &day, const QString &calendar)
{
    const QString mmdd = day.toString(QStringLiteral("MMdd"));
    if (calendar.startsWith(QLatin1Char('C'), Qt::CaseInsensitive))
        return QStringLiteral("0") + QString::number(day.year() - 1911) + mmdd;
    return QStringLiteral("0") + day.toString(QStringLiteral("yy")) + mmdd;
}

qmp::CustKeep qmp::KeepCustomer(DbConn &cnn, BookingCheckRecord &rec, const CheckParams &p)
{
    // The Cust row is written only when drawing returned Numbered; any other result, Skipped or
    // NumberFailed, passes through unchanged.
    const CustKeep drawn = DrawCustomerNumber(cnn, rec, p);
    return drawn == CustKeep::Numbered ? WriteCustomer(cnn, rec, p) : drawn;
}

qmp::CustKeep qmp::DrawCustomerNumber(DbConn &cnn, BookingCheckRecord &rec, const CheckParams &p)
{
    // With neither a company name nor a number there is no customer at all.
    if (rec.corpName.trimmed().isEmpty() && rec.custNo.trimmed().isEmpty())
        return CustKeep::Skipped;
    // A number is drawn only when it is empty and autoCustNo is "Y". A typed number, or auto
    // numbering turned off, returns Numbered with the number untouched, which may still be empty.
    if (p.autoCustNo.trimmed().toUpper() == u"Y" && rec.custNo.trimmed().isEmpty()) {
        const QDate today = p.today.isValid() ? p.today : QDate::currentDate();
        const QString datePart = CustNoDatePart(today, p.calendar);
        // A number typed by hand earlier may already hold the counter's next value; draw on
        // until a free one comes (bounded, so a broken counter cannot spin for ever).
        QString number;
        // getXXNo is called again for each candidate that Cust already holds. A failed call, an
        // empty candidate, or 1000 taken candidates gives NumberFailed.
        for (int tries = 0; tries < 1000 && number.isEmpty(); ++tries) {
            qint64 n = 0;
            QString candidate;
            if (!getXXNo(cnn, QStringLiteral("C"), datePart, n, candidate) || candidate.isEmpty())
                return CustKeep::NumberFailed;
            if (!cnn.scalar(QStringLiteral("select RNo from Cust Where CustNo = ?"), {candidate}).isValid())
                number = candidate;
        }
        if (number.isEmpty())
            return CustKeep::NumberFailed;
        rec.custNo = number;
    }
    return CustKeep::Numbered;
}

qmp::CustKeep qmp::WriteCustomer(DbConn &cnn, const BookingCheckRecord &rec, const CheckParams &p)
{
    // Without a number there is no customer row to keep: one row with an empty number would be
    // overwritten by every booking that has no customer number.
    if (rec.custNo.trimmed().isEmpty())
        return CustKeep::Skipped;
    // An empty mail address also writes empty zip and address lines into the row.
    const AddressParts addr = rec.mailAddress.trimmed().isEmpty() ? AddressParts{} : SplitAddress(rec.mailAddress);
    const QString custNo = rec.custNo.trimmed();
    const QDate bookDate = storedDate(rec.bookDate);
    const QVariant lastDate = bookDate.isValid() ? QVariant(bookDate) : QVariant();
    // An existing number is updated in place, every listed column overwritten from the booking.
    // The statement with its placeholders, plus the number, goes to the activity log.
    if (cnn.scalar(QStringLiteral("Select RNo from Cust  WHERE CustNo = ?"), {custNo}).isValid()) {
        const QString sql = QStringLiteral(
            "UPDATE CUST SET Tel = ? , Custname = ? , LastDate = ? , Contact = ? , CustMark = ? , Remark = ? , CycleFlag = ? ,"
            " ZIP = ? , BillAddr1 = ? , BillAddr2 = ? , REMARK1 = ? , FAX = ? , Email = ? , BNo1 = ?  WHERE CustNo = ?");
        cnn.exec(sql, {rec.tel.trimmed(), rec.corpName.trimmed(), lastDate, rec.contact.trimmed(), rec.specialNote.trimmed(),
                       rec.titlePrint.trimmed(), rec.cycleFlag.trimmed(), addr.zip, addr.line1, addr.line2, rec.mobil.trimmed(),
                       rec.fax.trimmed(), rec.email.trimmed(), rec.corpBNo.trimmed(), custNo});
        WriteLog(sql + QStringLiteral(" [CustNo ") + custNo + QLatin1Char(']'));
        return CustKeep::Updated;
    }
    // A new number gets a full Cust row through ADD_CUST. A failure returns AddFailed, which
    // DataCheck reports while letting the save go on.
    CustRecord c;
    c.CustNO = custNo;
    c.CustName = rec.corpName;
    c.LastDate = lastDate;
    c.CustMark = rec.specialNote;
    c.CycleFlag = rec.cycleFlag;
    c.Remark = rec.titlePrint;
    c.Tel = rec.tel;
    c.Remark1 = rec.mobil;
    c.Contact = rec.contact;
    c.Zip = addr.zip;
    c.UserID = p.userID;
    c.EMail = rec.email;
    c.Fax = rec.fax;
    c.BNo1 = rec.corpBNo;
    c.BillAddr1 = addr.line1;
    c.BillAddr2 = addr.line2;
    return ADD_CUST(c, cnn) ? CustKeep::Added : CustKeep::AddFailed;
}

// ---- minimum spend -----------------------------------------------------------------------

QString qmp::LeadClass(int days)
{
    // Classifies the days from contact to banquet: 90 or more gives "90UP", 60 or less (negatives
    // included) gives "60IN", and 61 to 89 gives "90IN".
    if (days >= 90)
        return QStringLiteral("90UP");
    if (days <= 60)
        return QStringLiteral("60IN");
    return QStringLiteral("90IN");
}

QString qmp::LimitColumn(DbConn &cnn, const QDate &bookDate, const QDate &takeDate)
{
    // The day's remark in CGOODDATE supplies the letter, and no row or an empty remark means "C".
    // With no remark, a contact on 2020/06/01 and a banquet on 2020/08/13 give 73 days and the
    // column "C90IN".
    const QString remark = cnn.scalar(QStringLiteral("select remark from CGOODDATE  Where gooddate = ?"), {bookDate}).toString().trimmed();
    // A letter that names no class gives a column TBLLIMIT lacks: no limit that day.
    const QString letter = remark.isEmpty() ? QStringLiteral("C") : remark.left(1).toUpper();
    return letter + LeadClass(int(takeDate.daysTo(bookDate)));
}

qint64 qmp::HallLimit(DbConn &cnn, const QString &hall, const QString &column)
{
    static const QStringList columns{"A90UP", "A90IN", "A60IN", "B90UP", "B90IN", "B60IN", "C90UP", "C90IN", "C60IN"};
    // Only the nine known columns are queried; any other name means no limit (0).
    if (!columns.contains(column))
        return 0;
    // The column name comes from the list above, never from the data.
    const QVariant v = cnn.scalar(QStringLiteral("select ") + column + QStringLiteral(" as LimitAmt From TBLLIMIT  Where tblName = ?"),
                                  {hall.trimmed()});
    // No row or a NULL cell gives 0, meaning no limit; amounts are rounded to whole units.
    return v.isValid() && !v.isNull() ? qint64(std::llround(v.toDouble())) : 0;
}

namespace {
QString amountText(qint64 v, const QString &format)
{
    // Any comma in the format turns on digit grouping, so 128000 becomes "128,000".
    if (format.contains(QLatin1Char(',')))
        return QLocale(QLocale::English).toString(v);
    return QString::number(v);
}
} // namespace

bool qmp::CheckLimitAmt(DbConn &cnn, DbConn *rights, DialogService &dlg, const LimitInput &in)
{
    return Guard(QStringLiteral("CheckLimitAmt"), Reporter::Msg, [&] {
        auto notice = [&](const QString &text) {
            SureRequest r;
            r.title = QStringLiteral("訊息視窗");
            r.msg = text;
            r.pvReturn = QStringLiteral("N");
            dlg.sureShowMsg(r);
        };
        // Both dates must parse as stored dates; a missing one stops the check with a notice.
        const QDate book = storedDate(in.bookDate), take = storedDate(in.takeDate);
        if (!book.isValid()) {
            notice(QStringLiteral("請指定宴席/活動日期"));
            return false;
        }
        if (!take.isValid()) {
            notice(QStringLiteral("請指定接洽日期"));
            return false;
        }
        // The per-table amount is rounded before multiplying: 10 tables at "12,800.4" give 10 ×
        // 12800 = 128000.
        const qint64 total = qint64(std::llround(num(in.rsvCount) * double(std::llround(num(in.amt)))));
        qint64 limit = 0;
        try {
            limit = HallLimit(cnn, in.tblName, LimitColumn(cnn, book, take));
        } catch (const QmpError &) {
            limit = 0;   // a hall the table does not know never blocks
        }
        // limit 0 means the hall has no minimum that day; a total equal to the limit passes.
        if (limit == 0 || total >= limit)
            return true;
        notice(QStringLiteral("本訂單總金額低於最低金額") + kCrLf + QStringLiteral(" 訂席總金額:") + amountText(total, in.amountFormat)
               + kCrLf + QStringLiteral(" 最低總金額:") + amountText(limit, in.amountFormat));
        // Approval needs the rights database; without an open connection the refusal is logged
        // with the connection string passed through MaskConnStr.
        if (!rights || !rights->isOpen()) {
            WriteLog(QStringLiteral("無法連到權限資料庫,CntStr=") + (rights ? MaskConnStr(rights->connectionString()) : QString()));
            return false;
        }
        QString typed;
        // A cancelled prompt refuses without a notice; an empty password refuses with one.
        if (!dlg.enterPWD(typed))
            return false;
        if (typed.isEmpty()) {
            notice(QStringLiteral("密碼不可以是空的"));
            return false;
        }
        // Passwords are stored hashed: a password is only recognised among the supervisors'
        // ones, so any other password (of another group or of nobody) gets the same answer.
        const QString what = QStringLiteral("廳別:") + in.tblName + QStringLiteral(" 日期:") + book.toString(QStringLiteral("yyyy/MM/dd"))
                             + QStringLiteral(" 訂席總金額:") + QString::number(total) + QStringLiteral(" 最低總金額:") + QString::number(limit);
        QString approver;
        if (!CheckSupervisorPwd(*rights, typed, &approver)) {
            // A wrong answer waits as a failed login does, longer with every failure at this desk,
            // so that supervisor passwords cannot be tried quickly one after another.
            const int failures = in.approvalFailures ? ++*in.approvalFailures : 1;
            // The desk's counter is incremented before the wait is taken from in.delay, and
            // without a counter every failure counts as the first. The wait goes to in.delay.sleep
            // when one is set, else to QThread::msleep as milliseconds.
            const int wait = in.delay.delayAfter(failures);
            WriteAPLog(cnn, in.progId, in.rsvCode, QStringLiteral("主管密碼錯誤"), what);
            if (in.delay.sleep)
                in.delay.sleep(wait);
            else
                QThread::msleep(ulong(wait));
            notice(QStringLiteral("密碼錯誤,沒有對應的使用者"));
            return false;
        }
        // A success resets the desk's failure count and records the approving supervisor together
        // with the hall, date and amounts.
        if (in.approvalFailures)
            *in.approvalFailures = 0;
        WriteAPLog(cnn, in.progId, in.rsvCode, QStringLiteral("低於最低金額主管核准"), QStringLiteral("主管:") + approver + u' ' + what);
        return true;
    }, false);
}

// ---- age limits --------------------------------------------------------------------------

namespace {
bool isOld(int days, const QDate &bookDate, const QDate &today)
{
    // days of 0 or less means no age limit, and the booking must be strictly older than the limit.
    // With 30 days and a banquet on 2020/07/01, 2020/07/31 is still allowed and 2020/08/01 is
    // refused.
    return days > 0 && bookDate.isValid() && bookDate.addDays(days) < today;
}
} // namespace

QString qmp::EditAgeRefusal(int days, const QString &rsvType, const QDate &bookDate, const QDate &today)
{
    // Only bookings whose status begins with 已 are locked against editing.
    if (rsvType.trimmed().startsWith(QStringLiteral("已")) && isOld(days, bookDate, today))
        return QString::number(days) + QStringLiteral("天前的資料不可修改");
    return QString();
}

QString qmp::StoreAgeRefusal(int days, const QString &grpID, const QString &tblName, const QDate &bookDate, const QDate &today)
{
    // Admin groups and the hall 百寶廳 are exempt from the store limit.
    if (!IsAdminGroup(grpID.trimmed()) && tblName.trimmed() != u"百寶廳" && isOld(days, bookDate, today))
        return QString::number(days) + QStringLiteral("天前的資料不可修改");
    return QString();
}

QString qmp::DeleteAgeRefusal(int days, const QString &grpID, const QDate &bookDate, const QDate &today)
{
    // Admin groups may delete a booking of any age.
    if (!IsAdminGroup(grpID.trimmed()) && isOld(days, bookDate, today))
        return QString::number(days) + QStringLiteral("天前的資料不可刪除");
    return QString();
}
