#pragma once
// Shared test fixtures: a scripted dialog service and fresh databases of both kinds.
#include "core/base/DialogService.h"
#include "core/base/Launcher.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Answers message boxes and the shared modal windows from queues and records every question.
class ScriptedDialogs : public DialogService
{
public:
    // kind: "box" (message box), "sure" (frmSure), "msg" (frmMsg), "date" (frmFgDate; text = its caption), "color", "save", "open",
    // "input" / "pwd" (frmNumKey ShowInput / EnterPWD), "pick" (a pick list shown: title =
    // the window's title, text = the window's name).
    struct Asked
    {
        Icon icon;
        QString title;
        QString text;
        QString kind = QStringLiteral("box");
        SureRequest sure{};    // kind "sure": the whole request
        int seconds = 0;       // kind "msg"
        QString defaultText{}; // kind "date": the start date; "input"/"pwd": the default text
        PickRequest pick{};    // kind "pick": the whole request
        QStringList headings{}; // kind "pick": the headings shown
        QList<QStringList> rows{}; // kind "pick": the rows offered (cell texts)
        int defaultButton = 0;     // kind "box": the button Enter presses (Ok, Yes, No, ...)
    };
    // The answer to one pick list: a row (0-based among the offered rows), the first row
    // holding a value (in column 0, else in column 1), or leaving the list.
    struct PickAnswer
    {
        enum class Kind { Cancel, Row, Value };
        Kind kind = Kind::Cancel;
        int row = -1;
        QString value;
        static PickAnswer cancel() { return {}; }
        static PickAnswer atRow(int r) { PickAnswer a; a.kind = Kind::Row; a.row = r; return a; }
        static PickAnswer byValue(const QString &v) { PickAnswer a; a.kind = Kind::Value; a.value = v; return a; }
    };
    QList<Asked> asked;
    QList<int> answers;                            // message boxes; empty = the box's default button
    QList<bool> sureAnswers;                       // frmSure: true = OK; empty = OK
    QList<QString> dateAnswers;                    // frmFgDate: DATEPICKED; empty text or empty queue = 離開
    QList<std::optional<QString>> keypadAnswers;   // frmNumKey: typed text; nullopt or empty queue = 離開
    QList<PickAnswer> pickAnswers;                 // pick lists; empty queue = left without a pick
    QStringList pickMisses;                        // answers by value that no offered row held
    QList<quint32> colorAnswers;                   // colour dialog; empty queue = left
    QStringList fileAnswers;                       // file dialogs: the path; empty text or queue = left
    int beeps = 0;
    int messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons, Button defaultButton) override;
    void beep() override { ++beeps; }
    bool sureShowMsg(const SureRequest &request) override;
    void msgShowMsg(const QString &msg, int seconds = 3) override;
    bool pickDate(const QString &startDate, QString &datePicked, const QString &caption = QString()) override;
    bool showInput(QString &text, const QString &defaultText = QString()) override;
    bool enterPWD(QString &text, const QString &defaultText = QString()) override;
    // A list that would show no row is not shown (nothing recorded, no answer used), as the
    // windows do; otherwise the next answer picks.
    bool pickList(const PickRequest &request, PickResult &result) override;
    bool pickColor(quint32 &bgr) override;
    QString saveFileName(const QString &title, const QString &proposed, const QString &filter) override;
    QString openFileName(const QString &title, const QString &folder, const QString &filter) override;
    // The questions of one kind, in order.
    QList<Asked> askedOf(const QString &kind) const;
};
// Records the files that would be opened instead of starting programs.
class RecordingLauncher : public LauncherService
{
public:
    explicit RecordingLauncher(QStringList *opened) : m_opened(opened) {}
    bool open(const QString &file) override
    {
        m_opened->append(file);
        return true;
    }
private:
    QStringList *m_opened;
};

// Installs a new scripted service and returns it (owned by the dialog service holder).
ScriptedDialogs *InstallScriptedDialogs();

struct ConnInfo;
class DbConn;

namespace testdb {
// True when the PostgreSQL cases are to run: a test server is given (QMP_TEST_PG) or one is
// required (QMP_TEST_REQUIRE_PG=1). When required but not given, those cases run and fail.
// The one place that decides it; tests never read the two variables themselves.
bool PgWanted();
// The database kinds to run: "sqlite", and "pg" when PgWanted().
QStringList Kinds();
// The kind a whole-run test (one database for all its cases, as the booking window's tests)
// runs on: QMP_TEST_KIND, "sqlite" when not set. CTest runs such a test once per kind.
QString RunKind();
// Adds the column "kind" and one row per kind of Kinds().
void AddKindRows();
// The connection string of a parsed one (ParseConnStr), e.g. after changing the database or
// the user. Empty when a value cannot be written into a connection string.
QString ConnStrOf(const ConnInfo &info);
// A connection string to a new, empty database of the kind, named by the support code
// (qmp_test_<pid>_<n>; for SQLite a file of that name in TempDir()); the database lives
// until the process ends. On PostgreSQL it is made on the server of QMP_TEST_PG. Empty
// (with a warning saying why) when the kind is unavailable.
QString NewDatabase(const QString &kind);
// True when the connection is open on a database that NewDatabase made in this process
// (the database's own answer: current_database() or the main file).
bool IsThrowAway(DbConn &c);
// Fails the current test and returns false unless IsThrowAway(c). Every test step that drops
// objects or creates roles checks it first: QMP_REQUIRE_THROWAWAY(gvCnn).
bool RequireThrowAway(DbConn &c, const char *file, int line);
// Opens gvCnn on a new database of the kind with the booking schema and the kind settings.
bool OpenBookingDb(const QString &kind);
// A temporary folder for files of one test (removed with the process).
QString TempDir();
// A program folder of the test's own, <TempDir>/BIN, holding the demo message texts; the
// program location, log and error files point there and the message database is open.
// Returns the folder (empty when the message database could not be made).
QString MakeProgramFolder();
}

#define QMP_OPEN_DB(kind) do { if (!testdb::OpenBookingDb(kind)) QFAIL("test database not available"); } while (0)
// Ends the test function (failed) unless the connection is on a throw-away test database.
#define QMP_REQUIRE_THROWAWAY(cnn) do { if (!testdb::RequireThrowAway(cnn, __FILE__, __LINE__)) return; } while (0)
