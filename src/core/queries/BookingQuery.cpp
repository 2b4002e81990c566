/*
 * Turns the booking search form's boxes, given by name in QueryBoxes, into a WHERE clause with
 * bound values, and runs the count and captain queries. Builder appends clause text and values
 * side by side, so each ? in BookingCondition::where matches the value at the same position. Each
 * row's term ends with its joining word, which BuildBookingCondition trims at the end unless the
 * any-text group closes the clause. A box holding NUL yields a refused condition that
 * CountBookings raises as an error. The last two functions check a date range and hide old
 * bookings from users outside the admin groups.
 */
#include "core/queries/BookingQuery.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "core/app/Rights.h"
#include <QDateTime>
#include <QSqlQuery>

namespace qmp {

namespace {

const QString kEscape = QStringLiteral(" ESCAPE '!'");

class Builder
{
public:
    explicit Builder(const QueryBoxes &boxes) : m_boxes(boxes) {}

    // A box that TrimBlanks empties counts as not filled.
    QString text(const QString &box) const { return TrimBlanks(m_boxes.value(box)); }
    bool filled(const QString &box) const { return !text(box).isEmpty(); }

    // The joining word of a row: its drop-down's "AND" or "OR"; anything else joins with AND.
    void join(const QString &cbo)
    {
        const QString word = TrimBlanks(m_boxes.value(cbo)).toUpper();
        // An unknown word adds " AND" with a trailing space. The word that ends the clause is cut
        // off later by BuildBookingCondition.
        m_c += word == u"OR" ? QStringLiteral(" OR") : word == u"AND" ? QStringLiteral(" AND") : QStringLiteral(" AND ");
    }

    static QVariant dateOf(const QString &typed)
    {
        const QDate d = QDate::fromString(DBDateSave(dateAddSep(typed)), QStringLiteral("yyyy/MM/dd"));
        // An unreadable date binds a typed null, so the values keep their positions, and in SQL a
        // comparison with NULL matches no row.
        return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
    }
    static QVariant endOfDay(const QVariant &date)
    {
        const QDate d = date.toDate();
        // The end of a range becomes 23:59:59 of its day, so bookings at any time that day stay
        // inside.
        return d.isValid() ? QVariant(QDateTime(d, QTime(23, 59, 59))) : QVariant(QMetaType(QMetaType::QDateTime));
    }

    // " ( lower >= ? And upper <= ? ) " + the row's joining word, when either box is filled.
    void range(const QString &boxB, const QString &boxE, const QString &cbo, const QString &lower, const QString &upper,
               bool dates)
    {
        if (!filled(boxB) && !filled(boxE))
            return;
        // With only the end box filled, this yields one group such as " (  BookDate <= ?) " plus
        // the joining word, with one bound value. When both boxes are filled, their bounds are
        // joined by And inside the group.
        m_c += QStringLiteral(" ( ");
        QString r;
        if (filled(boxB)) {
            r = lower + QStringLiteral("?");
            m_v << (dates ? dateOf(text(boxB)) : QVariant(text(boxB)));
        }
        if (filled(boxE)) {
            if (!r.isEmpty())
                r += QStringLiteral(" And ");
            r += upper + QStringLiteral("?");
            m_v << (dates ? endOfDay(dateOf(text(boxE))) : QVariant(text(boxE)));
        }
        m_c += r + QStringLiteral(") ");
        join(cbo);
    }

    enum class Match { Begins, Contains, Exact };
    static QString pattern(const QString &value, Match m)
    {
        const QString lit = LikeLiteral(value);
        // Begins puts gvLikeChar after the literal from LikeLiteral; Contains puts it on both
        // sides.
        return m == Match::Begins ? lit + gvLikeChar : gvLikeChar + lit + gvLikeChar;
    }
    // One "column Like ? ESCAPE '!'" (or "column = ?") term, value bound.
    QString term(const QString &lead, const QString &value, Match m)
    {
        if (m == Match::Exact) {
            // An exact match binds the text itself, with no ESCAPE clause.
            m_v << value;
            return lead + QStringLiteral("?");
        }
        m_v << pattern(value, m);
        return lead + QStringLiteral("?") + kEscape;
    }
    void single(const QString &box, const QString &cbo, const QString &lead, Match m)
    {
        if (!filled(box))
            return;
        m_c += term(lead, text(box), m);
        // A row with no drop-down, such as txtServiceRate, always joins with AND.
        if (cbo.isEmpty())
            m_c += QStringLiteral(" AND ");
        else
            join(cbo);
    }

    QString &c() { return m_c; }
    QVariantList &v() { return m_v; }

private:
    const QueryBoxes &m_boxes;
    QString m_c;
    QVariantList m_v;
};

QString displayValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return QuotDate(v);
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        // Every number goes through double with 15 significant digits, so Int 1234 shows as 1234
        // and 0.1 as 0.1.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return QuotStr(v);
    }
}

} // namespace

QString BookingCondition::display() const
{
    // The clause holds no "?" but its placeholders: its words come from the code only.
    QString out;
    int next = 0;
    for (const QChar ch : where) {
        // Each ? takes the next value in order. A ? past the last value is copied as it stands.
        if (ch == u'?' && next < values.size())
            out += displayValue(values.at(next++));
        else
            out += ch;
    }
    return out;
}

QString BookingCondition::logText() const
{
    // The log gets the clause with its placeholders and none of the values typed.
    return where;
}

BookingCondition BuildBookingCondition(const QueryBoxes &boxes)
{
    // A NUL cannot be sent in a text to the server (it ends the text there or fails the
    // statement): refused here, named for the user, instead of a failing count.
    QStringList names = boxes.keys();
    // Sorting fixes which box is reported when several hold a NUL.
    names.sort();
    for (const QString &name : names) {
        if (name.startsWith(u"txt") && boxes.value(name).contains(QChar(u'\0'))) {
            BookingCondition refused;
            refused.refusal = QStringLiteral("查詢條件含有無法查詢的控制字元 (NUL),請重新輸入此欄位");
            refused.refusedBox = name;
            return refused;
        }
    }
    using M = Builder::Match;
    Builder b(boxes);
    const auto S = [](const char *s) { return QString::fromUtf8(s); };

    // Date ranges; the end of a range takes the whole end day.
    b.range(S("txtDateB"), S("txtDateE"), S("cboBookDate"), S(" BookDate >= "), S(" BookDate <= "), true);
    b.range(S("txtRsvDateB"), S("txtRsvDateE"), S("cboRsvDate"), S(" RsvDate >= "), S(" RsvDate <= "), true);
    b.range(S("txtTestingDateB"), S("txtTestingDateE"), S("cboTestingDate"), S(" TestingDate >= "), S(" TestingDate <= "), true);
    b.range(S("txtSignDateB"), S("txtSignDateE"), S("cboSignDate"), S(" SignDate >= "), S(" SignDate <= "), true);
    b.range(S("txtTakeDateB"), S("txtTakeDateE"), S("cboTakeDate"), S(" TakeDate >= "), S(" TakeDate <= "), true);
    b.range(S("txtDocDateB"), S("txtDocDateE"), S("cboDocDate"), S(" FILEDATE >= "), S(" FILEDate <= "), true);
    b.range(S("txtUPDdateB"), S("txtUPDdateE"), S("cboUPDdate"), S(" UPDdate >= "), S(" UPDdate <= "), true);

    b.single(S("txtCustNo"), S("cboCustNo"), S(" CustNo Like "), M::Begins);
    b.single(S("txtCorpName"), S("cboCorpName"), S(" CorpName Like "), M::Contains);
    b.single(S("txtTitlePrint"), S("cboTitlePrint"), S(" TitlePrint Like "), M::Contains);
    b.single(S("txtCorpBNo"), S("cboCorpBNo"), S(" CorpBNo Like "), M::Contains);
    b.single(S("txtTblName"), S("cboTblName"), S(" TblName Like "), M::Begins);
    b.single(S("txtFuncType"), S("cboFuncType"), S(" FuncType Like "), M::Begins);
    b.single(S("txtContact"), S("cboContact"), S(" Contact Like "), M::Contains);
    // The booking number matches exactly; its drop-down is hidden, so it joins with AND.
    b.single(S("txtRSVCodeB"), S("cboRSVCode"), S(" RsvCode = "), M::Exact);

    b.range(S("txtDocCodeB"), S("txtDocCodeE"), S("cboDocCode"), S(" DocCode >= "), S(" DocCode <= "), false);
    b.range(S("txtTestingNoB"), S("txtTestingNoE"), S("cboTestingNO"), S(" TestingNo >= "), S(" TestingNo <= "), false);

    b.single(S("txtRsvName"), S("cboRsvName"), S(" RsvName like  "), M::Begins);
    b.single(S("txtRsvType"), S("cboRsvType"), S(" RsvType Like "), M::Contains);
    b.single(S("txtOptionRmk"), S("cboOptionRmk"), S(" OptionRmk like  "), M::Contains);
    b.single(S("txtComeFrom"), S("cboComeFrom"), S(" ComeFrom = "), M::Exact);
    b.single(S("txtServiceRate"), QString(), S("  ServiceRate = "), M::Exact);
    // A total that Val reads as zero adds nothing. Any other total binds the same value twice,
    // matching either AMT or FeeA, and always joins with AND.
    if (const double amt = Val(b.text(S("txtAmtT"))); amt != 0) {
        b.c() += S("( AMT = ? or FeeA = ? )") + S(" AND ");
        b.v() << amt << amt;
    }
    b.single(S("txtPRJName"), S("cboPRJName"), S(" PRJName Like "), M::Contains);
    if (b.filled(S("txtTel"))) {
        const QString t = b.text(S("txtTel"));
        // One term after the other: the values are bound in the order of the text.
        b.c() += b.term(S(" ( Tel Like "), t, M::Begins);
        b.c() += b.term(S("  OR Mobil Like "), t, M::Begins);
        b.c() += b.term(S("  OR RoomNoDscp Like "), t, M::Contains);
        b.c() += b.term(S("  OR SpecialNote Like "), t, M::Contains);
        b.c() += b.term(S("  OR Remark Like "), t, M::Contains);
        b.c() += S(" ) ");
        // The group's joining word comes from cboTel and follows the closing parenthesis.
        b.join(S("cboTel"));
    }

    // The any-text group closes with its parenthesis, so the word left by the row before joins it
    // and no trailing word needs trimming.
    if (b.filled(S("txtAnyText"))) {
        const QString a = b.text(S("txtAnyText"));
        struct Col { const char *lead; M match; };
        static const Col cols[] = {
            {" ( CustNo Like ", M::Begins},       {"  OR CorpName Like ", M::Contains}, {"  OR TitlePrint Like ", M::Contains},
            {"  OR Contact Like ", M::Contains},  {"  OR Tel Like ", M::Begins},        {"  OR Wedtel Like ", M::Begins},
            {"  OR wedtel1 Like ", M::Begins},    {"  OR Mobil Like ", M::Begins},      {"  OR SpecialNote Like ", M::Contains},
            {"  OR Remark Like ", M::Contains},   {"  OR RoomNoDscp Like ", M::Contains}, {"  OR PRJName Like ", M::Contains},
            {"  OR UserID Like ", M::Contains},   {"  OR DiscountDscp Like ", M::Contains}, {"  OR CorpBNo Like ", M::Begins},
            {"  OR DocCode Like ", M::Begins},    {"  OR Email Like ", M::Contains},
        };
        // The same text is bound once per column, 17 values, in column order.
        for (const Col &col : cols)
            b.c() += b.term(S(col.lead), a, col.match);
        b.c() += S(" )");
    } else if (!b.c().isEmpty()) {
        // A trailing joining word would leave the clause incomplete.
        b.c() = b.c().trimmed();
        // Trimming first turns " AND " and " AND" into a final AND, which is then chopped. For
        // example, "( BookDate >= ?) AND" becomes "( BookDate >= ?)".
        if (b.c().right(2).toUpper() == u"OR")
            b.c().chop(2);
        else if (b.c().right(3).toUpper() == u"AND")
            b.c().chop(3);
    }

    if (b.filled(S("txtCaptain"))) {
        // Always joined by "and" (the first condition when it stands alone).
        b.c() += b.c().isEmpty() ? S(" ") : S(" and ");
        b.c() += b.term(S("captain like "), b.text(S("txtCaptain")), M::Begins);
    }

    BookingCondition out;
    if (!b.c().isEmpty()) {
        // When no box is filled, where and values stay empty and the count covers the whole table.
        out.where = S(" Where ") + b.c();
        out.values = b.v();
    }
    return out;
}

int CountBookings(DbConn &cnn, const QString &table, const BookingCondition &condition)
{
    if (!condition.refusal.isEmpty())
        throw QmpError(5, condition.refusal + QStringLiteral(" [") + condition.refusedBox + QStringLiteral("]"));
    return cnn.scalar(QStringLiteral("Select count(*) ") + QStringLiteral("From ") + table + condition.where, condition.values)
        .toInt();
}

QStringList DistinctCaptains(DbConn &cnn)
{
    QSqlQuery q = cnn.query(QStringLiteral("Select distinct Captain From rsvbook") + QStringLiteral(" Order By Captain "));
    QStringList out;
    bool none = false;
    while (q.next()) {
        // Where a missing captain sorts differs between the kinds: it is put first here.
        if (q.isNull(0))
            none = true;
        else
            out << CellText(q.value(0));
    }
    // However many null captains there are, they become one empty entry at the top.
    if (none)
        out.prepend(QString());
    return out;
}

QString CheckEndDateRange(int qmpUpdate, const QString &rsvType, const QString &dateB, const QString &dateE)
{
    // Nothing is checked when qmpUpdate is not positive, when the type begins with 已, or when the
    // end date is empty.
    if (qmpUpdate <= 0 || rsvType.startsWith(u'已') || TrimBlanks(dateE).isEmpty())
        return {};
    if (TrimBlanks(dateB).isEmpty())
        return QStringLiteral("起的日期,不可以空值");
    const QString b = DBDateSave(dateAddSep(TrimBlanks(dateB)));
    const QString e = DBDateSave(dateAddSep(TrimBlanks(dateE)));
    // Both dates are compared as the text DBDateSave returns, and either one being empty after
    // that skips the check.
    if (!b.isEmpty() && !e.isEmpty() && e < b)
        return QStringLiteral("迄的日期不可於小於起日期");
    return {};
}

bool HiddenByUpdateWindow(const QString &group, int qmpUpdate, const QString &rsvType, const QDate &bookDate,
                          const QDate &today)
{
    // Admin groups, and a qmpUpdate of 0, never hide a booking.
    if (IsAdminGroup(group.trimmed().toUpper()) || qmpUpdate == 0)
        return false;
    // With qmpUpdate 7, a booking dated 8 days before today is hidden and one dated 7 days before
    // is not, because the limit is strictly before today minus 7 days.
    return rsvType.startsWith(QStringLiteral("已訂")) && bookDate.isValid() && bookDate < today.addDays(-qmpUpdate);
}

}
