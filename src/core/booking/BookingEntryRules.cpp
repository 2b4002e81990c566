/*
 * Turns the texts of the booking page into answers. Time strings are checked and rewritten. Each
 * field's leave check returns a LeaveResult that says what to show, whether the focus stays and
 * which boxes change. The pick-list and customer lookups return SQL with bound values for the page
 * to run. LeaveCheck is the hub: it dispatches on the field name and calls the time, number and
 * date helpers, HoldDaysFor for the status, and CustomerByNo or CustomerByName through the
 * optional connection in LeaveInputs. The only shared state is function-local static tables, built
 * once on first use.
 */
#include "core/booking/BookingEntryRules.h"
#include "core/data/DbConn.h"
#include "core/base/Helpers.h"
#include "core/data/Messages.h"
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <cmath>

namespace qmp {

// ---- times --------------------------------------------------------------------------

TimeCheck KeyedTime(const QString &keyed)
{
    // The whole text must be exactly four ASCII digits, so "830", "18:30" or " 1830" fail here
    // before any number is read.
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    if (!fourDigits.match(keyed).hasMatch())
        return {false, {}, QStringLiteral("時間必需為四碼數字")};
    // Each half is two digits, so hours and minutes fall in 0..99. Worked: "1830" gives 18 and 30;
    // "0960" fails on the minutes and "2401" on the hours.
    const int hours = keyed.left(2).toInt();
    const int minutes = keyed.mid(2).toInt();
    // The end of the day is a time too: "2400" is midnight at the close of the banquet date.
    if (hours == 24 && minutes == 0)
        return {true, QStringLiteral("24:00"), {}};
    if (hours > 23)
        return {false, {}, QStringLiteral("小時必需為在0-23之間\"")};
    if (minutes > 59)
        return {false, {}, QStringLiteral("分鐘必需為在0-59之間\"")};
    // The typed digits are reused, so leading zeros stay ("0705" becomes "07:05"); this keeps the
    // text comparison of times in clock order.
    return {true, keyed.left(2) + QLatin1Char(':') + keyed.mid(2), {}};
}

TimeCheck LeaveTime(const QString &typed)
{
    // "HH:MM" is checked as its four digits are: the clash queries compare times as text, so
    // only a real time of the day ("00:00" to "24:00") may be stored.
    static const QRegularExpression withColon(QStringLiteral("^[0-9]{2}:[0-9]{2}$"));
    if (withColon.match(typed).hasMatch()) {
        // The colon is dropped and the four digits are checked. On success the typed "HH:MM" is
        // kept as it is, so the caller sees no new text for it.
        TimeCheck t = KeyedTime(typed.left(2) + typed.mid(3));
        if (t.ok)
            t.text = typed;
        return t;
    }
    // Anything else must be four bare digits: "1830" passes as "18:30", while "18.30" or "6:30"
    // fail with KeyedTime's message.
    return KeyedTime(typed);
}

bool StartAfterEnd(const QString &timeB, const QString &timeE)
{
    // Plain string comparison works because both sides are zero-padded "HH:MM": "09:00" sorts
    // before "18:30", and "24:00" sorts after every other time.
    return !timeB.isEmpty() && !timeE.isEmpty() && timeB > timeE;
}

// ---- numbers ------------------------------------------------------------------------

bool IsNumericText(const QString &text)
{
    // Accepts e.g. "1,500", "-3", ".5", "5." and "1e9". Commas must split groups of exactly three
    // after a head of one to three digits, so "1,50" and ",500" fail. Blanks around the text are
    // trimmed first, and an empty text fails.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(([0-9]{1,3}(,[0-9]{3})+|[0-9]+)(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return number.match(text.trimmed()).hasMatch();
}

// ---- leaving a field ----------------------------------------------------------------

namespace {

// Maps each numeric box to its refusal message. The same keys, sorted, open the list in
// SaveCheckedFields.
const QHash<QString, QString> &numericMessages()
{
    static const QHash<QString, QString> m = {
        {QStringLiteral("txtFeeS"), QStringLiteral("其它費用一定要是數字")},
        {QStringLiteral("txtFeeB"), QStringLiteral("飲料費一定要是數字")},
        {QStringLiteral("txtFeeA"), QStringLiteral("餐費(位)一定要是數字")},
        {QStringLiteral("txtFeeC"), QStringLiteral("夜間佈置一定要是數字")},
        {QStringLiteral("txtRsvSeat"), QStringLiteral("保證人數一定要是數字")},
        {QStringLiteral("txtFeeLow"), QStringLiteral("最低消費一定要是數字")},
        {QStringLiteral("txtFeeOver"), QStringLiteral("逾時費用一定要是數字")},
        {QStringLiteral("txtRsvSeatMax"), QStringLiteral("預定人數一定要是數字")},
        {QStringLiteral("txtFeeClean"), QStringLiteral("清潔費一定要是數字")},
        {QStringLiteral("txtFeePlaceNet"), QStringLiteral("場租(原價)一定要是數字")},
        {QStringLiteral("txtRealAmt"), QStringLiteral("必需為數字")},
        {QStringLiteral("txtPaperOut"), QStringLiteral("發單次數一定要是數字")},
    };
    return m;
}

// A refusing answer: the message is shown and the focus stays in the box. In this file select is
// false only for the hold-days box.
LeaveResult keep(const QString &msg, bool select = true)
{
    LeaveResult r;
    r.msg = msg;
    r.keepFocus = true;
    r.select = select;
    return r;
}

// Compares the field with each listed Latin-1 name in turn; an empty list matches nothing.
bool isOneOf(const QString &field, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (field == QLatin1String(n))
            return true;
    return false;
}

}

// The field name picks one branch and that branch alone answers; a field that matches none gets an
// empty result. Most refusals go through keep, so the focus stays. A bad time only sets the
// message and lets the focus go.
LeaveResult LeaveCheck(const QString &field, const QString &text, bool editable, const LeaveInputs &in)
{
    // Without a lookup every other field reads as empty, so the checks that look at other fields
    // see nothing to compare.
    auto other = [&](const char *name) { return in.other ? in.other(name) : QString(); };
    LeaveResult r;
    // This branch comes before the empty-text return below, so clearing the number still clears
    // the name.
    if (field == u"txtCustNo") {
        // An emptied customer number takes the customer name with it, even on a locked page.
        if (text.trimmed().isEmpty()) {
            r.setFields << qMakePair(QStringLiteral("txtCorpName"), QString());
            return r;
        }
        // A customer found by the typed number is only reported: the result neither keeps the
        // focus nor fills any field.
        if (editable && in.cnn)
            if (const auto cust = CustomerByNo(*in.cnn, text.trimmed()))
                r.msg = QStringLiteral("已有客戶資料 , 客戶名稱:") + cust->value(QStringLiteral("CustName")).toString();
        return r;
    }
    if (text.isEmpty())
        return r;

    // Locked boxes pass unchecked. An editable box holding, e.g., "12a" keeps the focus and shows
    // that box's own message.
    if (numericMessages().contains(field)) {
        if (editable && !IsNumericText(text))
            return keep(numericMessages().value(field));
        return r;
    }
    if (field == u"txtFeePlace") {
        if (!editable)
            return r;
        if (!IsNumericText(text))
            return keep(QStringLiteral("場租一定要是數字"));
        // The discount note appears only on sites with custApp "VX" and a nonzero list price.
        // Worked: a fee of 8000 over a list price of 10000 gives floor(80.0 + 0.5) = 80, shown as
        // 80%. A fee of 0 gives 0, so no message is shown.
        const double list = Val(other("txtFeePlaceNet"));
        if (in.custApp == u"VX" && list != 0) {
            const double pct = std::floor(100.0 * Val(text) / list + 0.5);
            if (std::isfinite(pct) && pct != 0)
                r.msg = QStringLiteral("場租折扣:") + QString::number(pct, 'f', 0) + QStringLiteral("%");
        }
        return r;
    }
    if (field == u"txtKeepDay") {
        if (editable && !IsNumericText(text))
            return keep(QStringLiteral("保留天數請輸入數字.."), false);
        return r;
    }
    // The start-after-end warning is raised only on leaving the end box, and only when its text
    // was rewritten. Worked: an end of "1700" becomes "17:00", is compared with a start of
    // "18:30", and gets the boxed message.
    if (field == u"txtTimeB" || field == u"txtTimeE") {
        if (!editable)
            return r;
        const TimeCheck t = LeaveTime(text);
        if (!t.ok) {
            r.msg = t.msg;
            return r;
        }
        if (t.text != text) {
            r.newText = t.text;
            if (field == u"txtTimeE" && StartAfterEnd(other("txtTimeB"), t.text)) {
                r.msg = QString::fromUtf8(kStartAfterEndMsg);
                r.box = true;
            }
        }
        return r;
    }
    // The change and creation stamps hold a time and are never typed: they are left unchecked.
    if (isOneOf(field, {"txtBookDate", "txtRsvDate", "txtDocDate", "txtFileDate", "txtTakeDate", "txtUpdDate"})) {
        if (!editable && isOneOf(field, {"txtBookDate", "txtFileDate", "txtUpdDate"}))
            return r;
        // When dateAddSep's completed form differs, it becomes newText, and the validity test then
        // runs on the text the box will hold after the check.
        const QString completed = dateAddSep(text);
        if (!completed.isEmpty() && completed != text)
            r.newText = completed;
        if (DBDateSave(r.textAfter(text)).isEmpty()) {
            // The refusal keeps the completed text too, so the box shows the corrected form while
            // the focus stays.
            LeaveResult bad = keep(IDMSG(QStringLiteral("ErrorDate")));
            bad.newText = r.newText;
            return bad;
        }
        return r;
    }
    // These dates are checked whether or not the box is editable. Unlike the group above, a
    // refusal carries no new text; the completed form is written only when it is valid.
    if (isOneOf(field, {"txtBirthDate", "txtTestingDate", "txtBirthDate2", "txtSignDate"})) {
        const QString completed = dateAddSep(text);
        const QString candidate = completed.isEmpty() ? text : completed;
        if (DBDateSave(candidate).isEmpty())
            return keep(field == u"txtSignDate" ? QStringLiteral("簽約日期格式錯誤") : QStringLiteral("日期格式錯誤"));
        if (candidate != text)
            r.newText = candidate;
        return r;
    }
    if (field == u"txtServiceRate") {
        // On an editable box, the text as TrimBlanks returns it replaces the typed text when the
        // two differ.
        if (editable && TrimBlanks(text) != text)
            r.newText = TrimBlanks(text);
        return r;
    }
    // Trailing carriage returns and line feeds are cut whatever the lock state: "Wedding\r\n"
    // becomes "Wedding". Line breaks inside the text stay.
    if (field == u"txtTitlePrint") {
        qsizetype end = text.size();
        while (end > 0 && (text[end - 1] == u'\r' || text[end - 1] == u'\n'))
            --end;
        if (end != text.size())
            r.newText = text.left(end);
        return r;
    }
    if (field == u"txtRsvType") {
        if (!editable)
            return r;
        // A status change recomputes the hold days and their expiry from the current hold-days and
        // contact-date boxes, and writes both back even when they are unchanged.
        const HoldDays h = HoldDaysFor(text, other("txtKeepDay"), other("txtTakeDate"));
        r.setFields << qMakePair(QStringLiteral("txtKeepDay"), h.keepDay) << qMakePair(QStringLiteral("txtKeep"), h.keep);
        return r;
    }
    if (field == u"txtCorpName") {
        // Only while typing: a shown booking's name is not questioned on every visit.
        if (!editable || !in.cnn || !other("txtContact").isEmpty())
            return r;
        // A customer with exactly this trimmed name gets a boxed note with its number; the focus
        // is not kept.
        if (const auto cust = CustomerByName(*in.cnn, text)) {
            r.msg = QStringLiteral("客戶檔內已有客戶編號: ") + cust->value(QStringLiteral("CustNO")).toString() + QStringLiteral(" 請檢查....");
            r.box = true;
        }
        return r;
    }
    return r;
}

const QStringList &SaveCheckedFields()
{
    // Built once: the numeric boxes in sorted order, then the site fee, hold days and the date
    // boxes. The time boxes and the change and file dates are not among them.
    static const QStringList fields = [] {
        QStringList f = numericMessages().keys();
        f.sort();
        f << QStringLiteral("txtFeePlace") << QStringLiteral("txtKeepDay") << QStringLiteral("txtBookDate")
          << QStringLiteral("txtRsvDate") << QStringLiteral("txtDocDate") << QStringLiteral("txtTakeDate")
          << QStringLiteral("txtBirthDate") << QStringLiteral("txtTestingDate") << QStringLiteral("txtBirthDate2")
          << QStringLiteral("txtSignDate");
        return f;
    }();
    return fields;
}

HoldDays HoldDaysFor(const QString &status, const QString &keepDay, const QString &takeDate)
{
    HoldDays h;
    h.keepDay = keepDay;
    // Worked: a status with that prefix and blank days gets "7", and given days such as "10" stay.
    // Any other status clears the days.
    if (status.startsWith(QStringLiteral("保留"))) {
        if (keepDay.trimmed().isEmpty())
            h.keepDay = QStringLiteral("7");
    } else {
        h.keepDay.clear();
    }
    const QDateTime take = DateValue(DBDateSave(takeDate));
    // The expiry is filled only when the contact date, after going through DBDateSave and
    // DateValue, is a valid date; otherwise it stays empty.
    if (take.isValid()) {
        // The cast to qint64 drops the fraction, so "2.9" adds 2 days. The 36500 bound also keeps
        // huge values out of the cast.
        const double days = Val(h.keepDay);
        // A hold of more than a few years is a typing slip; the expiry is left empty then.
        if (std::isfinite(days) && std::fabs(days) < 36500)
            h.keep = DBDateDisp(take.date().addDays(qint64(days)));
    }
    return h;
}

// ---- code pick lists ----------------------------------------------------------------

namespace {
// twoColumns puts the Code column before the description. The code type is bound as a value, not
// spliced into the SQL.
CodePick codeList(const QString &field, const char *codeType, bool twoColumns, PickWhen when)
{
    const QString cols = twoColumns ? QStringLiteral("Code, Dscp") : QStringLiteral("Dscp");
    return {field, QStringLiteral("Select ") + cols + QStringLiteral(" From xxCode WHERE CodeType = ? Order By Code "),
            {QString::fromLatin1(codeType)}, when};
}
}

// A linear search of a static table; the first matching row wins. The confirmer and canceller
// boxes share the sales-person code list but are gated as Confirmer. txtTblName instead lists the
// tables of types R and T, ordered by area and table number.
std::optional<CodePick> CodePickOf(const QString &f)
{
    using W = PickWhen;
    struct Row { const char *field, *codeType; bool two; W when; };
    static const Row rows[] = {
        {"txtTimeCode", "TimeCode", true, W::Editable},       {"txtComeFrom", "ComeFrom", false, W::Editable},
        {"txtFuncType", "FuncType", false, W::Editable},      {"txtRoomNoDscp", "ROOM", false, W::Editable},
        {"txtLayoutType", "LayoutType", false, W::Editable},  {"txtServiceRate", "ServiceRate", false, W::Editable},
        {"txtPRJName", "PRJName", true, W::Editable},         {"txtCaptain", "Captain", true, W::Editable},
        {"txtOptionRmk", "OptionRmk", false, W::Editable},    {"txtPayTypeDscp", "PayTypeDscp", false, W::Always},
        {"txtSpecFlag", "SPECFLAG", true, W::Always},         {"txtCancelRmk", "CancelRmk", true, W::Always},
        {"txtRsvType", "RSVType", false, W::Editable},        {"txtRsvName", "RsvName", true, W::EditModes},
        {"txtCfmUserID", "RsvName", true, W::Confirmer},      {"txtCancelUserID", "RsvName", true, W::Confirmer},
    };
    for (const Row &r : rows)
        if (f == QLatin1String(r.field))
            return codeList(f, r.codeType, r.two, r.when);
    if (f == u"txtTblName")
        return CodePick{f, QStringLiteral("Select TblName From TblInfo WHERE TblType in (? , ? ) Order By AreaNo , TblNo "),
                        {QStringLiteral("R"), QStringLiteral("T")}, W::Editable};
    return std::nullopt;
}

bool IsSalesPerson(DbConn &cnn, const QString &userID)
{
    // A blank id is refused without a query. Otherwise the trimmed id must appear as a code of
    // type RsvName.
    const QString id = userID.trimmed();
    return !id.isEmpty()
           && cnn.scalar(QStringLiteral("Select count(*) From xxCode WHERE CodeType = ? And Code = ?"), {QStringLiteral("RsvName"), id}).toInt() > 0;
}

// Uses the same code type as the txtCancelRmk double-click, but lists only the description column.
CodePick CancelReasonPick() { return codeList(QStringLiteral("txtCancelRmk"), "CancelRmk", false, PickWhen::Always); }

// Exact match only: a status with blanks around it does not ask for a reason.
bool AsksCancelReason(const QString &status, const QString &custApp) { return status == u"取消" && custApp != u"YLM"; }

// Worked: a Confirmer field in Update mode, with a user who is not an administrator and
// rsvNameHold "Y", gives Refused. The same with rsvNameHold "N" gives Open. Outside AddNew and
// Update it is Closed whatever the rest.
PickGate CodePickGate(PickWhen when, bool editable, FormMode mode, bool admin, const QString &rsvNameHold)
{
    const bool editMode = mode == FormMode::AddNew || mode == FormMode::Update;
    switch (when) {
    case PickWhen::Editable: return editable ? PickGate::Open : PickGate::Closed;
    case PickWhen::Always: return PickGate::Open;
    case PickWhen::EditModes: return editMode ? PickGate::Open : PickGate::Closed;
    case PickWhen::Confirmer:
        if (!editMode)
            return PickGate::Closed;
        return admin || rsvNameHold != u"Y" ? PickGate::Open : PickGate::Refused;
    }
    // Reached only for a value that is not one of the enum's listed cases.
    return PickGate::Closed;
}

QString CodeTypeNote(const QString &field)
{
    // Covers fewer fields than the pick table: the sales, confirmer, canceller, room,
    // special-flag, cancel-reason and table boxes get no note.
    static const QHash<QString, QString> types = {
        {QStringLiteral("txtCaptain"), QStringLiteral("Captain")},       {QStringLiteral("txtComeFrom"), QStringLiteral("ComeFrom")},
        {QStringLiteral("txtTimeCode"), QStringLiteral("TimeCode")},     {QStringLiteral("txtFuncType"), QStringLiteral("FuncType")},
        {QStringLiteral("txtLayoutType"), QStringLiteral("LayoutType")}, {QStringLiteral("txtRsvType"), QStringLiteral("RSVType")},
        {QStringLiteral("txtServiceRate"), QStringLiteral("ServiceRate")}, {QStringLiteral("txtPRJName"), QStringLiteral("PRJName")},
        {QStringLiteral("txtPayTypeDscp"), QStringLiteral("PayTypeDscp")}, {QStringLiteral("txtOptionRmk"), QStringLiteral("OptionRmk")},
    };
    const QString t = types.value(field);
    return t.isEmpty() ? QString() : QStringLiteral("代碼:") + t;
}

bool HasDatePicker(const QString &f)
{
    // The confirm and cancel dates have a picker here, although LeaveCheck has no date rule for
    // them.
    return isOneOf(f, {"txtBookDate", "txtDocDate", "txtSignDate", "txtTakeDate", "txtBirthDate", "txtTestingDate", "txtBirthDate2",
                       "txtRsvDate", "txtCfmDate", "txtCancelDate"});
}

bool DatePickerNeedsEditMode(const QString &f) { return f == u"txtCfmDate" || f == u"txtCancelDate"; }

// ---- customers ----------------------------------------------------------------------

CustLookup CustomerLookup(CustTrigger t, const QString &typed)
{
    using T = CustTrigger;
    // Each trigger family chooses the list's query, its two captions and the boxes that take the
    // first and second picked columns. Double-click and typed triggers need an editable box;
    // caption and key triggers do not.
    const QString no = QStringLiteral("客戶代號");
    switch (t) {
    case T::NumberLabel: case T::NumberKey: case T::NumberDblClick:
        return {QStringLiteral(" SELECT CustNO , CustName FROM CUST Order By CustNO"), {}, no, QStringLiteral("客戶名稱"),
                QStringLiteral("txtCustNo"), QStringLiteral("txtCorpName"), t == T::NumberDblClick};
    case T::NameLabel: case T::NameDblClick:
        return {QStringLiteral(" SELECT CustName,CustNO FROM CUST Order By Custname"), {}, QStringLiteral("客戶名稱"), no,
                QStringLiteral("txtCorpName"), QStringLiteral("txtCustNo"), t == T::NameDblClick};
    // Worked: " 50%_A " is trimmed and becomes "50!%!_A", bound as "50!%!_A%" for a prefix match.
    // "!" is doubled first, so the escapes added after it are not doubled again.
    case T::NameTyped: {
        // "%" and "_" typed in a name are matched as themselves.
        QString pattern = typed.trimmed();
        pattern.replace(QLatin1String("!"), QLatin1String("!!")).replace(QLatin1String("%"), QLatin1String("!%"))
            .replace(QLatin1String("_"), QLatin1String("!_"));
        return {QStringLiteral(" SELECT CustName,CustNO FROM CUST where custname like ? ESCAPE '!' Order By Custname"),
                {pattern + QLatin1Char('%')}, QStringLiteral("客戶名稱"), no, QStringLiteral("txtCorpName"), QStringLiteral("txtCustNo"), true};
    }
    case T::ContactLabel: case T::ContactDblClick:
        return {QStringLiteral(" SELECT Contact, CustNO,CorpName  FROM RSVBOOK Order By Contact"), {}, QStringLiteral("連絡人"), no,
                QStringLiteral("txtContact"), QStringLiteral("txtCustNo"), t == T::ContactDblClick};
    case T::MobilLabel: case T::MobilDblClick:
        return {QStringLiteral(" SELECT Mobil, CustNO,CorpName  FROM RSVBOOK Order By Mobil"), {}, QStringLiteral("行動電話"), no,
                QStringLiteral("txtMobil"), QStringLiteral("txtCustNo"), t == T::MobilDblClick};
    case T::TelLabel: case T::TelDblClick:
        return {QStringLiteral(" SELECT TEL, CustNO,CustName  FROM CUST Order By TEL"), {}, QStringLiteral("電話"), no,
                QStringLiteral("txtTel"), QStringLiteral("txtCustNo"), t == T::TelDblClick};
    case T::EMailLabel:
        return {QStringLiteral(" SELECT EMail, CustNO,CorpName  FROM RSVBOOK Where EMail <> ? Order By EMAIL"), {QString()},
                QStringLiteral("EMAIL"), no, QStringLiteral("txtEMail"), QStringLiteral("txtCustNo"), false};
    }
    // A trigger value outside the listed cases gets an empty lookup with no SQL.
    return {};
}

// The trimmed length must be exactly four: "ABCD" opens the list, while "ABC" and "ABCDE" do not.
bool NameTypedOpensList(const QString &text) { return text.trimmed().size() == 4; }

std::optional<QSqlRecord> CustomerByNo(DbConn &cnn, const QString &custNo)
{
    // A blank number returns none without a query. Only the first matching row is used.
    if (custNo.trimmed().isEmpty())
        return std::nullopt;
    QSqlQuery q = cnn.query(QStringLiteral("Select * from Cust WHERE CustNo = ?"), {custNo.trimmed()});
    if (!q.next())
        return std::nullopt;
    return q.record();
}

std::optional<QSqlRecord> CustomerByName(DbConn &cnn, const QString &name)
{
    // There is no blank guard here, so an empty name is looked up as given. The first matching row
    // wins.
    QSqlQuery q = cnn.query(QStringLiteral("Select * from Cust WHERE CustNAME = ?"), {name.trimmed()});
    if (!q.next())
        return std::nullopt;
    return q.record();
}

QList<QPair<QString, QString>> CustomerFill(CustTrigger t, const QSqlRecord &cust)
{
    using T = CustTrigger;
    // Used only to leave the tax-number box untouched after any caption click.
    const bool label = t == T::NumberLabel || t == T::NameLabel || t == T::ContactLabel || t == T::MobilLabel || t == T::TelLabel
                       || t == T::EMailLabel;
    // A column the row lacks, or a NULL value, gives an empty text, so each listed box is written
    // even then.
    auto col = [&](const char *name) {
        const int i = cust.indexOf(QString::fromLatin1(name));
        return i < 0 || cust.isNull(i) ? QString() : cust.value(i).toString();
    };
    // The customer mark fills both special-note boxes. The two billing address lines are joined
    // without a separator into the address box.
    QList<QPair<QString, QString>> fill = {
        {QStringLiteral("txtTel"), col("Tel")},
        {QStringLiteral("txtCorpName"), col("CustName")},
        {QStringLiteral("txtContact"), col("Contact")},
        {QStringLiteral("txtSpecialNote"), col("CustMark")},
        {QStringLiteral("txtSpecRmk"), col("CustMark")},
        {QStringLiteral("txtTitlePrint"), col("Remark")},
        {QStringLiteral("txtCycleFlag"), col("CycleFlag")},
        {QStringLiteral("txtRemark"), col("BillAddr1") + col("BillAddr2")},
        {QStringLiteral("txtMobil"), col("Remark1")},
    };
    // Worked: a phone double-click fills only the nine base boxes. A customer-number caption click
    // adds the e-mail but not the fax. Other caption clicks add the e-mail and fax. The remaining
    // triggers add all three.
    if (t != T::TelDblClick)
        fill << qMakePair(QStringLiteral("txtEMail"), col("Email"));
    if (t != T::TelDblClick && t != T::NumberLabel)
        fill << qMakePair(QStringLiteral("txtFax"), col("FAX"));
    if (t != T::TelDblClick && !label)
        fill << qMakePair(QStringLiteral("txtCorpBNo"), col("BNo1"));
    return fill;
}

}
