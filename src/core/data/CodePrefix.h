#pragma once
// A condition that a text column begins with a given prefix, in the form each database kind
// reads through an index on the column: LIKE on the server (with its prefix indexes, which
// compare by character code whatever the collation), GLOB on the file database (its LIKE ignores
// letter case and so passes a plain index by). The prefix always matches itself: wildcards in it
// are escaped.
#include <QString>

class DbConn;

namespace qmp {
struct PrefixCondition
{
    QString sql;     // "<column> LIKE ?" or "<column> GLOB ?"
    QString value;   // bound to its placeholder
};
PrefixCondition BeginsWith(const DbConn &c, const QString &column, const QString &prefix);
}
