#pragma once
// Record writer of table RSVBOOK: the record in the column order of the table's writer,
// texts as typed (trimmed when written), numbers and dates as values or as typed text.
#include "core/base/Globals.h"
#include <QString>
#include <QVariant>

class DbConn;

// One booking (banquet or event).
struct RsvBookRecord
{
    qint64 RNo = 0;   // output of the insert, key of the update
    QVariant BookDate;   // date
    QString TimeCode;
    QString RsvType;
    QString RSVCODE;
    QVariant DocDate;   // date
    QString DocCode;
    QVariant RsvCount;   // number
    QString TblName;
    QVariant TblNum;   // number
    QString CustNo;
    QString CorpName;
    QString Contact;
    QString Tel;
    QString Mobil;
    QVariant Amt;   // number
    QString RsvName;
    QVariant RsvDate;   // date
    QVariant DownPay;   // number
    QString SpecialNote;
    QString TitlePrint;
    QString PriceCode;
    QString CycleFlag;
    QString SpecFlag;
    QString StoreID;
    QString Remark;
    QVariant RealAmt;   // number
    QString TimeB;
    QString TimeE;
    QString FuncType;
    QVariant RsvCountMax;   // number
    QVariant TblNumMax;   // number
    QString DiscountDscp;
    QString ServiceRate;
    QString LayoutType;
    QString RoomNo;
    QVariant RsvSeatMax;   // number
    QVariant RsvSeat;   // number
    QVariant FeeA;   // number
    QVariant FeeB;   // number
    QVariant FeeC;   // number
    QVariant FeeS;   // number
    QString PayTypeDscp;
    QVariant VegCount;   // number
    QString CorpBNo;
    QString Captain;
    QString RoomNoDscp;
    QVariant KeepDay;   // number
    QString PRJNAME;
    QString UserID;
    QString Man;
    QString WoMan;
    QString WedTel;
    QString FAX;
    QString Email;
    QString WedTel1;
    QVariant TestingDate;   // date
    QString TestingNo;
    QVariant TakeDate;   // date
    QString TestingP;
    QVariant FeeOver;   // number
    QVariant FeeClean;   // number
    QVariant FeeLow;   // number
    QVariant FeePlace;   // number
    QVariant SignDate;   // date
    QString ComeFrom;
    QString OptionRmk;
    QVariant CfmDate;   // date and time
    QString CfmUserID;
    QVariant CancelDate;   // date and time
    QString CancelUserID;
    QVariant FeePlaceNet;   // number
    QVariant PaperOut;   // whole number
    QString UpdUserID;
    QString CancelRmk;
    QVariant BirthDate;   // date
    QVariant BirthDate2;   // date
    QString EMail2;
    QString REFMAN;
    QString APPNo;
    QString TimeCapsule;
};

// Inserts rec; on success rec.RNo holds the new record number. False with the reason in gvMsg.
bool ADD_RSVBOOK(RsvBookRecord &rec, DbConn &cnn);
// Updates the row rec.RNo. UserID, StoreID, RoomNo, TestingNo, TestingP, APPNo and TimeCapsule are
// not written: the booking window neither shows nor sets them, so the stored values stay. FileDate
// stays, UpdDate = now. A record number that no longer exists (deleted by another workstation)
// changes nothing and returns false (affected = 0, the reason in gvMsg).
bool UPD_RSVBOOK(const RsvBookRecord &rec, DbConn &cnn, int *affected = nullptr);
