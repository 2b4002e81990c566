/*
 * Builds one parameterized INSERT into xxAPLOG and runs it inside qmp::Guard. The Remark column
 * and its placeholder are added together, only for a non-empty remark. FileDate takes the
 * connection's own now expression rather than a bound value.
 */
#include "core/data/APLog.h"
#include "core/base/Globals.h"
#include "core/base/Logs.h"
#include "core/data/DbConn.h"

void WriteAPLog(DbConn &cnn, const QString &progID, const QString &actionID, const QString &logMsg, const QString &remark)
{
    qmp::Guard(QStringLiteral("WriteAPLog"), Reporter::Log, [&] {
        const bool withRemark = !remark.isEmpty();
        QString sql = QStringLiteral("INSERT INTO xxAPLOG (  UserID,  LoginWS,  ProgID,  ActionID,  LogMsg, ")
                      + (withRemark ? QStringLiteral(" Remark, ") : QString())
                      + QStringLiteral(" FileDate  ) VALUES ( ?, ?, ?, ?, ?, ")
                      + (withRemark ? QStringLiteral("?, ") : QString()) + cnn.nowExpr() + QStringLiteral(") ");
        // The order must match the column list: user, workstation, program, action, message, then
        // the remark when present.
        QVariantList params{gvUserID.trimmed(), gvWorkstation.trimmed(), progID.trimmed(), actionID.trimmed(), logMsg.trimmed()};
        if (withRemark)
            params << remark.trimmed();
        cnn.exec(sql, params);
        return true;
    });
}
