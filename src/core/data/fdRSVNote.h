#pragma once
// Record writer of table RSVNote: the record in the column order of the table's writer,
// texts as typed (trimmed when written), numbers and dates as values or as typed text.
#include "core/base/Globals.h"
#include <QString>
#include <QVariant>

class DbConn;

// One note of a day.
struct RsvNoteRecord
{
    qint64 RNo = 0;   // output of the insert, key of the update
    QVariant BookDate;   // date
    QVariant RecDate;   // date and time
    QString NoteText;
    QString Remark;
    QString UserID;
};

// Inserts rec; on success rec.RNo holds the new record number. False with the reason in gvMsg.
bool ADD_RSVNote(RsvNoteRecord &rec, DbConn &cnn);
