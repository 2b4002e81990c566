/*
 * Inserts one RSVRENT row from a RsvRentRecord through the shared record writer. Only an insert is
 * offered, and rec.RNo receives the new record number.
 */
#include "core/data/fdRSVRENT.h"
#include "core/data/DbConn.h"
#include "core/data/RecordWriter.h"

using qmp::rec::Kind;

namespace {
std::vector<qmp::rec::Value> addValues(const RsvRentRecord &r)
{
    // RentQty, RentPrice and RentAmt are each written as given. No amount is derived here from
    // quantity and price, so the caller must supply a consistent RentAmt.
    return {
        {"RSVCODE", Kind::Text, r.RSVCODE},
        {"BookDate", Kind::Date, r.BookDate},
        {"EqptNo", Kind::Text, r.EqptNo},
        {"EqptName", Kind::Text, r.EqptName},
        {"RentUnit", Kind::Text, r.RentUnit},
        {"RentQty", Kind::Number, r.RentQty},
        {"RentPrice", Kind::Number, r.RentPrice},
        {"RentAmt", Kind::Number, r.RentAmt},
        {"RentTimeB", Kind::Text, r.RentTimeB},
        {"RentTimeE", Kind::Text, r.RentTimeE},
        {"Remark", Kind::Text, r.Remark},
    };
}
}

bool ADD_RSVRENT(RsvRentRecord &rec, DbConn &cnn)
{
    return qmp::rec::Run(QStringLiteral("ADD_RSVRENT"), [&] { rec.RNo = qmp::rec::Insert(cnn, QStringLiteral("RSVRENT"), addValues(rec)); });
}
