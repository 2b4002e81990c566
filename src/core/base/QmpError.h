#pragma once
// The error every procedure raises for the common handler, the reporters that
// handle it and the guard that runs a body under them. Kept apart from the log
// files so that the database layer can raise and guard without knowing them.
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

enum class Reporter { Log, Msg, MsgBox };
// Reports err under proc's name the way `how` says (defined with the log files, Logs.cpp).
void Report(Reporter how, const QString &proc, const QmpError &err);

namespace qmp {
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
