/*
 * Supports the test suites in two ways. ScriptedDialogs records every dialog the code asks for and
 * answers from queues a test fills beforehand. Each dialog method appends an Asked entry and takes
 * the first queued answer, with a fixed default when the queue is empty. The testdb helpers make
 * throw-away SQLite or PostgreSQL databases for this process and remember them in made(), which
 * IsThrowAway checks before destructive steps. OpenBookingDb opens gvCnn on such a database and
 * builds the booking schema.
 */
#include "TestSupport.h"
#include "core/data/Connection.h"
#include "demo/DemoData.h"
#include "core/data/Messages.h"
#include "core/app/Startup.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Logs.h"
#include "core/data/PickRows.h"
#include "core/data/Schema.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <memory>
#include <vector>

int ScriptedDialogs::messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons,
                                Button defaultButton)
{
    Asked a{icon, title, text};
    // The recorded and returned default is the one DefaultButton derives from buttons, which need
    // not be defaultButton as passed; a scripted answer overrides it.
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
    // With no scripted answer the confirmation counts as yes.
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
    // An empty queue acts like a cancelled colour dialog and leaves bgr unchanged.
    if (colorAnswers.isEmpty())
        return false;
    bgr = colorAnswers.takeFirst();
    return true;
}

// Shared by the save and open dialogs: the proposed name or folder is recorded as defaultText, and
// an empty queue yields an empty string.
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

bool ScriptedDialogs::pickDate(const QString &startDate, QString &datePicked, const QString &caption)
{
    Asked a{Icon::None, QStringLiteral("選取日期"), caption};
    a.kind = QStringLiteral("date");
    a.defaultText = startDate;
    asked.append(a);
    const QString answer = dateAnswers.isEmpty() ? QString() : dateAnswers.takeFirst();
    // A queued empty string counts the same as no answer: false, with datePicked left untouched.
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
    // Unlike pickDate, a queued empty string here is a real answer; only std::nullopt or an empty
    // queue cancels.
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
    // Reset first, so a cancel or a miss leaves nothing from an earlier call.
    result = PickResult();
    // A query that fails is reported as the windows report it, and nothing is shown.
    bool loaded = false;
    // loaded is set only inside the lambda after PickRows returns, which tells a failed query
    // apart from an empty result, since rows is empty in both cases.
    const QList<QStringList> rows = qmp::Guard(QStringLiteral("FGLoad_NoRedraw\r\npvSQL:") + request.sql, Reporter::Msg, [&] {
        QList<QStringList> r = qmp::PickRows(gvCnn, request);
        loaded = true;
        return r;
    });
    // An empty result is dropped unshown only when the request asks for it; otherwise the empty
    // list is recorded and answered like any other.
    if (!loaded || (rows.isEmpty() && request.skipsEmpty()))
        return false;
    Asked a{Icon::None, request.windowTitle(), request.formName()};
    a.kind = QStringLiteral("pick");
    a.pick = request;
    a.headings = request.headings();
    a.rows = rows;
    asked.append(a);

    // No queued answer means cancel.
    const PickAnswer answer = pickAnswers.isEmpty() ? PickAnswer::cancel() : pickAnswers.takeFirst();
    int row = -1;
    if (answer.kind == PickAnswer::Kind::Row) {
        // An out-of-range row, for example 5 with 3 rows, is a miss and is logged in pickMisses as
        // "row 5".
        row = answer.row >= 0 && answer.row < rows.size() ? answer.row : -1;
        if (row < 0)
            pickMisses << QStringLiteral("row %1").arg(answer.row);
    } else if (answer.kind == PickAnswer::Kind::Value) {
        // Column 0 of every row is searched before column 1, so a code match wins over a
        // description match. With rows {"1","2"} and {"2","x"}, the value "2" picks row 1 through
        // its code.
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
        // value() gives an empty string when the row has fewer columns.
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
    // Ownership passes to SetDialogService; the returned pointer lets the test queue answers and
    // read asked afterwards.
    SetDialogService(std::move(s));
    return raw;
}

namespace testdb {
namespace {
QTemporaryDir &tempDir()
{
    // One folder for the process, made on first use; as a function-local static it is removed with
    // its contents when the process ends.
    static QTemporaryDir dir;
    return dir;
}

// The databases made by this process: PostgreSQL names (dropped when the application object
// goes) and SQLite files (removed with the temporary folder).
struct MadeDatabases
{
    std::vector<QString> pgNames;
    std::vector<QString> files;
};
MadeDatabases &made()
{
    static MadeDatabases m;
    return m;
}

// qmp_test_<pid>_<n>: a name no site database has, distinct between test processes.
QString nextName()
{
    // One counter for both SQLite and PostgreSQL names: pid 4242 gives qmp_test_4242_1, then
    // qmp_test_4242_2.
    static int n = 0;
    return QStringLiteral("qmp_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
}

QString adminConnStr() { return qEnvironmentVariable("QMP_TEST_PG"); }

void dropPgDatabases()
{
    // gvCnn is closed first so its own session is not on a database being dropped; WITH (FORCE)
    // ends any other sessions. If the admin connection fails, nothing is dropped.
    gvCnn.close();
    DbConn admin(QStringLiteral("pg_admin_drop"));
    if (!admin.open(adminConnStr()))
        return;
    for (const QString &n : made().pgNames)
        admin.tryExec(QStringLiteral("DROP DATABASE IF EXISTS ") + n + QStringLiteral(" WITH (FORCE)"));
}

// A value as ParseConnStr reads it back: quoted when it has outer blanks or outer quotes.
std::optional<QString> connValue(const QString &v)
{
    // A semicolon would split the connection string, so such a value makes ConnStrOf give up.
    if (v.contains(QLatin1Char(';')))
        return std::nullopt;
    // For example " x" or "'a'" gets wrapped in double quotes. A lone quote character is not taken
    // as quoted, since the test needs at least two characters.
    const bool quotedLook = v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front();
    if (v.trimmed() != v || quotedLook)
        return QLatin1Char('"') + v + QLatin1Char('"');
    return v;
}
}

bool PgWanted()
{
    // A run may want PostgreSQL without naming a server; NewDatabase then warns and fails for the
    // pg rows.
    return !qEnvironmentVariableIsEmpty("QMP_TEST_PG") || qEnvironmentVariable("QMP_TEST_REQUIRE_PG") == u"1";
}

QString RunKind()
{
    const QString kind = qEnvironmentVariable("QMP_TEST_KIND");
    return kind.isEmpty() ? QStringLiteral("sqlite") : kind;
}

QStringList Kinds()
{
    QStringList k{QStringLiteral("sqlite")};
    if (PgWanted())
        k << QStringLiteral("pg");
    return k;
}

QString ConnStrOf(const ConnInfo &info)
{
    QList<std::pair<QString, QString>> parts;
    if (info.driver == ConnInfo::Driver::SQLite) {
        // An empty provider falls back to the driver's own name.
        parts = {{QStringLiteral("Provider"), info.provider.isEmpty() ? QStringLiteral("SQLite") : info.provider},
                 {QStringLiteral("Data Source"), info.file}};
    } else if (info.driver == ConnInfo::Driver::PostgreSQL) {
        parts = {{QStringLiteral("Provider"), info.provider.isEmpty() ? QStringLiteral("PostgreSQL") : info.provider},
                 {QStringLiteral("Host"), info.host},
                 {QStringLiteral("Port"), QString::number(info.port)},
                 {QStringLiteral("Database"), info.database},
                 {QStringLiteral("User ID"), info.user},
                 {QStringLiteral("Password"), info.password}};
    } else {
        return {};
    }
    QStringList out;
    for (const auto &[key, value] : parts) {
        const std::optional<QString> v = connValue(value);
        // A value connValue refuses, like an unknown driver, yields an empty string. For example,
        // the file /tmp/a b.db gives Provider=SQLite;Data Source=/tmp/a b.db, since only outer
        // blanks need quotes.
        if (!v)
            return {};
        out << key + QLatin1Char('=') + *v;
    }
    return out.join(QLatin1Char(';'));
}

bool IsThrowAway(DbConn &c)
{
    if (!c.isOpen())
        return false;
    try {
        if (c.isPg()) {
            // The same server as the one the databases were made on, and one of those databases.
            const ConnInfo admin = ParseConnStr(adminConnStr());
            const ConnInfo here = ParseConnStr(c.connectionString());
            // Only host and port are compared, so a connection to the same server as another user
            // still passes this step.
            if (admin.driver != ConnInfo::Driver::PostgreSQL || admin.host != here.host || admin.port != here.port)
                return false;
            // The database must also be one that NewDatabase made in this process, matched by
            // name.
            const QString name = c.scalar(QStringLiteral("SELECT current_database()")).toString();
            return std::find(made().pgNames.begin(), made().pgNames.end(), name) != made().pgNames.end();
        }
        QSqlQuery q = c.query(QStringLiteral("PRAGMA database_list"));
        while (q.next()) {
            if (q.value(1).toString() != u"main")
                continue;
            // Both sides are made canonical, so links or relative paths still match; an in-memory
            // or missing file gives an empty path and is refused.
            const QString file = QFileInfo(q.value(2).toString()).canonicalFilePath();
            if (file.isEmpty())
                return false;
            for (const QString &f : made().files)
                if (QFileInfo(f).canonicalFilePath() == file)
                    return true;
            return false;
        }
    } catch (...) {
    }
    // Also reached when a query throws or no main schema is listed.
    return false;
}

bool RequireThrowAway(DbConn &c, const char *file, int line)
{
    if (IsThrowAway(c))
        return true;
    // The connection string is masked before it goes into the failure message.
    const QString why = QStringLiteral("refused: the connection is not on a throw-away test database of this process (")
                        + MaskConnStr(c.connectionString()) + QLatin1Char(')');
    // The failure is recorded at the file and line passed in, not here.
    QTest::qFail(qPrintable(why), file, line);
    return false;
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
            // Demo messages are added only to an empty Msg table, so a second call in the same
            // process does not add them twice.
            if (m.scalar(QStringLiteral("SELECT count(*) FROM Msg")).toInt() == 0)
                qmp::FillDemoMessages(m);
        } catch (...) {
            return {};
        }
    }
    qmp::SetProgramLocation(dir, QStringLiteral("QMP460"));
    gvErrFile = dir + QStringLiteral("/QMP460.ERR");
    gvLogFile = dir + QStringLiteral("/QMP460.LOG");
    // An empty result means one of the steps failed.
    return InitMsgDB() ? dir : QString();
}

void AddKindRows()
{
    QTest::addColumn<QString>("kind");
    for (const QString &k : Kinds())
        QTest::newRow(qPrintable(k)) << k;
}

QString NewDatabase(const QString &kind)
{
    if (kind == u"sqlite") {
        // An SQLite file needs no server: its name is only recorded here, and the file comes into
        // being when it is opened.
        const QString file = tempDir().path() + QLatin1Char('/') + nextName() + QStringLiteral(".db");
        made().files.push_back(file);
        return QStringLiteral("Provider=SQLite;Data Source=") + file;
    }
    const QString adminStr = adminConnStr();
    if (adminStr.isEmpty()) {
        qWarning("no PostgreSQL test server: QMP_TEST_PG is empty");
        return {};
    }
    ConnInfo info = ParseConnStr(adminStr);
    if (info.driver != ConnInfo::Driver::PostgreSQL) {
        qWarning("QMP_TEST_PG does not name a PostgreSQL server: %s", qPrintable(MaskConnStr(adminStr)));
        return {};
    }
    DbConn admin(QStringLiteral("pg_admin_create"));
    if (!admin.open(adminStr)) {
        qWarning("cannot reach the PostgreSQL test server: %s", qPrintable(admin.lastError()));
        return {};
    }
    // A name left behind by an earlier process with the same id is passed over, never reused.
    QString name;
    // At most five names are tried, each with a fresh counter value.
    for (int attempt = 0; attempt < 5 && name.isEmpty(); ++attempt) {
        const QString candidate = nextName();
        if (admin.tryExec(QStringLiteral("CREATE DATABASE ") + candidate))
            name = candidate;
    }
    if (name.isEmpty()) {
        qWarning("cannot create a PostgreSQL test database on %s", qPrintable(MaskConnStr(adminStr)));
        return {};
    }
    // The drop routine is registered only once, with the first PostgreSQL database.
    if (made().pgNames.empty())
        qAddPostRoutine(dropPgDatabases);
    made().pgNames.push_back(name);
    // The result is the admin connection string with only the database name replaced.
    info.database = name;
    return ConnStrOf(info);
}

bool OpenBookingDb(const QString &kind)
{
    // Returns false at the first failing step: no database, no connection or a schema error.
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
