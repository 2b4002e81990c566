/*
 * Turns a RsvBookRecord into the RSVBOOK column list and writes it through the shared record
 * writer. An insert sends every listed column. An update sends the same list minus the columns
 * that updValues drops, and picks its row by rec.RNo. Column names, order and conversion kinds are
 * fixed only in addValues. A new column therefore goes there, and it also goes into updValues's
 * list if the booking window does not set it.
 */
#include "core/data/fdRSVBOOK.h"
#include "core/data/DbConn.h"
#include "core/data/RecordWriter.h"
#include <algorithm>
#include <cstring>

using qmp::rec::Kind;

namespace {
// Eighty entries, in the order the writer expects. Kind picks the conversion: Text for the QString
// fields, and Number, Date, DateTime or Integer for the QVariant ones, as the header notes them.
// CfmDate and CancelDate carry a time, and PaperOut is a whole number.
std::vector<qmp::rec::Value> addValues(const RsvBookRecord &r)
{
    return {
        {"BookDate", Kind::Date, r.BookDate},
        {"TimeCode", Kind::Text, r.TimeCode},
        {"RsvType", Kind::Text, r.RsvType},
        {"RSVCODE", Kind::Text, r.RSVCODE},
        {"DocDate", Kind::Date, r.DocDate},
        {"DocCode", Kind::Text, r.DocCode},
        {"RsvCount", Kind::Number, r.RsvCount},
        {"TblName", Kind::Text, r.TblName},
        {"TblNum", Kind::Number, r.TblNum},
        {"CustNo", Kind::Text, r.CustNo},
        {"CorpName", Kind::Text, r.CorpName},
        {"Contact", Kind::Text, r.Contact},
        {"Tel", Kind::Text, r.Tel},
        {"Mobil", Kind::Text, r.Mobil},
        {"Amt", Kind::Number, r.Amt},
        {"RsvName", Kind::Text, r.RsvName},
        {"RsvDate", Kind::Date, r.RsvDate},
        {"DownPay", Kind::Number, r.DownPay},
        {"SpecialNote", Kind::Text, r.SpecialNote},
        {"TitlePrint", Kind::Text, r.TitlePrint},
        {"PriceCode", Kind::Text, r.PriceCode},
        {"CycleFlag", Kind::Text, r.CycleFlag},
        {"SpecFlag", Kind::Text, r.SpecFlag},
        {"StoreID", Kind::Text, r.StoreID},
        {"Remark", Kind::Text, r.Remark},
        {"RealAmt", Kind::Number, r.RealAmt},
        {"TimeB", Kind::Text, r.TimeB},
        {"TimeE", Kind::Text, r.TimeE},
        {"FuncType", Kind::Text, r.FuncType},
        {"RsvCountMax", Kind::Number, r.RsvCountMax},
        {"TblNumMax", Kind::Number, r.TblNumMax},
        {"DiscountDscp", Kind::Text, r.DiscountDscp},
        {"ServiceRate", Kind::Text, r.ServiceRate},
        {"LayoutType", Kind::Text, r.LayoutType},
        {"RoomNo", Kind::Text, r.RoomNo},
        {"RsvSeatMax", Kind::Number, r.RsvSeatMax},
        {"RsvSeat", Kind::Number, r.RsvSeat},
        {"FeeA", Kind::Number, r.FeeA},
        {"FeeB", Kind::Number, r.FeeB},
        {"FeeC", Kind::Number, r.FeeC},
        {"FeeS", Kind::Number, r.FeeS},
        {"PayTypeDscp", Kind::Text, r.PayTypeDscp},
        {"VegCount", Kind::Number, r.VegCount},
        {"CorpBNo", Kind::Text, r.CorpBNo},
        {"Captain", Kind::Text, r.Captain},
        {"RoomNoDscp", Kind::Text, r.RoomNoDscp},
        {"KeepDay", Kind::Number, r.KeepDay},
        {"PRJNAME", Kind::Text, r.PRJNAME},
        {"UserID", Kind::Text, r.UserID},
        {"Man", Kind::Text, r.Man},
        {"WoMan", Kind::Text, r.WoMan},
        {"WedTel", Kind::Text, r.WedTel},
        {"FAX", Kind::Text, r.FAX},
        {"Email", Kind::Text, r.Email},
        {"WedTel1", Kind::Text, r.WedTel1},
        {"TestingDate", Kind::Date, r.TestingDate},
        {"TestingNo", Kind::Text, r.TestingNo},
        {"TakeDate", Kind::Date, r.TakeDate},
        {"TestingP", Kind::Text, r.TestingP},
        {"FeeOver", Kind::Number, r.FeeOver},
        {"FeeClean", Kind::Number, r.FeeClean},
        {"FeeLow", Kind::Number, r.FeeLow},
        {"FeePlace", Kind::Number, r.FeePlace},
        {"SignDate", Kind::Date, r.SignDate},
        {"ComeFrom", Kind::Text, r.ComeFrom},
        {"OptionRmk", Kind::Text, r.OptionRmk},
        {"CfmDate", Kind::DateTime, r.CfmDate},
        {"CfmUserID", Kind::Text, r.CfmUserID},
        {"CancelDate", Kind::DateTime, r.CancelDate},
        {"CancelUserID", Kind::Text, r.CancelUserID},
        {"FeePlaceNet", Kind::Number, r.FeePlaceNet},
        {"PaperOut", Kind::Integer, r.PaperOut},
        {"UpdUserID", Kind::Text, r.UpdUserID},
        {"CancelRmk", Kind::Text, r.CancelRmk},
        {"BirthDate", Kind::Date, r.BirthDate},
        {"BirthDate2", Kind::Date, r.BirthDate2},
        {"EMail2", Kind::Text, r.EMail2},
        {"REFMAN", Kind::Text, r.REFMAN},
        {"APPNo", Kind::Text, r.APPNo},
        {"TimeCapsule", Kind::Text, r.TimeCapsule},
    };
}

// The columns of an update: those of an insert but the ones the booking window
// does not carry (creator, store, rooms, tasting number and persons, application
// number, time capsule), so that an update never wipes stored values the user did not see.
std::vector<qmp::rec::Value> updValues(const RsvBookRecord &r)
{
    // Matched by exact, case-sensitive text. "RoomNo" removes only RoomNo, not RoomNoDscp, and
    // "UserID" leaves UpdUserID and CfmUserID in place.
    static const char *const untouched[] = {"UserID", "StoreID", "RoomNo", "TestingNo", "TestingP", "APPNo", "TimeCapsule"};
    std::vector<qmp::rec::Value> values = addValues(r);
    // Filters the insert list in place: 80 columns minus these 7 leaves 73 for the update, still
    // in insert order. strcmp compares the text of v.column, not the pointer.
    std::erase_if(values, [](const qmp::rec::Value &v) {
        return std::any_of(std::begin(untouched), std::end(untouched), [&](const char *c) { return std::strcmp(c, v.column) == 0; });
    });
    return values;
}
}

bool ADD_RSVBOOK(RsvBookRecord &rec, DbConn &cnn)
{
    // The new record number comes back only through rec.RNo, which is assigned from Insert's
    // result inside the callback. The bool reports whether Run succeeded.
    return qmp::rec::Run(QStringLiteral("ADD_RSVBOOK"), [&] { rec.RNo = qmp::rec::Insert(cnn, QStringLiteral("RSVBOOK"), addValues(rec)); });
}

bool UPD_RSVBOOK(const RsvBookRecord &rec, DbConn &cnn, int *affected)
{
    // Reset before the work, so any path that skips the assignment inside the callback leaves the
    // caller's counter at 0.
    if (affected) *affected = 0;
    return qmp::rec::Run(QStringLiteral("UPD_RSVBOOK"), [&] {
        // Uses updValues rather than addValues, so the seven columns the window does not carry
        // keep their stored values. The row is chosen by rec.RNo.
        const int n = qmp::rec::Update(cnn, QStringLiteral("RSVBOOK"), updValues(rec), QStringLiteral("KeepDay"), rec.RNo);
        if (affected) *affected = n;
    });
}
