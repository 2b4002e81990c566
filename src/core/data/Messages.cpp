/*
 * Opens the message database and looks up message texts by id, replacing up to three placeholders.
 * InitMsgDB closes and reopens one process-wide connection, named by the IDMSG entry of the INI
 * file either as a connection string or as a file name in the program directory. LocalMsg and
 * IDMSG then read through that same connection, so they rely on InitMsgDB having opened it.
 * FillDemoMessages loads the bundled texts into a given connection in one transaction.
 */
#include "core/data/Messages.h"
#include "core/data/DbConn.h"
#include "core/base/DialogService.h"
#include "core/base/Globals.h"
#include "core/base/IniFile.h"
#include "core/base/Logs.h"
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

// The message texts are a resource of the static core library, which must be registered by hand.
static void initMessageResource() { Q_INIT_RESOURCE(demo); }

// A function-local static, created on first use, so every function below shares this one
// connection.
static DbConn &msgCnn()
{
    static DbConn *cnn = new DbConn(QStringLiteral("msgdb")); // lives to the end, like gvCnn
    return *cnn;
}

bool InitMsgDB()
{
    return qmp::Guard(QStringLiteral("InitMsgDB"), Reporter::Msg, [&] {
        // Closing first makes a repeated call reopen from the current INI setting instead of
        // keeping the earlier connection.
        msgCnn().close();
        // With no INI file, or no IDMSG entry in it, the default file name IDMSG.MDB is used.
        QString name = gvIniFile.isEmpty() ? QString() : qmp::ReadProfileString(gvIniFile, QStringLiteral("PARAM"), QStringLiteral("IDMSG"));
        if (name.isEmpty())
            name = QStringLiteral("IDMSG.MDB");
        // A site whose shared data lives on a server names the message database by a connection string.
        if (name.contains(QLatin1String("Provider="), Qt::CaseInsensitive)) {
            if (!msgCnn().open(name)) {
                // MaskConnStr keeps the password out of the message box.
                gvMsg = QStringLiteral("Error Open MSGDB") + QStringLiteral(":") + MaskConnStr(name);
                Dialogs().messageBox(DialogService::Icon::Information, AppTitle(), gvMsg);
                return false;
            }
            return true;
        }
        // A plain name is taken relative to the program directory, so IDMSG.MDB becomes
        // <gvProgDir>/IDMSG.MDB, opened through the Jet provider form that DbConn serves as a file
        // database.
        const QString path = gvProgDir + QLatin1Char('/') + name;
        const QFileInfo fi(path);
        // A missing file or a directory is shown by its path and gives false rather than raising.
        if (!fi.exists() || fi.isDir()) {
            gvMsg = QStringLiteral("Error Open MSGDB") + QStringLiteral(":") + path;
            Dialogs().messageBox(DialogService::Icon::Information, AppTitle(), gvMsg);
            return false;
        }
        // A file that exists but cannot be opened raises instead, carrying DbConn's error text.
        if (!msgCnn().open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;data source=") + path + QStringLiteral(";")))
            throw QmpError(-2147467259, msgCnn().lastError());
        return true;
    });
}

void qmp::CloseMsgDB() { msgCnn().close(); }

void qmp::FillDemoMessages(DbConn &c)
{
    initMessageResource();
    QFile f(QStringLiteral(":/demo/messages.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        throw QmpError(53, QStringLiteral("demo message texts missing"));
    DbTransaction tx(c);
    // Each non-empty line is split at its first tab: the id is the part before it, the text is the
    // rest with outer blanks trimmed. A line with no tab, or one that starts with a tab, is
    // skipped. Example: "E001\tSaved %%1\r" inserts E001 with "Saved %%1".
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            c.exec(QStringLiteral("INSERT INTO Msg (MsgID, MsgText) VALUES (?, ?)"), {line.left(tab), line.mid(tab + 1).trimmed()});
    }
    // If any insert raises, commit is never reached and DbTransaction rolls back every row.
    tx.commit();
}

QString qmp::SubstituteMsg(QString text, const OptStr &p1, const OptStr &p2, const OptStr &p3)
{
    // Placeholders are filled in order and stop at the first absent parameter. With p1 absent
    // nothing is replaced even if p2 is given; with p2 absent, %%3 stays as written. Each
    // placeholder is replaced at every occurrence.
    if (!p1)
        return text;
    text.replace(QStringLiteral("%%1"), *p1);
    if (!p2)
        return text;
    text.replace(QStringLiteral("%%2"), *p2);
    if (p3)
        text.replace(QStringLiteral("%%3"), *p3);
    return text;
}

// Shared by LocalMsg and IDMSG, which differ only in the name under which a failure is logged.
static QString lookup(const QString &proc, const QString &msgID, const OptStr &p1, const OptStr &p2, const OptStr &p3)
{
    return qmp::Guard(proc, Reporter::Log, [&] {
        // The id is cut to 30 characters for the match, but an unknown id is returned as passed,
        // uncut.
        QSqlQuery q = msgCnn().query(QStringLiteral("Select * From Msg Where MsgID = ?"), {msgID.left(30)});
        if (!q.next())
            return msgID;
        return qmp::SubstituteMsg(q.value(QStringLiteral("MsgText")).toString(), p1, p2, p3);
    });
}

QString LocalMsg(const QString &msgID, const OptStr &p1, const OptStr &p2, const OptStr &p3)
{
    return lookup(QStringLiteral("LocalMsg"), msgID, p1, p2, p3);
}

QString IDMSG(const QString &msgID, const OptStr &p1, const OptStr &p2, const OptStr &p3)
{
    return lookup(QStringLiteral("IDMSG"), msgID, p1, p2, p3);
}
