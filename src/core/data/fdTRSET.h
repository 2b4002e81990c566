#pragma once
// Record writer of table TRSET: the record in the column order of the table's writer,
// texts as typed (trimmed when written), numbers and dates as values or as typed text.
#include "core/base/Globals.h"
#include <QString>
#include <QVariant>

class DbConn;

// One set menu (price code).
struct TrSetRecord
{
    qint64 RNo = 0;   // output of the insert, key of the update
    QString PriceCode;
    QString SetName;
    QString SetDscp;
    QString SetType;
    QVariant Price;   // number
    QString Remark;
};

// Inserts rec; on success rec.RNo holds the new record number. False with the reason in gvMsg.
bool ADD_TRSET(TrSetRecord &rec, DbConn &cnn);
