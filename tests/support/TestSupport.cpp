#include "TestSupport.h"
#include "Connection.h"
#include "DbConn.h"
#include "Globals.h"
#include "Schema.h"
#include <QCoreApplication>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <cstdlib>
#include <memory>
#include <vector>

int ScriptedDialogs::messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons)
{
    asked.append({icon, title, text});
    if (!answers.isEmpty())
        return answers.takeFirst();
    return buttons == Buttons::YesNo ? Yes : Ok;
}

ScriptedDialogs *InstallScriptedDialogs()
{
    auto s = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs *raw = s.get();
    SetDialogService(std::move(s));
    return raw;
}

namespace testdb {
namespace {
QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

// PostgreSQL databases made by this process, dropped when the application object goes.
std::vector<QString> &pgDatabases()
{
    static std::vector<QString> names;
    return names;
}

void dropPgDatabases()
{
    gvCnn.close();
    DbConn admin(QStringLiteral("pg_admin_drop"));
    if (!admin.open(qEnvironmentVariable("QMP_TEST_PG")))
        return;
    for (const QString &n : pgDatabases())
        admin.tryExec(QStringLiteral("DROP DATABASE IF EXISTS ") + n + QStringLiteral(" WITH (FORCE)"));
}
}

QString TempDir() { return tempDir().path(); }

void AddKindRows()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    if (!qEnvironmentVariableIsEmpty("QMP_TEST_PG") || qEnvironmentVariable("QMP_TEST_REQUIRE_PG") == u"1")
        QTest::newRow("pg") << QStringLiteral("pg");
}

QString NewDatabase(const QString &kind)
{
    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(16);
    if (kind == u"sqlite")
        return QStringLiteral("Provider=SQLite;Data Source=") + tempDir().path() + QStringLiteral("/t_") + id + QStringLiteral(".db");
    const QString adminStr = qEnvironmentVariable("QMP_TEST_PG");
    if (adminStr.isEmpty())
        return {};
    const QString name = QStringLiteral("qmp_t_") + id;
    {
        DbConn admin(QStringLiteral("pg_admin_create"));
        if (!admin.open(adminStr) || !admin.tryExec(QStringLiteral("CREATE DATABASE ") + name))
            return {};
    }
    if (pgDatabases().empty())
        qAddPostRoutine(dropPgDatabases);
    pgDatabases().push_back(name);
    QString s = adminStr;
    s.replace(QStringLiteral("Database=postgres"), QStringLiteral("Database=") + name);
    return s;
}

bool OpenBookingDb(const QString &kind)
{
    const QString cs = NewDatabase(kind);
    if (cs.isEmpty())
        return false;
    if (!gvCnn.open(cs, true))
        return false;
    try {
        qmp::CreateSchema(gvCnn, qmp::SchemaSet::Booking);
    } catch (...) {
        return false;
    }
    SetDBType(&gvCnn);
    return true;
}
}
