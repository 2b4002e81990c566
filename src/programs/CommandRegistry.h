#pragma once
// Sub-commands of the command-line programs (qmpadmin, qmpbench). Each
// sub-command lives in its own source file and registers itself:
//   static const qmp::RegisterCommand reg("lunar", "DATE... | --month YYYY/MM", runLunar);
#include <QStringList>
#include <cstdio>
#include <functional>
#include <map>

namespace qmp {
// Arguments after the sub-command name; returns the process exit code.
using CommandFn = std::function<int(const QStringList &args)>;
struct CommandInfo { QString usage; CommandFn fn; };

inline std::map<QString, CommandInfo> &Commands()
{
    static std::map<QString, CommandInfo> commands;
    return commands;
}

struct RegisterCommand
{
    RegisterCommand(const char *name, const char *usage, CommandFn fn)
    {
        Commands()[QString::fromUtf8(name)] = {QString::fromUtf8(usage), std::move(fn)};
    }
};

// Value of "--name VALUE" in args (empty when absent).
inline QString OptionValue(const QStringList &args, const QString &name, const QString &def = QString())
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : def;
}

// Runs the sub-command named by args[0]; prints usage for an unknown one.
inline int RunCommand(const QString &program, const QStringList &args)
{
    const auto it = args.isEmpty() ? Commands().end() : Commands().find(args[0]);
    if (it == Commands().end()) {
        QString usage = QStringLiteral("usage:\n");
        for (const auto &[name, info] : Commands())
            usage += QStringLiteral("  ") + program + QLatin1Char(' ') + name + QLatin1Char(' ') + info.usage + QLatin1Char('\n');
        fputs(qUtf8Printable(usage), stderr);
        return 64;
    }
    return it->second.fn(args.mid(1));
}
}
