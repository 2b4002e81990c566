/*
 * Inserts one RSVTRITEM row, a menu item keyed by its booking's RSVCODE, through the shared record
 * writer. rec.RNo receives the new record number.
 */
#include "core/data/fdRSVTRITEM.h"
#include "core/data/DbConn.h"
#include "core/data/RecordWriter.h"

using qmp::rec::Kind;

namespace {
std::vector<qmp::rec::Value> addValues(const RsvTrItemRecord &r)
{
    // ItemNo is written as a number. The document code that reads this table orders a booking's
    // items by itemno, so this value sets the printed order.
    return {
        {"StoreID", Kind::Text, r.StoreID},
        {"RSVCODE", Kind::Text, r.RSVCODE},
        {"ItemNo", Kind::Number, r.ItemNo},
        {"ItemName", Kind::Text, r.ItemName},
        {"ItemType", Kind::Text, r.ItemType},
        {"ForeignName", Kind::Text, r.ForeignName},
        {"KPtype", Kind::Text, r.KPtype},
        {"ItemCode", Kind::Text, r.ItemCode},
        {"Remark", Kind::Text, r.Remark},
        {"DscpName", Kind::Text, r.DscpName},
    };
}
}

bool ADD_RSVTRITEM(RsvTrItemRecord &rec, DbConn &cnn)
{
    return qmp::rec::Run(QStringLiteral("ADD_RSVTRITEM"), [&] { rec.RNo = qmp::rec::Insert(cnn, QStringLiteral("RSVTRITEM"), addValues(rec)); });
}
