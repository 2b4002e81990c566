#pragma once
// The activity log and the error file with the common error reporters (the activity table
// xxAPLOG is written by core/data/APLog.h).
#include "core/base/QmpError.h"
#include <QDateTime>
#include <QFileDevice>
#include <QString>

// Appends "YYYY-MM-DD HH:MM:SS => text" CR LF to file (default gvLogFile).
void WriteLog(const QString &text, const QString &file = QString());

// The reporters: error record always; ErrMsg and ErrMsgBox also beep and show the warning box.
void ErrLog(const QString &proc, const QmpError &err);
void ErrMsg(const QString &proc, const QmpError &err);
int ErrMsgBox(const QString &proc, const QmpError &err);

namespace qmp {
// The error record exactly as written to the error file (CR LF line ends, empty last line).
QString ErrorRecord(const QString &proc, const QmpError &err, const QDateTime &when);
// Deletes file when larger than limit bytes; a file of exactly limit bytes stays.
void TrimLog(const QString &file, qint64 limit = 102400);
// Files that hold customers' data (logs, error file, backups) are created rw-r----- (0640).
inline constexpr QFileDevice::Permissions PrivateFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup;
}
