#include "core/base/Logs.h"
#include "core/base/DialogService.h"
#include "core/base/Globals.h"
#include <QFile>
#include <QFileInfo>

namespace {
// The activity log and the error file, appended to by every user of the site's group (rw-rw----).
constexpr QFileDevice::Permissions kSharedLogPermissions = qmp::PrivateFilePermissions | QFileDevice::WriteGroup;

bool appendBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    // The logs hold customers' names and phones: owner and group only. Several users of one
    // machine share a site's LOG folder through its group (setgid folder, group qmp), so a new
    // file is made writable by the group (0660, whatever the umask): the next user's lines must
    // not be lost behind the first user's file.
    const bool existed = f.exists();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append, kSharedLogPermissions))
        return false;
    if (!existed)
        f.setPermissions(kSharedLogPermissions);
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    return ok;
}
}

void WriteLog(const QString &text, const QString &file)
{
    const QString path = file.isEmpty() ? gvLogFile : file;
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                         + QStringLiteral(" => ") + text + QStringLiteral("\r\n");
    if (path.isEmpty() || !appendBytes(path, line.toUtf8()))
        ErrLog(QStringLiteral("WriteLog"), QmpError(75, QStringLiteral("無法寫入記錄檔: ") + path));
}

QString qmp::ErrorRecord(const QString &proc, const QmpError &err, const QDateTime &when)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString number = err.number >= 0 ? QStringLiteral(" ") + QString::number(err.number) : QString::number(err.number);
    return QStringLiteral("**記錄時間 - ") + when.toString(QStringLiteral("yy/MM/dd, HH:mm:ss ")) + crlf
           + QStringLiteral("處理程序: (") + proc + QStringLiteral(")") + crlf
           + QStringLiteral("執行錯誤, 代碼: ") + number + crlf
           + QStringLiteral("訊息: ") + crlf
           + QStringLiteral("     ") + err.description + crlf
           + crlf;
}

void qmp::TrimLog(const QString &file, qint64 limit)
{
    QFileInfo fi(file);
    if (fi.exists() && fi.isFile() && fi.size() > limit)
        QFile::remove(file); // a file that cannot be deleted is left as it is
}

static QString writeRecord(const QString &proc, const QmpError &err)
{
    const QString record = qmp::ErrorRecord(proc, err, QDateTime::currentDateTime());
    if (!gvErrFile.isEmpty())
        appendBytes(gvErrFile, record.toUtf8()); // failures of the reporter itself are ignored
    return record;
}

void ErrLog(const QString &proc, const QmpError &err)
{
    writeRecord(proc, err);
}

int ErrMsgBox(const QString &proc, const QmpError &err)
{
    Dialogs().beep();
    const QString record = writeRecord(proc, err);
    const QString text = record.mid(record.indexOf(QStringLiteral("\r\n")) + 2);
    Dialogs().setBusy(false);
    return Dialogs().messageBox(DialogService::Icon::Warning, AppTitle(), text.trimmed());
}

void ErrMsg(const QString &proc, const QmpError &err)
{
    ErrMsgBox(proc, err);
}

void Report(Reporter how, const QString &proc, const QmpError &err)
{
    switch (how) {
    case Reporter::Log: ErrLog(proc, err); break;
    case Reporter::Msg: ErrMsg(proc, err); break;
    case Reporter::MsgBox: ErrMsgBox(proc, err); break;
    }
}

