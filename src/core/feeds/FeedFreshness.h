#pragma once
// Whether the rows the feeds and the board show may have changed since they were last read,
// known without reading them again. On PostgreSQL the connection LISTENs for the notice every
// write to those tables sends at its commit (a trigger on each table); on SQLite it asks the
// file for its data version, which moves with every commit of another connection.
#include <QtGlobal>
#include <optional>

class DbConn;

namespace qmp {

class DataVersion
{
public:
    explicit DataVersion(DbConn &cnn) : m_cnn(cnn) {}
    // Starts watching on the connection as it is now open (again after a reconnect): on
    // PostgreSQL LISTEN, after making sure the tables send the notice. False when the
    // connection cannot do it; the caller then must not trust anything read before.
    bool start();
    // A number that differs from the one returned before whenever a change was committed since;
    // none when the connection was lost (nothing read before can be trusted).
    std::optional<quint64> current();

private:
    DbConn &m_cnn;
    bool m_started = false;
    quint64 m_notices = 0;
};

}
