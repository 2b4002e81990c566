#pragma once
// Roles a test made on the shared PostgreSQL server (names unique to the run) are dropped again.
#include "DbConn.h"
#include "TestSupport.h"
#include <QStringList>

namespace testdb {
// Drops the roles, after what they own in c's database; only on a throw-away database of this process.
inline void DropRoles(DbConn &c, const QStringList &roles)
{
    if (!IsThrowAway(c))
        return;
    for (const QString &r : roles) {
        c.tryExec(QStringLiteral("REASSIGN OWNED BY %1 TO CURRENT_USER").arg(r));
        c.tryExec(QStringLiteral("DROP OWNED BY %1").arg(r));
        c.tryExec(QStringLiteral("DROP ROLE %1").arg(r));
    }
}
}
