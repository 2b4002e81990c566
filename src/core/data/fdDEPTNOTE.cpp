/*
 * Builds the DEPTNOTE column list from a DeptNoteRecord and passes it to the shared record writer,
 * either as an insert that returns the new record number or as an update of the row rec.RNo.
 */
#include "core/data/fdDEPTNOTE.h"
#include "core/data/DbConn.h"
#include "core/data/RecordWriter.h"

using qmp::rec::Kind;

namespace {
// One entry per column: its name, how the writer converts it, and the record's value. Insert and
// update both use this same list.
std::vector<qmp::rec::Value> addValues(const DeptNoteRecord &r)
{
    return {
        {"RsvCode", Kind::Text, r.RsvCode},
        {"PreDay", Kind::Number, r.PreDay},
        {"DeptNo", Kind::Text, r.DeptNo},
        {"DeptName", Kind::Text, r.DeptName},
        {"DeptRmk", Kind::Text, r.DeptRmk},
        {"Remark", Kind::Text, r.Remark},
        {"UserID", Kind::Text, r.UserID},
    };
}
}

bool ADD_DEPTNOTE(DeptNoteRecord &rec, DbConn &cnn)
{
    return qmp::rec::Run(QStringLiteral("ADD_DEPTNOTE"), [&] { rec.RNo = qmp::rec::Insert(cnn, QStringLiteral("DEPTNOTE"), addValues(rec)); });
}

bool UPD_DEPTNOTE(const DeptNoteRecord &rec, DbConn &cnn, int *affected)
{
    // Cleared first, so a caller that passes a counter reads 0 whenever the callback never reaches
    // the assignment below.
    if (affected) *affected = 0;
    return qmp::rec::Run(QStringLiteral("UPD_DEPTNOTE"), [&] {
        const int n = qmp::rec::Update(cnn, QStringLiteral("DEPTNOTE"), addValues(rec), QStringLiteral("Remark"), rec.RNo);
        if (affected) *affected = n;
    });
}
