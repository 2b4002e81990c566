#pragma once
// Record writer of table RSVTRITEM: the record in the column order of the table's writer,
// texts as typed (trimmed when written), numbers and dates as values or as typed text.
#include "core/base/Globals.h"
#include <QString>
#include <QVariant>

class DbConn;

// One menu item of a booking.
struct RsvTrItemRecord
{
    qint64 RNo = 0;   // output of the insert, key of the update
    QString StoreID;
    QString RSVCODE;
    QVariant ItemNo;   // number
    QString ItemName;
    QString ItemType;
    QString ForeignName;
    QString KPtype;
    QString ItemCode;
    QString Remark;
    QString DscpName;
};

// Inserts rec; on success rec.RNo holds the new record number. False with the reason in gvMsg.
bool ADD_RSVTRITEM(RsvTrItemRecord &rec, DbConn &cnn);
