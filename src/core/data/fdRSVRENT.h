#pragma once
// Record writer of table RSVRENT: the record in the column order of the table's writer,
// texts as typed (trimmed when written), numbers and dates as values or as typed text.
#include "core/base/Globals.h"
#include <QString>
#include <QVariant>

class DbConn;

// One piece of equipment rented for a booking.
struct RsvRentRecord
{
    qint64 RNo = 0;   // output of the insert, key of the update
    QString RSVCODE;
    QVariant BookDate;   // date
    QString EqptNo;
    QString EqptName;
    QString RentUnit;
    QVariant RentQty;   // number
    QVariant RentPrice;   // number
    QVariant RentAmt;   // number
    QString RentTimeB;
    QString RentTimeE;
    QString Remark;
};

// Inserts rec; on success rec.RNo holds the new record number. False with the reason in gvMsg.
bool ADD_RSVRENT(RsvRentRecord &rec, DbConn &cnn);
