#include "core/data/CodePrefix.h"
#include "core/data/DbConn.h"

namespace qmp {

PrefixCondition BeginsWith(const DbConn &c, const QString &column, const QString &prefix)
{
    QString pattern;
    pattern.reserve(prefix.size() + 4);
    if (c.isPg()) {
        // The server's LIKE escapes with a backslash unless told otherwise.
        for (QChar ch : prefix) {
            if (ch == u'\\' || ch == u'%' || ch == u'_')
                pattern += u'\\';
            pattern += ch;
        }
        return {column + QStringLiteral(" LIKE ?"), pattern + u'%'};
    }
    // GLOB takes a special character literally inside brackets.
    for (QChar ch : prefix) {
        if (ch == u'*' || ch == u'?' || ch == u'[')
            pattern += u'[' + QString(ch) + u']';
        else
            pattern += ch;
    }
    return {column + QStringLiteral(" GLOB ?"), pattern + u'*'};
}

}
