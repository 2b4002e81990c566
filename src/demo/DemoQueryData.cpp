/*
 * Seeds the data the query windows show. FillDemoQueryData first calls FillDemoHolds, then in a
 * second transaction writes day notes and a month of confirmed weddings, each with five department
 * steps. Every booking goes through addBooking into the 15:00-17:00 slot, TimeCode '1'. Its code
 * comes from nextCode's per-month counter in xxNO, and its hall comes from freeHall. freeHall
 * counts existing RSVBOOK rows, including those inserted earlier in the same transaction, so later
 * bookings avoid halls already taken that day.
 */
#include "demo/DemoQueryData.h"
#include "core/data/DbConn.h"
#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>

namespace qmp {

namespace {
// The single fixed name used when TblInfo has no rows keeps the list non-empty, so the modulo in
// freeHall never divides by zero.
QStringList hallNames(DbConn &c)
{
    QStringList halls;
    QSqlQuery q = c.query(QStringLiteral("Select TblName From TblInfo Order by TblNo"));
    while (q.next())
        halls << q.value(0).toString();
    if (halls.isEmpty())
        halls << QStringLiteral("國際廳");
    return halls;
}

// The next booking code of the month from its counter "TR" (the counter moves on).
QString nextCode(DbConn &c, const QString &month)
{
    // A missing counter row means code 1, and a row holding 2 is created. For example, NoNext 7
    // with month "202405" gives "202405-0007" and stores 8.
    const QVariant next = c.scalar(QStringLiteral("SELECT NoNext FROM xxNO WHERE NoCode = 'TR' AND NoBy = ?"), {month});
    const int no = next.isValid() ? next.toInt() : 1;
    if (next.isValid())
        c.exec(QStringLiteral("UPDATE xxNO SET NoNext = ? WHERE NoCode = 'TR' AND NoBy = ?"), {no + 1, month});
    else
        c.exec(QStringLiteral("INSERT INTO xxNO (NoCode, NoBy, NoNext) VALUES ('TR', ?, ?)"), {month, no + 1});
    // The number is zero-padded to four digits; numbers above 9999 simply grow longer.
    return month + QStringLiteral("-%1").arg(no, 4, 10, QLatin1Char('0'));
}

// A hall free in the afternoon meal period of the day, trying from the index on; empty when none.
QString freeHall(DbConn &c, const QStringList &halls, const QDate &date, int from)
{
    // The search starts at index from and wraps around. With three halls and from 4, it tries
    // halls 1, 2, then 0.
    for (int k = 0; k < halls.size(); ++k) {
        const QString &h = halls[(from + k) % halls.size()];
        if (c.scalar(QStringLiteral("SELECT count(*) FROM RSVBOOK WHERE BookDate = ? AND TblName = ? AND TimeCode = '1'"), {date, h}).toInt() == 0)
            return h;
    }
    return QString();
}

// Amount, service rate, phones and contact are fixed. The user fills both RsvName and UserID, and
// the title doubles as CorpName. RsvCount is 12 + (keepDay % 5) * 3, so keepDay 6 gives 15 guests.
void addBooking(DbConn &c, const QString &code, const QDate &date, const QString &hall, const QString &title, const QString &status,
                const QString &user, const QVariant &takeDate, int keepDay, const QString &func)
{
    c.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, TitlePrint, RsvType, TimeB, TimeE, TimeCode, FuncType, "
                          "RsvName, UserID, TakeDate, KeepDay, RsvCount, Amt, ServiceRate, Contact, Tel, Mobil, DownPay, CorpName, FileDate) "
                          "VALUES (?, ?, ?, ?, ?, '15:00', '17:00', '1', ?, ?, ?, ?, ?, ?, 12800, '10%', ?, '02-2581-6600', '0935-218-406', 0, ?, ?)"),
           {code, date, hall, title, status, func, user, user, takeDate, keepDay, 12 + (keepDay % 5) * 3, QStringLiteral("陳先生"),
            title, QDateTime::currentDateTime()});
}
}

// Holds are placed from 20 days after today onward, and sales users cycle sales1, sales2, sales3
// unless a user is given.
void FillDemoHolds(DbConn &c, const QDate &today, int n, const QString &user)
{
    const QStringList halls = hallNames(c);
    const QString month = today.toString(QStringLiteral("yyyyMM"));
    DbTransaction tx(c);
    QDate date = today.addDays(20);
    for (int i = 0; i < n; ++i) {
        const int keep = i % 7;   // ends today .. six days ahead
        const QString sales = user.isEmpty() ? QStringLiteral("sales%1").arg(1 + i % 3) : user;
        // Each hold in a hall free that afternoon of the coming weeks.
        QString hall = freeHall(c, halls, date, i);
        // The date only moves forward, so holds fill the earliest day that still has a free hall
        // before spilling onto later days.
        while (hall.isEmpty()) {
            date = date.addDays(1);
            hall = freeHall(c, halls, date, i);
        }
        addBooking(c, nextCode(c, month), date, hall, QStringLiteral("保留洽談%1").arg(i + 1), QStringLiteral("保留"), sales, today,
                   keep, QStringLiteral("婚宴"));
    }
    tx.commit();
}

void FillDemoQueryData(DbConn &c, const QDate &today)
{
    // The holds commit in their own transaction before this one opens.
    FillDemoHolds(c, today, 12);
    const QDateTime stamp = QDateTime::currentDateTime();
    DbTransaction tx(c);
    // Notes of several days, by several users.
    const char *texts[] = {"宴會廳冷氣保養，下午兩點前完成", "VIP 貴賓蒞臨，請安排專人接待", "花藝廠商\"春天\"下午進場佈置",
                           "O'Neil 先生指定靠窗座位", "停車場 B2 封閉，請引導至 B3"};
    // Day d gets d % 3 + 1 notes, so days 0 to 5 get 1, 2, 3, 1, 2, 3, twelve in all. Note k is
    // recorded k days before today by sales(1+k), using text (d + k) % 5.
    for (int d = 0; d < 6; ++d)
        for (int k = 0; k <= d % 3; ++k)
            c.exec(QStringLiteral("INSERT INTO RSVNote (BookDate, RecDate, NoteText, Remark, UserID, FileDate) VALUES (?, ?, ?, '', ?, ?)"),
                   {today.addDays(d), today.addDays(-k), QString::fromUtf8(texts[(d + k) % 5]), QStringLiteral("sales%1").arg(1 + k), stamp});
    // The month after this one: a wedding every weekday afternoon, each with the wedding
    // template's five steps, so every row of that month's schedule is coloured through.
    const QStringList halls = hallNames(c);
    // The month loop starts on the second day of next month and skips Mondays. Codes still use
    // today's month as prefix, because the counter is keyed by it.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(1);
    const QString month = today.toString(QStringLiteral("yyyyMM"));
    struct Step { int day; const char *title; };
    const Step steps[] = {{60, "確認菜單與桌數"}, {30, "試菜安排"}, {14, "場地佈置確認"}, {7, "音響燈光彩排"}, {1, "新娘房準備"}};
    const char *families[] = {"林", "陳", "黃", "張", "李", "王", "吳", "劉", "蔡", "楊"};
    int n = 0;
    for (QDate d = first.addDays(1); d.month() == first.month(); d = d.addDays(1)) {
        if (d.dayOfWeek() == 1)
            continue;
        const QString hall = freeHall(c, halls, d, n);
        if (hall.isEmpty())
            continue;
        const QString rsv = nextCode(c, month);
        const QString title = QString::fromUtf8(families[n % 10]) + QString::fromUtf8(families[(n + 3) % 10]) + QStringLiteral("府喜宴");
        // TakeDate is written as a null date, and keep days as 0.
        addBooking(c, rsv, d, hall, title, QStringLiteral("確認"), QStringLiteral("sales%1").arg(1 + n % 3),
                   QVariant(QMetaType(QMetaType::QDate)), 0, QStringLiteral("婚宴"));
        for (const Step &s : steps)
            c.exec(QStringLiteral("INSERT INTO DEPTNOTE (RsvCode, PreDay, DeptNo, DeptName, DeptRmk, Remark, UserID, FileDate) "
                                  "VALUES (?, ?, '餐飲部', '餐飲部', ?, '', 'sales1', ?)"),
                   {rsv, s.day, QString::fromUtf8(s.title), stamp});
        // n counts only weddings actually placed, so a skipped day does not shift the user or
        // family rotation.
        ++n;
    }
    tx.commit();
}

}
