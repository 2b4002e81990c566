#pragma once
// Record writer of table CUST: the record in the column order of the table's writer,
// texts as typed (trimmed when written), numbers and dates as values or as typed text.
#include "core/base/Globals.h"
#include <QString>
#include <QVariant>

class DbConn;

// One customer.
struct CustRecord
{
    qint64 RNo = 0;   // output of the insert, key of the update
    QString CustNO;
    QString CustName;
    QString CustSName;
    QVariant BirthDate;   // date
    QString CustSex;
    QString Tel;
    QString Fax;
    QString BNo1;
    QString BNo2;
    QString Contact;
    QString Dept;
    QString Title;
    QString Principal;
    QVariant TotalAmt;   // number
    QVariant RecvAmt;   // number
    QVariant LastDate;   // date
    QVariant FirstDate;   // date
    QString BankID;
    QString BankName;
    QVariant CreditAmt;   // number
    QVariant PayDate;   // date
    QVariant DiscRate;   // number
    QString CSales;
    QString Payee;
    QString Zip;
    QString PayType;
    QString PayTermCode;
    QString InvType;
    QString BillAddr1;
    QString BillAddr2;
    QString PayAddr1;
    QString PayAddr2;
    QString InvAddr1;
    QString InvAddr2;
    QString EMail;
    QString WWW;
    QString FmComID;
    QVariant IsuDate;   // date
    QString OldCustNO;
    QVariant ReIsuDate;   // date
    QVariant PreAmt;   // number
    QString CustMark;
    QString Remark1;
    QString Remark2;
    QString Remark;
    QString CycleFlag;
    QString SpecFlag;
    QString StoreID;
    QString CorpType;
    QString UserID;
    QString UpdUserID;
};

// Inserts rec; on success rec.RNo holds the new record number. False with the reason in gvMsg.
bool ADD_CUST(CustRecord &rec, DbConn &cnn);
