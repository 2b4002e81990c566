/*
 * Turns the booking page's texts, keyed by field name, into the records the checks and the save
 * path need. It also checks text lengths against the RSVBOOK schema and builds the clash check run
 * inside the save. The helpers text, stored, number and looseDate each read one field. A missing
 * name reads as an empty text, and a value that does not parse is kept as typed, so the writer can
 * refuse it and name the column. SaveClashCheck returns a closure that keeps its own copy of the
 * accepted codes; it runs later with the save's connection and record.
 */
#include "core/booking/BookingRecord.h"
#include "core/booking/BookingEntryRules.h"
#include "core/booking/BookingFields.h"
#include "core/data/DbConn.h"
#include "core/base/Helpers.h"
#include "core/data/Schema.h"
#include <QDateTime>

namespace qmp {

namespace {

QString text(const FieldTexts &t, const char *name) { return t.value(QString::fromLatin1(name)); }
QString trimmed(const FieldTexts &t, const char *name) { return text(t, name).trimmed(); }
// A date box in the stored form. A text that is no date stays as typed, so that the writer
// refuses it naming the column instead of storing no date.
QString stored(const FieldTexts &t, const char *name)
{
    const QString typed = text(t, name).trimmed();
    const QString d = DBDateSave(typed);
    // DBDateSave gives an empty result for text that is no date; in that case the typed text is
    // kept.
    return d.isEmpty() ? typed : d;
}

// A number box: its value (0 when empty). A text that is no number stays as typed, so that the
// writer refuses it naming the column instead of storing 0.
QVariant number(const FieldTexts &t, const char *name)
{
    const QString typed = text(t, name);
    // A blank box becomes Val of its text (0); a numeric text becomes its value. Anything else
    // stays a QString so the writer can reject it.
    if (typed.trimmed().isEmpty() || IsNumericText(typed))
        return Val(typed);
    return typed;
}

// A date box that is not always typed as a date (birthdays "YY/MM/DD"): the stored form when it
// reads as a date, else the text itself, which the writer refuses naming the column.
QVariant looseDate(const FieldTexts &t, const char *name)
{
    const QString s = text(t, name).trimmed();
    const QString d = DBDateSave(s);
    return d.isEmpty() ? QVariant(s) : QVariant(d);
}

QDate storedDate(const QVariant &v)
{
    // A kept text is parsed again, and a text that is no date gives an invalid QDate. Any other
    // variant goes through ToDateTime.
    if (v.typeId() == QMetaType::QString)
        return QDate::fromString(DBDateSave(v.toString()), QStringLiteral("yyyy/MM/dd"));
    return ToDateTime(v).date();
}

} // namespace

BookingCheckRecord CheckRecordFromTexts(const FieldTexts &t, bool addNew)
{
    BookingCheckRecord r;
    r.addNew = addNew;
    // An empty or non-numeric record number gives 0.
    r.rno = trimmed(t, "txtRNo").toLongLong();
    r.rsvCode = trimmed(t, "txtRsvCode");
    r.bookDate = stored(t, "txtBookDate");
    r.timeB = text(t, "txtTimeB");
    r.timeE = text(t, "txtTimeE");
    r.timeCode = text(t, "txtTimeCode");
    r.docDate = stored(t, "txtDocDate");
    r.rsvType = text(t, "txtRsvType");
    r.funcType = text(t, "txtFuncType");
    r.rsvDate = stored(t, "txtRsvDate");
    r.takeDate = stored(t, "txtTakeDate");
    r.amt = text(t, "txtAmt");
    r.rsvCount = text(t, "txtRsvCount");
    r.rsvSeat = text(t, "txtRsvSeat");
    r.feeA = text(t, "txtFeeA");
    r.feePlace = text(t, "txtFeePlace");
    r.custNo = text(t, "txtCustNo");
    r.corpName = text(t, "txtCorpName");
    r.contact = text(t, "txtContact");
    r.rsvName = text(t, "txtRsvName");
    r.tblName = text(t, "txtTblName");
    r.titlePrint = text(t, "txtTitlePrint");
    r.tel = text(t, "txtTel");
    r.mobil = text(t, "txtMobil");
    r.fax = text(t, "txtFax");
    r.email = text(t, "txtEMail");
    r.corpBNo = text(t, "txtCorpBNo");
    r.specialNote = text(t, "txtSpecialNote");
    r.cycleFlag = text(t, "txtCycleFlag");
    // The checks see the remark box as the mailing address.
    r.mailAddress = text(t, "txtRemark");
    return r;
}

RsvBookRecord BookingRecordFromTexts(const FieldTexts &t, bool forUpdate)
{
    RsvBookRecord r;
    r.BookDate = stored(t, "txtBookDate");
    r.TimeCode = text(t, "txtTimeCode");
    r.RsvType = text(t, "txtRsvType");
    r.RSVCODE = trimmed(t, "txtRsvCode");
    r.DocDate = stored(t, "txtDocDate");
    r.DocCode = text(t, "txtDocCode");
    r.RsvCount = number(t, "txtRsvCount");
    r.TblName = text(t, "txtTblName");
    r.TblNum = number(t, "txtTblNum");
    r.CustNo = text(t, "txtCustNo");
    r.CorpName = text(t, "txtCorpName");
    r.Contact = text(t, "txtContact");
    r.Tel = text(t, "txtTel");
    r.Mobil = text(t, "txtMobil");
    r.Amt = number(t, "txtAmt");
    r.RsvName = text(t, "txtRsvName");
    r.RsvDate = stored(t, "txtRsvDate");
    r.DownPay = number(t, "txtDownPay");
    r.SpecialNote = text(t, "txtSpecialNote");
    r.TitlePrint = text(t, "txtTitlePrint");
    r.PriceCode = text(t, "txtPriceCode");
    r.CycleFlag = text(t, "txtCycleFlag");
    r.SpecFlag = text(t, "txtSpecFlag");
    r.Remark = text(t, "txtRemark");
    // The net amount is the amount per table as typed; the hidden net box is not read.
    r.RealAmt = number(t, "txtAmt");
    r.TimeB = text(t, "txtTimeB");
    r.TimeE = text(t, "txtTimeE");
    r.FuncType = text(t, "txtFuncType");
    r.RsvCountMax = number(t, "txtRsvCountMax");
    r.TblNumMax = number(t, "txtTblNumMax");
    r.DiscountDscp = text(t, "txtDiscountDscp");
    r.ServiceRate = text(t, "txtServiceRate");
    r.LayoutType = text(t, "txtLayoutType");
    r.RsvSeatMax = number(t, "txtRsvSeatMax");
    r.RsvSeat = number(t, "txtRsvSeat");
    r.FeeA = number(t, "txtFeeA");
    r.FeeB = number(t, "txtFeeB");
    r.FeeC = number(t, "txtFeeC");
    r.FeeS = number(t, "txtFeeS");
    r.PayTypeDscp = text(t, "txtPayTypeDscp");
    r.VegCount = number(t, "txtVegCount");
    r.CorpBNo = text(t, "txtCorpBNo");
    r.Captain = text(t, "txtCaptain");
    r.RoomNoDscp = text(t, "txtRoomNoDscp");
    r.KeepDay = number(t, "txtKeepDay");
    r.PRJNAME = text(t, "txtPRJName");
    r.Man = text(t, "txtMan");
    r.WoMan = text(t, "txtWoman");
    r.WedTel = text(t, "txtWedTel");
    r.FAX = text(t, "txtFax");
    r.Email = text(t, "txtEMail");
    r.WedTel1 = text(t, "txtWedTel1");
    r.TestingDate = stored(t, "txtTestingDate");
    r.TakeDate = stored(t, "txtTakeDate");
    r.FeeOver = number(t, "txtFeeOver");
    r.FeeClean = number(t, "txtFeeClean");
    r.FeeLow = number(t, "txtFeeLow");
    r.FeePlace = number(t, "txtFeePlace");
    r.SignDate = stored(t, "txtSignDate");
    // These boxes are stored trimmed; most text boxes keep their blanks as typed.
    r.ComeFrom = trimmed(t, "txtComeFrom");
    r.OptionRmk = trimmed(t, "txtOptionRmk");
    r.CfmUserID = trimmed(t, "txtCfmUserID");
    r.CancelUserID = trimmed(t, "txtCancelUserID");
    r.UpdUserID = trimmed(t, "txtUpdUserID");
    r.FeePlaceNet = number(t, "txtFeePlaceNet");
    r.PaperOut = number(t, "txtPaperOut");
    r.BirthDate = looseDate(t, "txtBirthDate");
    r.BirthDate2 = looseDate(t, "txtBirthDate2");
    r.EMail2 = trimmed(t, "txtEMail2");
    r.REFMAN = trimmed(t, "txtRefMan");
    if (forUpdate) {
        // Only a change carries these fields; a new booking leaves them at the record's defaults.
        r.RNo = trimmed(t, "txtRNo").toLongLong();
        r.CancelRmk = text(t, "txtCancelRmk");
        r.CancelDate = stored(t, "txtCancelDate");
        // The confirmation stamp stays as stored unless the save sets or clears it.
        r.CfmDate = stored(t, "txtCfmDate");
    }
    return r;
}

BookingOldValues OldValuesFromTexts(const FieldTexts &t)
{
    // The values are given in the order of BookingOldValues' members, so both must change
    // together. RsvDate is in stored form; the others are raw texts.
    return {stored(t, "txtRsvDate"), text(t, "txtRsvType"), text(t, "txtDownPay"), text(t, "txtRsvCount"),
            text(t, "txtRsvCountMax"), text(t, "txtAmt"), text(t, "txtRsvName"), text(t, "txtTimeCode")};
}

QString LengthRefusal(const FieldTexts &t, QString *field)
{
    const Table *table = FindTable(QStringLiteral("RSVBOOK"));
    // With no RSVBOOK table in the schema, nothing is checked and every text passes.
    if (!table)
        return QString();
    for (const FieldDef &d : BookingFieldDefs()) {
        // Only text and date fields bound to a column are checked; computed, stamp and number
        // fields are skipped.
        if (!*d.column || (d.show != FieldShow::Text && d.show != FieldShow::Date))
            continue;
        const QString column = QString::fromLatin1(d.column);
        int len = 0;
        for (const Column &c : table->columns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0 && c.type == ColType::Text)
                len = c.len;
        // The writer stores texts trimmed; what is stored must fit.
        const int have = int(text(t, d.name).trimmed().size());
        // A column with no text length (not found, not a text column, or length 0) sets no limit.
        // Only the first field too long, in BookingFieldDefs order, is reported.
        if (len <= 0 || have <= len)
            continue;
        if (field)
            *field = QString::fromLatin1(d.name);
        // The trailing colon of the caption is dropped, and a field without a caption is named by
        // its column, e.g. "TITLEPRINT 最多 255 個字,目前 300 個字" with the column's own spelling.
        QString caption = QString::fromUtf8(d.label).trimmed();
        if (caption.endsWith(QLatin1Char(':')))
            caption.chop(1);
        if (caption.isEmpty())
            caption = column;
        return caption + QStringLiteral(" 最多 %1 個字,目前 %2 個字").arg(len).arg(have);
    }
    return QString();
}

bool HoldsHall(const QString &rsvType)
{
    const QString s = rsvType.trimmed();
    // Leading blanks are ignored, so " 確認" holds the hall.
    return s.startsWith(QStringLiteral("已")) || s.startsWith(QStringLiteral("確")) || s.startsWith(QStringLiteral("保"));
}

ClashCheck SaveClashCheck(const QStringList &accepted)
{
    return [accepted](DbConn &cnn, const RsvBookRecord &rec) {
        const QString timeB = rec.TimeB.trimmed(), timeE = rec.TimeE.trimmed();
        // The check passes when either time is given, not only when both are.
        if (!HoldsHall(rec.RsvType) || (timeB.isEmpty() && timeE.isEmpty()))
            return QString();
        const QDate date = storedDate(rec.BookDate);
        // An unreadable banquet date passes here and is left to the writer.
        if (!date.isValid())
            return QString();
        const QString hall = rec.TblName.trimmed();
        // Hall holders already accepted are passed over; the first holder not accepted blocks the
        // save.
        for (const ClashRow &h : HallHolders(cnn, date, hall, timeB, timeE, rec.RNo))
            if (!accepted.contains(h.rsvCode))
                return h.rsvCode;
        // The family clash is checked only after the hall itself passes, and the accepted list
        // does not apply to it.
        if (const auto family = FindFamilyClash(cnn, date, hall, timeB, timeE, rec.RNo))
            return family->row.rsvCode;
        return QString();
    };
}

QString SlotTimeCode(const QString &slotStart, const QString &custApp)
{
    // Times are compared as text, so hours must have two digits: "09:30" gives "0" on VX sites.
    // "9:30" sorts after "15:00" and gives "2".
    if (custApp == u"VX" && slotStart <= u"11:00")
        return QStringLiteral("0");
    return slotStart <= u"15:00" ? QStringLiteral("1") : QStringLiteral("2");
}

QString VenueListPrice(DbConn &cnn, const QString &hall)
{
    const double price = Val(cnn.scalar(QStringLiteral("select A90UP From TBLLIMIT Where tblName = ?"), {hall}));
    // A price of 0 or less, or one that does not read as a number, gives an empty text. 'g' with
    // 15 digits prints 30000 as "30000" and 1250.5 as "1250.5".
    return price > 0 ? QString::number(price, 'g', 15) : QString();
}

}
