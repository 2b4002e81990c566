// The fuzzing programs link the document readers without the site's log, which needs the
// database layer: the readers write to it only where a spreadsheet or presentation program
// is said to start, which no target calls.
#include "core/base/Logs.h"

void WriteLog(const QString &, const QString &) {}
