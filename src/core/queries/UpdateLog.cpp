/*
 * Reads one booking's date by its code and builds the query that lists a program's activity log
 * rows for that booking, oldest first.
 */
#include "core/queries/UpdateLog.h"
#include "core/data/DbConn.h"

namespace qmp {

QDate BookingDateOf(DbConn &cnn, const QString &code)
{
    return ToDateTime(cnn.scalar(QStringLiteral("select bookdate from rsvbook  where rsvcode = ?"), {code})).date();
}

GridQuery APLogOf(const QString &progId, const QString &code)
{
    return {QStringLiteral("Select UserID , LogMsg , Remark , LoginWS , FileDate from xxAPLog  Where ProgID = ?   And ActionID = ?  Order by FileDate , RNo "),
            {progId, code}};
}

}
