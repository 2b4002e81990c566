/*
 * Inserts one TRSET row, a set menu named by PriceCode, through the shared record writer. rec.RNo
 * receives the new record number.
 */
#include "core/data/fdTRSET.h"
#include "core/data/DbConn.h"
#include "core/data/RecordWriter.h"

using qmp::rec::Kind;

namespace {
std::vector<qmp::rec::Value> addValues(const TrSetRecord &r)
{
    // Price is the only numeric column; every other value goes as text.
    return {
        {"PriceCode", Kind::Text, r.PriceCode},
        {"SetName", Kind::Text, r.SetName},
        {"SetDscp", Kind::Text, r.SetDscp},
        {"SetType", Kind::Text, r.SetType},
        {"Price", Kind::Number, r.Price},
        {"Remark", Kind::Text, r.Remark},
    };
}
}

bool ADD_TRSET(TrSetRecord &rec, DbConn &cnn)
{
    return qmp::rec::Run(QStringLiteral("ADD_TRSET"), [&] { rec.RNo = qmp::rec::Insert(cnn, QStringLiteral("TRSET"), addValues(rec)); });
}
