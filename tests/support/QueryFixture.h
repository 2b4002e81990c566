/*
 * Writes test rows straight into the booking database through gvCnn: halls into TblInfo, codes
 * into xxCode, bookings into RSVBOOK and department notes into DEPTNOTE. Each helper runs one
 * parameterized INSERT with some columns fixed and returns nothing, so the schema must already be
 * in place.
 */
#pragma once
// Small fixtures of the query tests: halls, time slots, statuses and bookings written
// straight into a fresh booking database (gvCnn).
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include <QDate>
#include <QString>

namespace fixture {

// parent is stored in Remark; AreaNo is always 'A'.
inline void hall(const QString &name, const QString &parent = QString(), int no = 0, const QString &type = QStringLiteral("R"))
{
    gvCnn.exec(QStringLiteral("INSERT INTO TblInfo (TblName, TblType, AreaNo, TblNo, Remark) VALUES (?, ?, 'A', ?, ?)"),
               {name, type, no, parent});
}

inline void code(const QString &type, const QString &code, const QString &dscp, const QString &remark = QString())
{
    gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp, Remark) VALUES (?, ?, ?, ?)"), {type, code, dscp, remark});
}

// Slots 08:00 .. 22:00 every two hours and the statuses of the demo with their colour letters.
inline void slotsAndStatuses()
{
    // Each slot's code and description are the same text.
    for (const char *t : {"08:00", "10:00", "12:00", "14:00", "16:00", "18:00", "20:00", "22:00"})
        code(QStringLiteral("BookTime"), QString::fromLatin1(t), QString::fromLatin1(t));
    const std::pair<const char *, const char *> st[] = {{"已訂", "G"}, {"確認", "R"}, {"保留", "Y"}, {"候補", "C"}, {"延期", "M"}, {"取消", "W"}};
    // Status codes are numbered 1 to 6 in list order, with the colour letter in Remark; Booking's
    // default status holds the description text, not the number.
    int i = 0;
    for (const auto &[d, r] : st)
        code(QStringLiteral("RsvType"), QString::number(++i), QString::fromUtf8(d), QString::fromLatin1(r));
}

// With the defaults a booking has the first status, runs from 12:00 to 14:00, and leaves code,
// hall, title and date empty unless the test sets them.
struct Booking
{
    QString code, hall, title, status = QStringLiteral("已訂"), timeB = QStringLiteral("12:00"), timeE = QStringLiteral("14:00");
    QDate date;
    QString funcType = QStringLiteral("婚宴");
    QString rsvName = QStringLiteral("sales1");
    QDate takeDate;
    QVariant keepDay;
};

inline void booking(const Booking &b)
{
    // An invalid takeDate is bound as a typed null date, so the column gets NULL; keepDay is bound
    // as given. TimeCode, Tel and Mobil are always the same fixed values.
    gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, TitlePrint, RsvType, TimeB, TimeE, FuncType, RsvName, "
                              "TakeDate, KeepDay, TimeCode, Tel, Mobil) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '1', '02-1234', '0911')"),
               {b.code, b.date, b.hall, b.title, b.status, b.timeB, b.timeE, b.funcType, b.rsvName,
                b.takeDate.isValid() ? QVariant(b.takeDate) : QVariant(QMetaType(QMetaType::QDate)), b.keepDay});
}

inline void deptNote(const QString &code, int preDay, const QString &text)
{
    // DeptNo and DeptName are always 'X', Remark empty and UserID 'u'.
    gvCnn.exec(QStringLiteral("INSERT INTO DEPTNOTE (RsvCode, PreDay, DeptNo, DeptName, DeptRmk, Remark, UserID) VALUES (?, ?, 'X', 'X', ?, '', 'u')"),
               {code, preDay, text});
}

}
