/*
 * Inserts one RSVNote row built from a RsvNoteRecord through the shared record writer. No update
 * is offered, so RNo serves only as the output of the insert.
 */
#include "core/data/fdRSVNote.h"
#include "core/data/DbConn.h"
#include "core/data/RecordWriter.h"

using qmp::rec::Kind;

namespace {
std::vector<qmp::rec::Value> addValues(const RsvNoteRecord &r)
{
    return {
        {"BookDate", Kind::Date, r.BookDate},
        {"RecDate", Kind::DateTime, r.RecDate},
        {"NoteText", Kind::Text, r.NoteText},
        {"Remark", Kind::Text, r.Remark},
        {"UserID", Kind::Text, r.UserID},
    };
}
}

bool ADD_RSVNote(RsvNoteRecord &rec, DbConn &cnn)
{
    return qmp::rec::Run(QStringLiteral("ADD_RSVNote"), [&] { rec.RNo = qmp::rec::Insert(cnn, QStringLiteral("RSVNote"), addValues(rec)); });
}
