/*
 * Reads one booking and the lists around it through the given DbConn, passing caller values as
 * bound parameters. LoadBooking returns the first RSVBOOK row for a code. Its version overload
 * adds the row's UpdDate as text in the same SELECT and strips that helper column before
 * returning. The grid functions only build GridQuery values (SQL plus bindings) for the caller to
 * run, while the code-list readers fold xxCode rows into hashes or layout lists.
 */
#include "core/booking/BookingStore.h"
#include "core/data/CodePrefix.h"
#include "core/data/DbConn.h"
#include "core/base/Helpers.h"
#include <QSqlQuery>

namespace qmp {

std::optional<QSqlRecord> LoadBooking(DbConn &cnn, const QString &code)
{
    QSqlQuery q = cnn.query(QStringLiteral("SELECT * FROM RSVBOOK WHERE RsvCode = ?"), {code});
    if (!q.next())
        return std::nullopt;
    return q.record();
}

std::optional<QSqlRecord> LoadBooking(DbConn &cnn, const QString &code, QString &version)
{
    // COALESCE turns a null UpdDate into an empty string, so a row without UpdDate yields version
    // "" rather than a null value.
    QSqlQuery q = cnn.query(QStringLiteral("SELECT RSVBOOK.*, COALESCE(CAST(UpdDate AS text), '') AS QmpShownVersion "
                                           "FROM RSVBOOK WHERE RsvCode = ?"),
                            {code});
    if (!q.next())
        return std::nullopt;
    QSqlRecord rec = q.record();
    const int at = rec.indexOf(QStringLiteral("QmpShownVersion"));
    version = rec.value(at).toString();
    // The helper column is removed so the returned record carries the same columns as the plain
    // LoadBooking.
    rec.remove(at);
    return rec;
}

QString OtherHallsOfGroup(DbConn &cnn, const QString &code)
{
    QString other, previousHall;
    // The group is the first 11 characters of the code; BeginsWith supplies the prefix condition
    // and its bound value, and the second binding excludes the booking itself.
    const PrefixCondition group = BeginsWith(cnn, QStringLiteral("rsvcode"), code.left(11));
    QSqlQuery g = cnn.query(QStringLiteral("Select tblName,bookdate  from rsvbook  Where ") + group.sql + QStringLiteral("   And rsvcode <> ?"
                                           "   And NOT( RSVTYPE LIKE '%取消%'  ) Order By RNo "),
                            {group.value, code});
    while (g.next()) {
        const QString hall = g.value(0).toString();
        // Rows A, A, B in RNo order on 05/01, 05/02 and 05/03 give ",A", then ",05/02" because A
        // repeats, then ",B".
        other += QLatin1Char(',') + (hall == previousHall ? DateValue(g.value(1)).toString(QStringLiteral("MM/dd")) : hall);
        previousHall = hall;
    }
    // mid(1) drops the leading comma; with no rows the result is "".
    return other.mid(1);
}

GridQuery RentRowsOf(const QString &code)
{
    return {QStringLiteral("Select RNo , RsvCode ,  EqptNo ,  EqptName , RentUnit , RentQty , RentPrice ,  RentAmt , RentTimeB , RentTimeE , "
                           "Remark ,  BookDate ,FileDate , UpdDate  From RSVRENT WHERE RsvCode = ? Order by Rno "),
            {code}};
}

GridQuery DishRowsOf(const QString &code)
{
    return {QStringLiteral("SELECT ItemNo, ItemName,DscpName , ForeignName ,ItemType ,  KPType, ItemCode, '' as ImgFile, Remark , '' "
                           " FROM RSVTRITEM WHERE RsvCode = ? ORDER BY ItemNo"),
            {code}};
}

GridQuery SetMenus()
{
    return {QStringLiteral("SELECT PriceCode, SetName, SetDscp, Price, Remark FROM TRSET ORDER BY PriceCode"), {}};
}

QHash<QString, QString> CodeDescriptions(DbConn &cnn, const QString &codeType)
{
    QHash<QString, QString> map;
    QSqlQuery q = cnn.query(QStringLiteral("Select Code, Dscp From xxCode Where CodeType = ?"), {codeType});
    // QHash::insert overwrites, so for a repeated code the last row read wins.
    while (q.next())
        map.insert(q.value(0).toString(), q.value(1).toString());
    return map;
}

QHash<QString, QString> StatusRemarks(DbConn &cnn)
{
    QHash<QString, QString> map;
    QSqlQuery q = cnn.query(QStringLiteral("Select Dscp, Remark From xxCode Where CodeType = 'RsvType'"));
    while (q.next())
        map.insert(q.value(0).toString(), q.value(1).toString());
    return map;
}

std::vector<ReportLayout> ReportLayouts(DbConn &cnn)
{
    std::vector<ReportLayout> layouts;
    QSqlQuery q = cnn.query(QStringLiteral("select code , dscp , remark from xxcode where codetype = 'QMP460RPT' order by code "));
    while (q.next()) {
        ReportLayout l{q.value(0).toString(), q.value(1).toString(), {}};
        // Remark "3||x|7" gives columns 3 and 7: empty parts are skipped and parts that are not
        // integers after trimming are dropped.
        for (const QString &col : q.value(2).toString().split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int c = col.trimmed().toInt(&ok);
            if (ok)
                l.columns << c;
        }
        layouts.push_back(l);
    }
    return layouts;
}

int HallCount(DbConn &cnn)
{
    // A null or non-numeric count converts to 0.
    return cnn.scalar(QStringLiteral("SELECT count(*) FROM TblInfo")).toInt();
}

}
