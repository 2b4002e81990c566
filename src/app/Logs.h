#pragma once
// The activity log, the error file with the common error reporters, and the
// activity table xxAPLOG.
#include <QDateTime>
#include <QString>
#include <exception>
#include <type_traits>
#include <utility>

// An unexpected error: what the common handler reports (number and description).
struct QmpError : std::exception
{
    int number = -1;
    QString description;
    QmpError(int n, QString d) : number(n), description(std::move(d)) {}
    const char *what() const noexcept override { return "QmpError"; }
};

// Appends "YYYY-MM-DD HH:MM:SS => text" CR LF to file (default gvLogFile).
void WriteLog(const QString &text, const QString &file = QString());

enum class Reporter { Log, Msg, MsgBox };
// The reporters: error record always; ErrMsg and ErrMsgBox also beep and show the warning box.
void ErrLog(const QString &proc, const QmpError &err);
void ErrMsg(const QString &proc, const QmpError &err);
int ErrMsgBox(const QString &proc, const QmpError &err);
void Report(Reporter how, const QString &proc, const QmpError &err);

// Inserts one xxAPLOG row on gvCnn (remark column only when a remark is given); failures go to the error file.
void WriteAPLog(const QString &progID, const QString &actionID, const QString &logMsg, const QString &remark = QString());

namespace qmp {
// The error record exactly as written to the error file (CR LF line ends, empty last line).
QString ErrorRecord(const QString &proc, const QmpError &err, const QDateTime &when);
// Deletes file when larger than limit bytes; a file of exactly limit bytes stays.
void TrimLog(const QString &file, qint64 limit = 102400);

template <class R> struct GuardFallback { using type = R; };
template <> struct GuardFallback<void> { struct type {}; };

// Runs body under the common error handler: an error raised inside is reported
// with proc's name and the fallback value is returned (nothing for a void body).
template <class F, class R = std::invoke_result_t<F>>
R Guard(const QString &proc, Reporter how, F &&body, typename GuardFallback<R>::type fallback = {})
{
    try {
        return body();
    } catch (const QmpError &e) {
        Report(how, proc, e);
    } catch (const std::exception &e) {
        Report(how, proc, QmpError(-1, QString::fromLocal8Bit(e.what())));
    }
    if constexpr (!std::is_void_v<R>)
        return fallback;
}
}
