#pragma once
// Roles a test made on the shared PostgreSQL server (names unique to the run) are dropped again.
#include "core/data/DbConn.h"
#include "TestSupport.h"
#include <QStringList>
#include <QTest>

namespace testdb {
// Drops the roles, after what they own in the database of connStr (a superuser's connection);
// fails the test instead unless that is a throw-away database of this process.
inline void DropRoles(const QString &connStr, const QStringList &roles)
{
    if (connStr.isEmpty())
        return;
    DbConn c(QStringLiteral("drop_roles"));
    QVERIFY(c.open(connStr));
    QMP_REQUIRE_THROWAWAY(c);
    for (const QString &r : roles) {
        c.tryExec(QStringLiteral("REASSIGN OWNED BY %1 TO CURRENT_USER").arg(r));
        c.tryExec(QStringLiteral("DROP OWNED BY %1").arg(r));
        c.tryExec(QStringLiteral("DROP ROLE %1").arg(r));
    }
}
}
