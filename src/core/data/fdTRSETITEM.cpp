/*
 * Inserts one TRSETITEM row, a dish of the set menu named by PriceCode, through the shared record
 * writer. rec.RNo receives the new record number.
 */
#include "core/data/fdTRSETITEM.h"
#include "core/data/DbConn.h"
#include "core/data/RecordWriter.h"

using qmp::rec::Kind;

namespace {
std::vector<qmp::rec::Value> addValues(const TrSetItemRecord &r)
{
    // ForeignName is kept here. The table-card printer looks it up by itemname when foreign names
    // are to be printed.
    return {
        {"PriceCode", Kind::Text, r.PriceCode},
        {"ItemNo", Kind::Number, r.ItemNo},
        {"ItemType", Kind::Text, r.ItemType},
        {"ItemName", Kind::Text, r.ItemName},
        {"ForeignName", Kind::Text, r.ForeignName},
        {"KPtype", Kind::Text, r.KPtype},
        {"ImgFile", Kind::Text, r.ImgFile},
        {"ItemCode", Kind::Text, r.ItemCode},
        {"Remark", Kind::Text, r.Remark},
        {"DscpName", Kind::Text, r.DscpName},
    };
}
}

bool ADD_TRSETITEM(TrSetItemRecord &rec, DbConn &cnn)
{
    return qmp::rec::Run(QStringLiteral("ADD_TRSETITEM"), [&] { rec.RNo = qmp::rec::Insert(cnn, QStringLiteral("TRSETITEM"), addValues(rec)); });
}
