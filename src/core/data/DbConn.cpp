#include "core/data/DbConn.h"
#include "core/data/StatementObserver.h"
#include "core/base/QmpError.h"
#include "core/base/Globals.h"
#include <QDateTime>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

namespace {
// One key=value pair of a connection string: the key trimmed and lower-cased, the value with
// its quotes taken off, and where the value stands in the string as written (quotes included).
struct Pair
{
    QString key;
    QString value;
    qsizetype valueStart = 0;
    qsizetype valueLength = 0;
};

// The pairs of a connection string as ADO reads them: pairs are separated by ";"; a value
// may be wrapped in double or single quotes, inside which ";" and "=" are part of the value
// and the quote written twice stands for itself. An unquoted value runs to the next ";"
// and is trimmed.
QList<Pair> pairs(const QString &s)
{
    QList<Pair> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype eq = s.indexOf(QLatin1Char('='), i);
        const qsizetype semi = s.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A part without "=": skipped.
            if (semi < 0)
                break;
            i = semi + 1;
            continue;
        }
        Pair p;
        p.key = s.mid(i, eq - i).trimmed().toLower();
        qsizetype j = eq + 1;
        while (j < n && s[j].isSpace() && s[j] != QLatin1Char(';'))
            ++j;
        if (j < n && (s[j] == QLatin1Char('"') || s[j] == QLatin1Char('\''))) {
            const QChar q = s[j];
            p.valueStart = j;
            qsizetype k = j + 1;
            bool closed = false;
            while (k < n) {
                if (s[k] == q) {
                    if (k + 1 < n && s[k + 1] == q) {
                        p.value += q;
                        k += 2;
                        continue;
                    }
                    closed = true;
                    ++k;
                    break;
                }
                p.value += s[k++];
            }
            if (!closed) {
                // An unclosed quote: the rest of the string is the value.
                p.valueLength = n - j;
                i = n;
            } else {
                p.valueLength = k - j;
                const qsizetype next = s.indexOf(QLatin1Char(';'), k);
                i = next < 0 ? n : next + 1;
            }
        } else {
            const qsizetype end = semi < 0 ? n : semi;
            const QString raw = s.mid(eq + 1, end - eq - 1);
            p.value = raw.trimmed();
            p.valueStart = eq + 1;
            p.valueLength = end - eq - 1;
            i = end + 1;
        }
        if (!p.key.isEmpty())
            out.append(p);
    }
    return out;
}

// "Password", "Pwd" and keys ending in them ("Jet OLEDB:Database Password").
bool isPasswordKey(const QString &key)
{
    for (const char *k : {"password", "pwd"}) {
        const QLatin1String name(k);
        if (key == name || (key.endsWith(name) && (key[key.size() - name.size() - 1].isSpace()
                                                    || key[key.size() - name.size() - 1] == QLatin1Char(':'))))
            return true;
    }
    return false;
}

int errorNumber(const QSqlError &e)
{
    bool ok = false;
    const int n = e.nativeErrorCode().toInt(&ok);
    return ok ? n : -2147217900; // a provider error without a number of its own
}
}

ConnInfo ParseConnStr(const QString &connStr)
{
    ConnInfo info;
    QString source;
    for (const Pair &pair : pairs(connStr)) {
        const QString &k = pair.key;
        const QString &v = pair.value;
        if (k == u"provider") info.provider = v;
        else if (k == u"data source" || k == u"server" || k == u"host") source = v;
        else if (k == u"port") info.port = v.toInt();
        else if (k == u"database" || k == u"initial catalog" || k == u"dbname") info.database = v;
        else if (k == u"user id" || k == u"uid" || k == u"user") info.user = v;
        else if (k == u"password" || k == u"pwd") info.password = v;
    }
    if (info.port <= 0)
        info.port = 5432;
    const QString p = info.provider.toUpper();
    // An explicit provider decides the kind alone: the word "PostgreSQL" in a quoted password or a
    // file name must not switch a file database to a server. Without one the string is searched.
    const bool pg = p.isEmpty() ? connStr.indexOf(QLatin1String("postgresql"), 1, Qt::CaseInsensitive) > 0 : p.startsWith(u"POSTGRE");
    if (pg) {
        info.driver = ConnInfo::Driver::PostgreSQL;
        info.host = source.isEmpty() ? QStringLiteral("localhost") : source;
    } else if (p.startsWith(u"SQLITE") || p.startsWith(u"MICROSOFT.JET") || p.startsWith(u"MICROSOFT.ACE")) {
        info.driver = ConnInfo::Driver::SQLite;
        info.file = source;
        if (source.isEmpty())
            info.error = QStringLiteral("連線字串缺少 Data Source");
    } else {
        info.error = QStringLiteral("此平台不支援的資料庫提供者: ") + (info.provider.isEmpty() ? QStringLiteral("(未指定)") : info.provider);
    }
    return info;
}

QString MaskConnStr(const QString &connStr)
{
    QString s = connStr;
    const QList<Pair> all = pairs(connStr);
    // From the end, so that earlier positions stay valid.
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (isPasswordKey(it->key))
            s.replace(it->valueStart, it->valueLength, QStringLiteral("****"));
    return s;
}

QString qmp::StripPassword(const QString &connStr)
{
    QString s = connStr;
    const QList<Pair> all = pairs(connStr);
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (!isPasswordKey(it->key))
            continue;
        const qsizetype eq = connStr.lastIndexOf(QLatin1Char('='), it->valueStart - 1);
        const qsizetype start = connStr.lastIndexOf(QLatin1Char(';'), eq) + 1;
        qsizetype end = connStr.indexOf(QLatin1Char(';'), it->valueStart + it->valueLength);
        end = end < 0 ? connStr.size() : end + 1;
        s.remove(start, end - start);
    }
    return s;
}

QString qmp::QuoteConnValue(const QString &value)
{
    const bool plain = !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('='))
                       && (value.isEmpty() || (!value.front().isSpace() && !value.back().isSpace()
                                               && value.front() != QLatin1Char('"') && value.front() != QLatin1Char('\'')));
    if (plain)
        return value;
    QString v = value;
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

DbConn::DbConn(QString name) : m_name(std::move(name)) {}

DbConn::~DbConn() { close(); }

QSqlDatabase DbConn::db() const { return QSqlDatabase::database(m_name, false); }

bool DbConn::isOpen() const { return QSqlDatabase::contains(m_name) && db().isOpen(); }

QString DbConn::provider() const
{
    if (!isOpen()) return {};
    return isPg() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
}

void DbConn::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    m_kept.clear();
    {
        QSqlDatabase d = QSqlDatabase::database(m_name, false);
        d.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_inTx = false;
}

bool DbConn::open(const QString &connStr, bool create)
{
    close();
    m_error.clear();
    m_connStr = connStr;
    m_info = ParseConnStr(connStr);
    if (!m_info.error.isEmpty()) {
        m_error = m_info.error;
        return false;
    }
    if (m_info.driver == ConnInfo::Driver::SQLite) {
        const QFileInfo fi(m_info.file);
        if (fi.isDir() || (!create && !fi.exists())) {
            m_error = QStringLiteral("資料庫檔案不存在: ") + m_info.file;
            return false;
        }
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        d.setDatabaseName(m_info.file);
        d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        // A file that is not a database is rejected before anyone relies on it.
        return finishOpen(d, QStringLiteral("PRAGMA schema_version"));
    }
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    d.setHostName(m_info.host);
    d.setPort(m_info.port);
    d.setDatabaseName(m_info.database);
    d.setUserName(m_info.user);
    d.setPassword(m_info.password);
    d.setConnectOptions(QStringLiteral("connect_timeout=30;application_name=qmp"));
    // The planner is told what this system's reads are like. They take at most a few thousand
    // rows through their indexes, so no parallel plans: starting a plan's workers costs more than
    // they save (on a site of many years the server planned them for a month's bookings and the
    // wait doubled). And a booking database is small enough to stay in the server's memory, so
    // a read through an index costs little more than a read in order: at the default cost the
    // server read all 1.5 million department notes of a ten-year site to find the 8,000 of a
    // month's bookings, where the index takes 40 times less.
    return finishOpen(d, QStringLiteral("SELECT set_config('client_min_messages', 'warning', false), "
                                        "set_config('max_parallel_workers_per_gather', '0', false), "
                                        "set_config('random_page_cost', '1.1', false)"));
}

bool DbConn::finishOpen(QSqlDatabase &d, const QString &firstStatement)
{
    QString error;
    if (!d.open()) {
        error = qmp::DbErrorText(d.lastError());
    } else {
        QSqlQuery q(d);
        if (!q.exec(firstStatement))
            error = qmp::DbErrorText(q.lastError());
    }
    if (error.isEmpty())
        return true;
    m_error = error;
    d = QSqlDatabase(); // no handle may outlive the removal of the connection
    close();
    return false;
}

namespace {
// A stored date text "yyyy-MM-dd" with an optional time "[ T]HH:mm:ss[.fff]" (ASCII digits; a
// final line feed tolerated) in the list form "yyyy/MM/dd[ HH:mm:ss]"; false for any other text.
bool storedDateText(const QString &s, QString &out)
{
    qsizetype n = s.size();
    const QChar *c = s.constData();
    if (n > 0 && c[n - 1] == u'\n')
        --n;
    auto digit = [c](qsizetype i) { return c[i].unicode() >= u'0' && c[i].unicode() <= u'9'; };
    auto digits = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (!digit(i))
                return false;
        return true;
    };
    auto number = [c](qsizetype from, qsizetype to) {
        int v = 0;
        for (qsizetype i = from; i < to; ++i)
            v = v * 10 + (c[i].unicode() - u'0');
        return v;
    };
    if (n < 10 || !digits(0, 4) || c[4] != u'-' || !digits(5, 7) || c[7] != u'-' || !digits(8, 10))
        return false;
    if (n > 10) {
        if ((c[10] != u' ' && c[10] != u'T') || n < 19 || !digits(11, 13) || c[13] != u':' || !digits(14, 16) || c[16] != u':'
            || !digits(17, 19))
            return false;
        if (n > 19 && (c[19] != u'.' || n == 20 || !digits(20, n)))
            return false;
    }
    if (!QDate(number(0, 4), number(5, 7), number(8, 10)).isValid())
        return false;
    out.reserve(n > 10 ? 19 : 10);
    out.append(c, 4).append(u'/').append(c + 5, 2).append(u'/').append(c + 8, 2);
    if (n > 10)
        out.append(u' ').append(c + 11, 8);
    return true;
}
}

QString qmp::CellText(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    // Whole numbers as QVariant::toString writes them, without its conversion look-up.
    case QMetaType::LongLong: return QString::number(*static_cast<const qlonglong *>(v.constData()));
    case QMetaType::Int: return QString::number(*static_cast<const int *>(v.constData()));
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::QString: {
        // The embedded database hands dates over as the text they were written in
        // ("2026-08-01" or "2026-08-01 09:30:05"); the server hands over date values.
        // Both read alike in a list: "2026/08/01 09:30:05".
        const QString &s = *static_cast<const QString *>(v.constData());  // no copy for the usual plain text
        if (s.size() < 10 || s.size() > 26 || s.at(4) != u'-')
            return s;
        // A list reads thousands of these (phone numbers look alike at first sight): read by hand.
        QString out;
        return storedDateText(s, out) ? out : s;
    }
    default: return v.toString();
    }
}

QVariant DbConn::bindValue(const QVariant &v) const
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().isValid() ? QVariant(v.toDate().toString(Qt::ISODate)) : QVariant();
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return QVariant();
        return dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate) : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    default:
        return v;
    }
}

namespace {
qmp::StatementObserver &statementObserver()
{
    static qmp::StatementObserver observer;
    return observer;
}
}

void qmp::SetStatementObserver(StatementObserver observer) { statementObserver() = std::move(observer); }

QSqlQuery DbConn::prepare(const QString &sql, const QVariantList &params)
{
    if (!isOpen())
        throw QmpError(3704, QStringLiteral("資料庫連線未開啟"));
    if (statementObserver())
        statementObserver()(*this, sql, params);
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (params.isEmpty()) {
        if (!q.exec(sql))
            throw QmpError(errorNumber(q.lastError()), qmp::DbErrorText(q.lastError()) + QStringLiteral(" [") + sql + QStringLiteral("]"));
        return q;
    }
    if (!q.prepare(sql))
        throw QmpError(errorNumber(q.lastError()), qmp::DbErrorText(q.lastError()) + QStringLiteral(" [") + sql + QStringLiteral("]"));
    for (const QVariant &p : params)
        q.addBindValue(bindValue(p));
    if (!q.exec())
        throw QmpError(errorNumber(q.lastError()), qmp::DbErrorText(q.lastError()) + QStringLiteral(" [") + sql + QStringLiteral("]"));
    return q;
}

QSqlQuery DbConn::query(const QString &sql, const QVariantList &params) { return prepare(sql, params); }

namespace {
// Statements that only change rows are kept prepared: on the server a statement prepared, run
// and dropped costs three round trips where a kept one costs one. Statements that return rows
// are handed to their callers and never kept (a kept one would be shared with them), except
// through readKept, which closes the rows before it returns.
bool keepable(const QString &sql)
{
    const QStringView head = QStringView(sql).trimmed().left(6);
    return head.compare(u"INSERT", Qt::CaseInsensitive) == 0 || head.compare(u"UPDATE", Qt::CaseInsensitive) == 0
           || head.compare(u"DELETE", Qt::CaseInsensitive) == 0;
}

constexpr size_t kKeptStatements = 256;
}

QSqlQuery &DbConn::runKept(const QString &sql, const QVariantList &params)
{
    if (!isOpen())
        throw QmpError(3704, QStringLiteral("資料庫連線未開啟"));
    if (statementObserver())
        statementObserver()(*this, sql, params);
    auto it = m_kept.find(sql);
    if (it == m_kept.end()) {
        if (m_kept.size() >= kKeptStatements)
            m_kept.clear();
        QSqlQuery q(db());
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw QmpError(errorNumber(q.lastError()), qmp::DbErrorText(q.lastError()) + QStringLiteral(" [") + sql + QStringLiteral("]"));
        it = m_kept.emplace(sql, std::move(q)).first;
    }
    QSqlQuery &q = it->second;
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, bindValue(params[i]));
    if (!q.exec()) {
        // A statement that failed is prepared again next time (its table may have changed).
        const QmpError e(errorNumber(q.lastError()), qmp::DbErrorText(q.lastError()) + QStringLiteral(" [") + sql + QStringLiteral("]"));
        m_kept.erase(it);
        throw e;
    }
    return q;
}

int DbConn::exec(const QString &sql, const QVariantList &params)
{
    if (params.isEmpty() || !keepable(sql)) {
        QSqlQuery q = prepare(sql, params);
        return q.numRowsAffected();
    }
    QSqlQuery &q = runKept(sql, params);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

QVariant DbConn::insertReturningKey(const QString &sql, const QVariantList &params)
{
    QSqlQuery &q = runKept(sql, params);
    QVariant key;
    if (isPg())
        key = q.next() ? q.value(0) : QVariant();
    else
        key = q.lastInsertId();
    q.finish();
    return key;
}

void DbConn::readKept(const QString &sql, const QVariantList &params, const std::function<void(QSqlQuery &)> &read)
{
    QSqlQuery &q = runKept(sql, params);
    struct Close { QSqlQuery &q; ~Close() { q.finish(); } } close{q};
    read(q);
}

bool DbConn::tryExec(const QString &sql, const QVariantList &params, int *affected)
{
    try {
        const int n = exec(sql, params);
        if (affected) *affected = n;
        return true;
    } catch (const QmpError &) {
        // A failed statement aborts a PostgreSQL transaction; outside one nothing is left behind.
        return false;
    }
}

QVariant DbConn::scalar(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = prepare(sql, params);
    return q.next() ? q.value(0) : QVariant();
}

void DbConn::begin()
{
    if (m_inTx)
        throw QmpError(-1, QStringLiteral("交易已在進行中"));
    if (isSqlite())
        exec(QStringLiteral("BEGIN IMMEDIATE"));
    else if (!db().transaction())
        throw QmpError(errorNumber(db().lastError()), qmp::DbErrorText(db().lastError()));
    m_inTx = true;
}

void DbConn::commit()
{
    if (!m_inTx)
        return;
    QString error;
    int number = 0;
    if (isSqlite()) {
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral("COMMIT"))) {
            number = errorNumber(q.lastError());
            error = qmp::DbErrorText(q.lastError());
        }
    } else if (!db().commit()) {
        number = errorNumber(db().lastError());
        error = qmp::DbErrorText(db().lastError());
    }
    if (error.isEmpty()) {
        m_inTx = false;
        return;
    }
    // A COMMIT that fails (a busy file, a deferred constraint) leaves the transaction open and
    // the write lock held: undo it, so that nothing half-done stays and other workstations can
    // write again, then report.
    rollback();
    throw QmpError(number, error + QStringLiteral(" [COMMIT]"));
}

void DbConn::rollback()
{
    if (!m_inTx)
        return;
    m_inTx = false;
    if (isSqlite())
        tryExec(QStringLiteral("ROLLBACK"));
    else
        db().rollback();
}

QString DbConn::kind() const
{
    switch (m_info.driver) {
    case ConnInfo::Driver::SQLite: return QStringLiteral("SQLITE");
    case ConnInfo::Driver::PostgreSQL: return QStringLiteral("PG_SQL");
    case ConnInfo::Driver::None: break;
    }
    return {};
}

QString DbConn::nowExpr() const
{
    // The file database keeps the workstation's local time, as ISO text.
    return isPg() ? QStringLiteral("now()") : QStringLiteral("datetime('now','localtime')");
}

QString DbConn::dateLiteral(const QVariant &value) const
{
    const QVariant v = bindValue(value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime
                                     ? value : QVariant(qmp::ToDateTime(value)));
    if (v.isNull())
        return QStringLiteral("NULL");
    // The stored form (ISO text on SQLite; PostgreSQL reads the same text as a date or timestamp).
    return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
}

namespace {
// The number written with exactly n digits at pos of t; -1 when there is none.
int digitsAt(const QString &t, qsizetype pos, int n)
{
    int v = 0;
    for (qsizetype i = pos; i < pos + n; ++i) {
        if (t[i] < u'0' || t[i] > u'9')
            return -1;
        v = v * 10 + (t[i].unicode() - u'0');
    }
    return v;
}

// "yyyy-MM-dd" at the start of t, read directly (the usual stored form); invalid otherwise.
QDate isoDateAt(const QString &t)
{
    if (t.size() < 10 || t[4] != u'-' || t[7] != u'-')
        return {};
    const int y = digitsAt(t, 0, 4), m = digitsAt(t, 5, 2), d = digitsAt(t, 8, 2);
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}
}

QDateTime qmp::ToDateTime(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().startOfDay();
    case QMetaType::QDateTime: return v.toDateTime();
    default: break;
    }
    QString s = v.toString().trimmed();
    s.replace(QLatin1Char('/'), QLatin1Char('-'));
    // The forms dates are stored in are read directly; anything else through the general parsers.
    if (s.size() == 10) {
        if (const QDate d = isoDateAt(s); d.isValid())
            return d.startOfDay();
    } else if (s.size() >= 19 && s[10] == u' ' && s[13] == u':' && s[16] == u':') {
        const QDate d = isoDateAt(s);
        const QTime t(digitsAt(s, 11, 2), digitsAt(s, 14, 2), digitsAt(s, 17, 2));
        if (d.isValid() && t.isValid())
            return QDateTime(d, t);
    }
    if (s.size() <= 10)
        return QDate::fromString(s, QStringLiteral("yyyy-MM-dd")).startOfDay();
    QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    return dt;
}

QString qmp::DbErrorText(const QSqlError &e)
{
    QString t = e.databaseText().trimmed();
    const QString d = e.driverText().trimmed();
    if (t.isEmpty()) return d;
    if (!d.isEmpty() && !t.contains(d)) t += QStringLiteral(" (") + d + QStringLiteral(")");
    return t;
}

// The desk's connection (declared with the other run-time values in Globals.h) is made here, where
// DbConn is known. Never destroyed: it must outlive every user, and the driver registry is torn
// down before function-local statics would be.
DbConn &gvCnnRef()
{
    static DbConn *cnn = new DbConn(QStringLiteral("gvCnn"));
    return *cnn;
}
