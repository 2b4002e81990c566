/*
 * Holds the booking page's field table: one static vector that maps each box to its caption, page
 * section, database column and display kind. It also turns stored values into the texts the boxes
 * show. FindField searches the table by box name, ShownText formats a value by a display kind, and
 * KeepUntilText computes the hold expiry from a stored booking row. The table is built once and
 * lives for the whole program, so pointers into it stay valid.
 */
#include "core/booking/BookingFields.h"
#include "core/base/Helpers.h"
#include <QDateTime>
#include <QSqlRecord>
#include <QVariant>
#include <cstring>

namespace qmp {

// Entries are grouped by section, and some carry two trailing flags. Three boxes have no column:
// the merged-tables, hold-expiry and file boxes. txtSpecRmk reads the same SpecialNote column as
// txtSpecialNote. The two birth dates are shown as plain text, not as dates.
const std::vector<FieldDef> &BookingFieldDefs()
{
    using S = FieldSection;
    using F = FieldShow;
    static const std::vector<FieldDef> defs = {
        {"txtRsvCode", "訂席編號", S::Main, "RsvCode", F::Text, false, false},
        {"txtRNo", "", S::Main, "RNo", F::Text, true, false},
        {"txtBookDate", "宴席/活動日期", S::Main, "BookDate", F::Date},
        {"txtTblName", "廳別/場地", S::Main, "TblName", F::Text},
        {"txtTimeCode", "時段", S::Main, "TimeCode", F::Text},
        {"txtTimeB", "起迄時間", S::Main, "TimeB", F::Text},
        {"txtTimeE", "", S::Main, "TimeE", F::Text},
        {"txtRsvType", "狀態", S::Main, "RsvType", F::Text},
        {"txtFuncType", "宴會型態", S::Main, "FuncType", F::Text},
        {"txtTitlePrint", "宴會名稱/活動名稱", S::Main, "TitlePrint", F::Text},
        {"txtCustNo", "客戶編號", S::Main, "CustNo", F::Text},
        {"txtCorpName", "客戶名稱", S::Main, "CorpName", F::Text},
        {"txtContact", "連絡人", S::Main, "Contact", F::Text},
        {"txtTel", "電   話", S::Main, "Tel", F::Text},
        {"txtMobil", "手機", S::Main, "Mobil", F::Text},
        {"txtFax", "傳       真", S::Main, "FAX", F::Text},
        {"txtEMail", "EMail", S::Main, "Email", F::Text},
        {"txtEMail2", "", S::Main, "EMail2", F::Text},
        {"txtRsvName", "訂席業務", S::Main, "RsvName", F::Text},
        {"txtDownPay", "訂金", S::Main, "DownPay", F::Text},
        {"txtRsvDate", "付訂日期", S::Main, "RsvDate", F::Date},
        {"txtCaptain", "專案", S::Main, "Captain", F::Text},
        {"txtPRJName", "婚禮企劃", S::Main, "PRJNAME", F::Text},
        {"txtMan", "新郎名字", S::Main, "Man", F::Text},
        {"txtWedTel", "TEL", S::Main, "WedTel", F::Text},
        {"txtWoman", "新娘名字", S::Main, "WoMan", F::Text},
        {"txtWedTel1", "TEL", S::Main, "WedTel1", F::Text},
        {"txtRefMan", "介紹人", S::Main, "RefMan", F::Text},

        {"txtSignDate", "簽約日期:", S::Customer, "SignDate", F::Date},
        {"txtComeFrom", "客戶來源", S::Customer, "ComeFrom", F::Text},
        {"txtOptionRmk", "選擇本店的原因", S::Customer, "OptionRmk", F::Text},
        {"txtOtherTbl", "併      廳", S::Customer, "", F::Computed, false, false},
        {"txtKeepDay", "保留天數", S::Customer, "KeepDay", F::NumberBlankZero},
        {"txtKeep", "", S::Customer, "", F::Computed, false, false},
        {"txtCycleFlag", "追蹤週期", S::Customer, "CycleFlag", F::Text},
        {"txtCorpBNo", "統一編號", S::Customer, "CorpBNo", F::Text},
        {"txtRoomNoDscp", "房間備註:", S::Customer, "RoomNoDscp", F::Text},
        {"txtPayTypeDscp", "付款方式", S::Customer, "PayTypeDscp", F::Text},

        {"txtDocDate", "原訂/建檔日期", S::Banquet, "DocDate", F::Date},
        {"txtTakeDate", "接洽日期", S::Banquet, "TakeDate", F::Date},
        {"txtServiceRate", "服務費率", S::Banquet, "ServiceRate", F::Text},
        {"txtDocCode", "訪客聯繫表聯絡", S::Banquet, "DocCode", F::Text},
        {"txtAmt", "每桌金額", S::Banquet, "Amt", F::Text},
        {"txtRealAmt", "淨金額", S::Banquet, "RealAmt", F::Number, true, false},
        {"txtVegCount", "素食桌", S::Banquet, "VegCount", F::Number},
        {"txtTblNum", "每桌人數", S::Banquet, "TblNum", F::Text},
        {"txtTblNumMax", "主桌人數", S::Banquet, "TblNumMax", F::Number},
        {"txtRsvCount", "保證桌數", S::Banquet, "RsvCount", F::Text},
        {"txtRsvCountMax", "預估桌數", S::Banquet, "RsvCountMax", F::Number},

        {"txtFeePlace", "場租", S::Event, "FeePlace", F::Number},
        {"txtFeePlaceNet", "原價", S::Event, "FeePlaceNet", F::Number},
        {"txtFeeLow", "最低消費", S::Event, "FeeLow", F::Number},
        {"txtFeeOver", "逾時費用", S::Event, "FeeOver", F::Number},
        {"txtFeeClean", "清潔費", S::Event, "FeeClean", F::Number},
        {"txtRsvSeatMax", "預定人數", S::Event, "RsvSeatMax", F::Number},
        {"txtRsvSeat", "保證人數", S::Event, "RsvSeat", F::Number},
        {"txtFeeA", "餐費(位)", S::Event, "FeeA", F::Number},
        {"txtFeeB", "飲料費", S::Event, "FeeB", F::Number},
        {"txtFeeC", "夜間佈置", S::Event, "FeeC", F::Number},
        {"txtFeeS", "其它費用", S::Event, "FeeS", F::Number},
        {"txtLayoutType", "排列桌型", S::Event, "LayoutType", F::Text},

        {"txtTestingDate", "婚體日", S::Marketing, "TestingDate", F::Date},
        {"txtBirthDate", "新郎生日(YY/MM/DD)", S::Marketing, "BirthDate", F::Text},
        {"txtBirthDate2", "新娘生日(YY/MM/DD)", S::Marketing, "BirthDate2", F::Text},

        {"txtPriceCode", "", S::Other, "PriceCode", F::Text, true, false},
        {"txtDiscountDscp", "折扣備註:", S::Other, "DiscountDscp", F::Text},
        {"txtRemark", "通訊地址:", S::Other, "Remark", F::Text},
        {"txtSpecialNote", "特殊事項:", S::Other, "SpecialNote", F::Text},

        {"txtCancelRmk", "取消原因", S::Log, "CancelRmk", F::Text, false, false},
        {"txtUpdDate", "修改日期:", S::Log, "UpdDate", F::Stamp, false, false},
        {"txtFileDate", "建檔日期:", S::Log, "FileDate", F::Stamp, false, false},
        {"txtCfmDate", "確認日期", S::Log, "CfmDate", F::Date},
        {"txtCfmUserID", "確認人員", S::Log, "CfmUserID", F::Text},
        {"txtCancelDate", "取消日期", S::Log, "CancelDate", F::Date, false, false},
        {"txtCancelUserID", "取消人員", S::Log, "CancelUserID", F::Text},
        {"txtUpdUserID", "修改人員", S::Log, "UpdUserID", F::Text, false, false},
        {"txtFile", "", S::Log, "", F::None, true, false},

        {"txtPaperOut", "發單次數", S::Print, "PaperOut", F::Number, false, false},
        {"txtSpecFlag", "", S::Options, "SpecFlag", F::Text},
        {"txtSpecRmk", "特殊事項", S::Menu, "SpecialNote", F::Text, false, false},
    };
    return defs;
}

// A linear strcmp over the table that returns the first match, or nullptr for an unknown name. The
// name must not be null. The returned pointer refers into the static table.
const FieldDef *FindField(const char *name)
{
    for (const FieldDef &d : BookingFieldDefs())
        if (std::strcmp(d.name, name) == 0)
            return &d;
    return nullptr;
}

// Each display kind has its own rule. Any kind not listed shows a null as empty, a date-time as
// "yyyy/MM/dd HH:mm:ss" and any other value by its text form.
QString ShownText(FieldShow show, const QVariant &v)
{
    switch (show) {
    case FieldShow::Date: return DBDateDisp(v);
    case FieldShow::Stamp: {
        // A date and time as the database keeps it (a text with fractions of a second on
        // SQLite), shown as the dates are with its time to the second.
        if (v.isNull())
            return QString();
        QVariant value = v;
        if (v.typeId() == QMetaType::QString) {
            QString t = v.toString().trimmed();
            // The dot is cut only when it lies past position 10, beyond the date part, and after
            // the last colon. So "hh:mm:ss.zzz" loses ".zzz", while a dotted text with no time
            // after its dots keeps them.
            if (const qsizetype dot = t.lastIndexOf(u'.'); dot > 10 && t.indexOf(u':') > 0 && dot > t.lastIndexOf(u':'))
                t.truncate(dot);
            value = t;
        }
        const QDateTime at = DateValue(value);
        // A value that still does not parse is shown as stored rather than blank.
        return at.isValid() ? DBDateDisp(QVariant(at.date())) + u' ' + at.time().toString(QStringLiteral("HH:mm:ss")) : v.toString();
    }
    // Up to 15 significant digits with no trailing zeros: 1500 shows as "1500" and 0.1 as "0.1".
    case FieldShow::Number: return QString::number(Val(v), 'g', 15);
    // Worked: a stored 0 shows as an empty box, and 7 shows as "7".
    case FieldShow::NumberBlankZero: return Val(v) == 0 ? QString() : QString::number(Val(v), 'g', 15);
    default:
        return v.isNull() ? QString()
                          : (v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : v.toString());
    }
}

QString KeepUntilText(const QSqlRecord &booking)
{
    // The hold days are cut to an int, so "3.7" adds 3 days to the contact date. An invalid
    // contact date gives an empty text.
    const QDateTime take = DateValue(booking.value(QStringLiteral("TakeDate")));
    return take.isValid() ? DBDateDisp(take.date().addDays(int(Val(booking.value(QStringLiteral("KeepDay")))))) : QString();
}

}
