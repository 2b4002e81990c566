#pragma once
// Record writer of table TRSETITEM: the record in the column order of the table's writer,
// texts as typed (trimmed when written), numbers and dates as values or as typed text.
#include "core/base/Globals.h"
#include <QString>
#include <QVariant>

class DbConn;

// One dish of a set menu.
struct TrSetItemRecord
{
    qint64 RNo = 0;   // output of the insert, key of the update
    QString PriceCode;
    QVariant ItemNo;   // number
    QString ItemType;
    QString ItemName;
    QString ForeignName;
    QString KPtype;
    QString ImgFile;
    QString ItemCode;
    QString Remark;
    QString DscpName;
};

// Inserts rec; on success rec.RNo holds the new record number. False with the reason in gvMsg.
bool ADD_TRSETITEM(TrSetItemRecord &rec, DbConn &cnn);
