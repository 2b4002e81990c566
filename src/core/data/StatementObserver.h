#pragma once
// A watcher of the statements every connection runs, with their bound values: the benchmarks
// capture the statements of a path this way to run them bare and to have the server explain them.
#include <QString>
#include <QVariantList>
#include <functional>

class DbConn;

namespace qmp {
using StatementObserver = std::function<void(const DbConn &c, const QString &sql, const QVariantList &params)>;
// Installs the watcher (an empty one removes it); one for the whole program, never in a desk.
void SetStatementObserver(StatementObserver observer);
}
