#pragma once
// Record writer of table DEPTNOTE: the record in the column order of the table's writer,
// texts as typed (trimmed when written), numbers and dates as values or as typed text.
#include "core/base/Globals.h"
#include <QString>
#include <QVariant>

class DbConn;

// One department note of a booking.
struct DeptNoteRecord
{
    qint64 RNo = 0;   // output of the insert, key of the update
    QString RsvCode;
    QVariant PreDay;   // number
    QString DeptNo;
    QString DeptName;
    QString DeptRmk;
    QString Remark;
    QString UserID;
};

// Inserts rec; on success rec.RNo holds the new record number. False with the reason in gvMsg.
bool ADD_DEPTNOTE(DeptNoteRecord &rec, DbConn &cnn);
// Updates the row rec.RNo (FileDate stays, UpdDate = now); a missing row changes nothing and
// returns false (affected = 0, the reason in gvMsg).
bool UPD_DEPTNOTE(const DeptNoteRecord &rec, DbConn &cnn, int *affected = nullptr);
