#include "TestSupport.h"
#include "Connection.h"
#include "DemoData.h"
#include "Messages.h"
#include "Startup.h"
#include "DbConn.h"
#include "Globals.h"
#include "Logs.h"
#include "PickRows.h"
#include "Schema.h"
#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <cstdlib>
#include <memory>
#include <vector>

int ScriptedDialogs::messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons,
                                Button defaultButton)
{
    Asked a{icon, title, text};
    a.defaultButton = DefaultButton(buttons, defaultButton);
    asked.append(a);
    if (!answers.isEmpty())
        return answers.takeFirst();
    return a.defaultButton;
}

bool ScriptedDialogs::sureShowMsg(const SureRequest &request)
{
    Asked a{Icon::Question, request.title, request.msg};
    a.kind = QStringLiteral("sure");
    a.sure = request;
    asked.append(a);
    return sureAnswers.isEmpty() ? true : sureAnswers.takeFirst();
}

void ScriptedDialogs::msgShowMsg(const QString &msg, int seconds)
{
    Asked a{Icon::None, QString(), msg};
    a.kind = QStringLiteral("msg");
    a.seconds = seconds;
    asked.append(a);
}

bool ScriptedDialogs::pickColor(quint32 &bgr)
{
    Asked a{Icon::None, QStringLiteral("色彩"), QString()};
    a.kind = QStringLiteral("color");
    asked.append(a);
    if (colorAnswers.isEmpty())
        return false;
    bgr = colorAnswers.takeFirst();
    return true;
}

static QString fileAnswer(ScriptedDialogs &d, const QString &kind, const QString &title, const QString &proposed)
{
    ScriptedDialogs::Asked a{DialogService::Icon::None, title, QString()};
    a.kind = kind;
    a.defaultText = proposed;
    d.asked.append(a);
    return d.fileAnswers.isEmpty() ? QString() : d.fileAnswers.takeFirst();
}

QString ScriptedDialogs::saveFileName(const QString &title, const QString &proposed, const QString &)
{
    return fileAnswer(*this, QStringLiteral("save"), title, proposed);
}

QString ScriptedDialogs::openFileName(const QString &title, const QString &folder, const QString &)
{
    return fileAnswer(*this, QStringLiteral("open"), title, folder);
}

bool ScriptedDialogs::pickDate(const QString &startDate, QString &datePicked)
{
    Asked a{Icon::None, QStringLiteral("選取日期"), QString()};
    a.kind = QStringLiteral("date");
    a.defaultText = startDate;
    asked.append(a);
    const QString answer = dateAnswers.isEmpty() ? QString() : dateAnswers.takeFirst();
    if (answer.isEmpty())
        return false;
    datePicked = answer;
    return true;
}

static bool keypad(ScriptedDialogs *s, const char *kind, QString &text, const QString &defaultText)
{
    ScriptedDialogs::Asked a{DialogService::Icon::None, QString(), QString()};
    a.kind = QString::fromLatin1(kind);
    a.defaultText = defaultText;
    s->asked.append(a);
    const std::optional<QString> answer = s->keypadAnswers.isEmpty() ? std::nullopt : s->keypadAnswers.takeFirst();
    if (!answer)
        return false;
    text = *answer;
    return true;
}

bool ScriptedDialogs::showInput(QString &text, const QString &defaultText) { return keypad(this, "input", text, defaultText); }
bool ScriptedDialogs::enterPWD(QString &text, const QString &defaultText) { return keypad(this, "pwd", text, defaultText); }

bool ScriptedDialogs::pickList(const PickRequest &request, PickResult &result)
{
    result = PickResult();
    // A query that fails is reported as the windows report it, and nothing is shown.
    bool loaded = false;
    const QList<QStringList> rows = qmp::Guard(QStringLiteral("FGLoad_NoRedraw\r\npvSQL:") + request.sql, Reporter::Msg, [&] {
        QList<QStringList> r = qmp::PickRows(request);
        loaded = true;
        return r;
    });
    if (!loaded || (rows.isEmpty() && request.skipsEmpty()))
        return false;
    Asked a{Icon::None, request.windowTitle(), request.formName()};
    a.kind = QStringLiteral("pick");
    a.pick = request;
    a.headings = request.headings();
    a.rows = rows;
    asked.append(a);

    const PickAnswer answer = pickAnswers.isEmpty() ? PickAnswer::cancel() : pickAnswers.takeFirst();
    int row = -1;
    if (answer.kind == PickAnswer::Kind::Row) {
        row = answer.row >= 0 && answer.row < rows.size() ? answer.row : -1;
        if (row < 0)
            pickMisses << QStringLiteral("row %1").arg(answer.row);
    } else if (answer.kind == PickAnswer::Kind::Value) {
        for (int col = 0; col < 2 && row < 0; ++col)
            for (int r = 0; r < rows.size() && row < 0; ++r)
                if (rows[r].value(col) == answer.value)
                    row = r;
        if (row < 0)
            pickMisses << answer.value;
    }
    if (row >= 0) {
        result.picked = true;
        result.row = row;
        result.code = rows[row].value(0);
        result.dscp = rows[row].value(1);
    }
    // frmCode answers true whenever it was shown; the others only for a pick.
    return request.form == PickRequest::Form::Code ? true : result.picked;
}

QList<ScriptedDialogs::Asked> ScriptedDialogs::askedOf(const QString &kind) const
{
    QList<Asked> out;
    for (const Asked &a : asked)
        if (a.kind == kind)
            out << a;
    return out;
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

QString MakeProgramFolder()
{
    const QString dir = TempDir() + QStringLiteral("/BIN");
    QDir().mkpath(dir);
    {
        DbConn m(QStringLiteral("msg_make"));
        if (!m.open(QStringLiteral("Provider=SQLite;Data Source=") + dir + QStringLiteral("/IDMSG.MDB"), true))
            return {};
        try {
            qmp::CreateSchema(m, qmp::SchemaSet::Message);
            if (m.scalar(QStringLiteral("SELECT count(*) FROM Msg")).toInt() == 0)
                qmp::FillDemoMessages(m);
        } catch (...) {
            return {};
        }
    }
    qmp::SetProgramLocation(dir, QStringLiteral("QMP460"));
    gvErrFile = dir + QStringLiteral("/QMP460.ERR");
    gvLogFile = dir + QStringLiteral("/QMP460.LOG");
    return InitMsgDB() ? dir : QString();
}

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
