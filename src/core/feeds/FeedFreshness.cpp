#include "core/feeds/FeedFreshness.h"
#include "core/data/DbConn.h"
#include "core/base/QmpError.h"
#include "core/data/Schema.h"
#include <QSqlDriver>
#include <libpq-fe.h>

namespace {

PGconn *pgHandle(DbConn &cnn)
{
    const QVariant v = cnn.db().driver()->handle();
    // The driver names the type by libpq's struct ("pg_conn*"; "PGconn*" in some versions).
    if (!v.isValid() || (qstrcmp(v.typeName(), "pg_conn*") != 0 && qstrcmp(v.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(v.constData());
}

}  // namespace

bool qmp::DataVersion::start()
{
    m_started = false;
    if (!m_cnn.isOpen())
        return false;
    if (m_cnn.isPg()) {
        BookingChangeNotices(m_cnn);
        if (!m_cnn.tryExec(QStringLiteral("LISTEN qmp_booking_changed")) || !pgHandle(m_cnn))
            return false;
    }
    m_started = true;
    return true;
}

std::optional<quint64> qmp::DataVersion::current()
{
    if (!m_started)
        return std::nullopt;
    if (m_cnn.isPg()) {
        // One round trip first: the server delivers the notices of commits signalled before the
        // statement arrived ahead of its answer, so a change a desk committed before this
        // request is counted now, not a moment later. A lost connection fails here.
        PGconn *pg = pgHandle(m_cnn);
        if (!pg || !m_cnn.tryExec(QStringLiteral("SELECT 1")) || PQconsumeInput(pg) == 0 || PQstatus(pg) != CONNECTION_OK) {
            m_started = false;
            return std::nullopt;
        }
        while (PGnotify *n = PQnotifies(pg)) {
            ++m_notices;
            PQfreemem(n);
        }
        return m_notices;
    }
    try {
        const QVariant v = m_cnn.scalar(QStringLiteral("PRAGMA data_version"));
        if (!v.isValid())
            return std::nullopt;
        return v.toULongLong();
    } catch (const QmpError &) {
        m_started = false;
        return std::nullopt;
    }
}
