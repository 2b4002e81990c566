/*
 * Inserts one customer record into the CUST table: addValues turns the fields of a CustRecord into
 * a list of named, typed values, and ADD_CUST hands that list to qmp::rec::Insert inside
 * qmp::rec::Run under the name ADD_CUST, then writes Insert's result back into the record's RNo.
 */
#include "core/data/fdCUST.h"
#include "core/data/DbConn.h"
#include "core/data/RecordWriter.h"

using qmp::rec::Kind;

namespace {
// Pairs each CUST column with the field of r that fills it and a Kind of Text, Date or Number; RNo
// is not in this list, because ADD_CUST sets it from Insert's result instead.
std::vector<qmp::rec::Value> addValues(const CustRecord &r)
{
    // The names must be spelled as CUST's columns are; a field added to CustRecord is not inserted
    // until it is also listed here with its Kind.
    return {
        {"CustNO", Kind::Text, r.CustNO},
        {"CustName", Kind::Text, r.CustName},
        {"CustSName", Kind::Text, r.CustSName},
        {"BirthDate", Kind::Date, r.BirthDate},
        {"CustSex", Kind::Text, r.CustSex},
        {"Tel", Kind::Text, r.Tel},
        {"Fax", Kind::Text, r.Fax},
        {"BNo1", Kind::Text, r.BNo1},
        {"BNo2", Kind::Text, r.BNo2},
        {"Contact", Kind::Text, r.Contact},
        {"Dept", Kind::Text, r.Dept},
        {"Title", Kind::Text, r.Title},
        {"Principal", Kind::Text, r.Principal},
        {"TotalAmt", Kind::Number, r.TotalAmt},
        {"RecvAmt", Kind::Number, r.RecvAmt},
        {"LastDate", Kind::Date, r.LastDate},
        {"FirstDate", Kind::Date, r.FirstDate},
        {"BankID", Kind::Text, r.BankID},
        {"BankName", Kind::Text, r.BankName},
        {"CreditAmt", Kind::Number, r.CreditAmt},
        {"PayDate", Kind::Date, r.PayDate},
        {"DiscRate", Kind::Number, r.DiscRate},
        {"CSales", Kind::Text, r.CSales},
        {"Payee", Kind::Text, r.Payee},
        {"Zip", Kind::Text, r.Zip},
        {"PayType", Kind::Text, r.PayType},
        {"PayTermCode", Kind::Text, r.PayTermCode},
        {"InvType", Kind::Text, r.InvType},
        {"BillAddr1", Kind::Text, r.BillAddr1},
        {"BillAddr2", Kind::Text, r.BillAddr2},
        {"PayAddr1", Kind::Text, r.PayAddr1},
        {"PayAddr2", Kind::Text, r.PayAddr2},
        {"InvAddr1", Kind::Text, r.InvAddr1},
        {"InvAddr2", Kind::Text, r.InvAddr2},
        {"EMail", Kind::Text, r.EMail},
        {"WWW", Kind::Text, r.WWW},
        {"FmComID", Kind::Text, r.FmComID},
        {"IsuDate", Kind::Date, r.IsuDate},
        {"OldCustNO", Kind::Text, r.OldCustNO},
        {"ReIsuDate", Kind::Date, r.ReIsuDate},
        {"PreAmt", Kind::Number, r.PreAmt},
        {"CustMark", Kind::Text, r.CustMark},
        {"Remark1", Kind::Text, r.Remark1},
        {"Remark2", Kind::Text, r.Remark2},
        {"Remark", Kind::Text, r.Remark},
        {"CycleFlag", Kind::Text, r.CycleFlag},
        {"SpecFlag", Kind::Text, r.SpecFlag},
        {"StoreID", Kind::Text, r.StoreID},
        {"CorpType", Kind::Text, r.CorpType},
        {"UserID", Kind::Text, r.UserID},
        {"UpdUserID", Kind::Text, r.UpdUserID},
    };
}
}

// Returns whatever Run reports for the step; rec is taken by non-const reference because its RNo
// is overwritten.
bool ADD_CUST(CustRecord &rec, DbConn &cnn)
{
    return qmp::rec::Run(QStringLiteral("ADD_CUST"), [&] { rec.RNo = qmp::rec::Insert(cnn, QStringLiteral("CUST"), addValues(rec)); });
}
