// qmpbench chaos: several desks at once, each a worker process that opens the booking window
// itself (offscreen, as its own user) and performs random operations through the window's own
// commands, a dialog service answering every question at random:
//   qmpbench chaos --db "<connection string>" --workers N --ops M [--seed S] --journal FILE
// Operations: a new booking from a day-grid cell (free or taken), a change through "&U修正"
// (one table more, some after a pause between the display and 修正), a copy into a hall, a copy
// onto several days, a change of date, a change of hall, a cancellation, a deletion; on three
// dates, with overlapping random times and the statuses 已訂 / 確認 / 保留 / 候補. And rushes:
// the desks that roll one meet at the same tick of the clock with a new booking each, on one
// date and one free span of the ballroom's family, at the ballroom, a section or a partition, and
// pause between the checks of 確認 and the save, so that only the check inside the save can keep
// two of them out of one space.
// Every committed operation appends one JSON line per booking row it wrote to the journal (see
// JournalLine). A server database that does not exist yet is made. The run prints committed and refused operations per operation and reason and
// leaves the database as the desks left it, for "qmpbench chaoscheck".
// Each worker is this program again with the hidden option --worker (qmpbench_chaosworker.cpp).
#include "qmpbench_chaos.h"
#include "CommandRegistry.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/QmpError.h"
#include "core/data/Schema.h"
#include "qmpbench_support.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

namespace chaos {

const std::vector<Hall> &Halls()
{
    static const std::vector<Hall> halls = {
        {QStringLiteral("混沌宴會廳"), QString()},
        {QStringLiteral("混沌東廳"), QStringLiteral("混沌宴會廳")},
        {QStringLiteral("混沌東一區"), QStringLiteral("混沌東廳")},
        {QStringLiteral("混沌東二區"), QStringLiteral("混沌東廳")},
        {QStringLiteral("混沌西廳"), QStringLiteral("混沌宴會廳")},
        {QStringLiteral("混沌西一區"), QStringLiteral("混沌西廳")},
        {QStringLiteral("混沌西二區"), QStringLiteral("混沌西廳")},
        {QStringLiteral("混沌松廳"), QString()},
        {QStringLiteral("混沌竹廳"), QString()},
        {QStringLiteral("混沌梅廳"), QString()},
    };
    return halls;
}

const QStringList &Statuses()
{
    static const QStringList s = {QStringLiteral("已訂"), QStringLiteral("確認"), QStringLiteral("保留"), QStringLiteral("候補")};
    return s;
}

namespace {

bool exists(DbConn &cnn, const QString &sql, const QVariantList &params)
{
    return cnn.scalar(sql, params).isValid();
}

void addCode(DbConn &cnn, const char *type, const QString &code, const QString &dscp, const QString &remark = QString())
{
    if (!exists(cnn, QStringLiteral("SELECT RNo FROM xxCode WHERE CodeType = ? AND Code = ?"), {QString::fromLatin1(type), code}))
        cnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp, Remark) VALUES (?, ?, ?, ?)"),
                 {QString::fromLatin1(type), code, dscp, remark});
}

bool hasCodes(DbConn &cnn, const char *type)
{
    return exists(cnn, QStringLiteral("SELECT RNo FROM xxCode WHERE CodeType = ?"), {QString::fromLatin1(type)});
}

} // namespace

void PrepareDatabase(DbConn &cnn)
{
    qmp::CreateSchema(cnn, qmp::SchemaSet::Booking);
    DbTransaction tx(cnn);
    if (!exists(cnn, QStringLiteral("SELECT AreaNo FROM TBLAREA WHERE AreaNo = ?"), {QStringLiteral("Z")}))
        cnn.exec(QStringLiteral("INSERT INTO TBLAREA (AreaNo, AreaName, Remark) VALUES ('Z', ?, ?)"),
                 {QStringLiteral("混沌測試區"), QStringLiteral("壓力測試")});
    int no = 900;
    for (const Hall &h : Halls()) {
        ++no;
        if (!exists(cnn, QStringLiteral("SELECT RNo FROM TblInfo WHERE TblName = ?"), {h.name}))
            cnn.exec(QStringLiteral("INSERT INTO TblInfo (TblName, TblType, AreaNo, TblNo, TblSeat, Remark) VALUES (?, 'R', 'Z', ?, 200, ?)"),
                     {h.name, no, h.parent});
    }
    // The site's own lookups stay as they are; an empty database gets the ones a desk needs.
    if (!hasCodes(cnn, "BookTime"))
        for (const char *t : {"08:00", "10:00", "12:00", "14:00", "16:00", "18:00", "20:00", "22:00"})
            addCode(cnn, "BookTime", QString::fromLatin1(t), QString::fromLatin1(t));
    if (!hasCodes(cnn, "TimeCode"))
        for (const auto &[c, d] : {std::pair{"0", "早上"}, std::pair{"1", "中午"}, std::pair{"2", "晚上"}})
            addCode(cnn, "TimeCode", QString::fromLatin1(c), QString::fromUtf8(d));
    if (!hasCodes(cnn, "RsvType"))
        for (const auto &[c, d, r] : {std::tuple{"1", "已訂", "G"}, std::tuple{"2", "確認", "R"}, std::tuple{"3", "保留", "Y"},
                                      std::tuple{"4", "候補", "C"}, std::tuple{"5", "延期", "M"}, std::tuple{"6", "取消", "W"}})
            addCode(cnn, "RsvType", QString::fromLatin1(c), QString::fromUtf8(d), QString::fromLatin1(r));
    if (!hasCodes(cnn, "FuncType"))
        for (const auto &[c, d] : {std::pair{"01", "婚宴"}, std::pair{"04", "尾牙"}, std::pair{"06", "會議"}})
            addCode(cnn, "FuncType", QString::fromLatin1(c), QString::fromUtf8(d));
    if (!hasCodes(cnn, "rsvDept"))
        for (const auto &[c, d] : {std::pair{"01", "餐飲部"}, std::pair{"02", "廚房"}, std::pair{"03", "工程部"},
                                   std::pair{"04", "房務部"}, std::pair{"05", "花房"}})
            addCode(cnn, "rsvDept", QString::fromLatin1(c), QString::fromUtf8(d));
    for (int i = 1; i <= kRents; ++i) {
        const QString no = QStringLiteral("CH%1").arg(i, 2, 10, QLatin1Char('0'));
        if (!exists(cnn, QStringLiteral("SELECT RNo FROM EQUIPTMENT WHERE EqptNo = ?"), {no}))
            cnn.exec(QStringLiteral("INSERT INTO EQUIPTMENT (EqptNo, EqptName, EqptType, EqptUnit, Qty, RQty, Price1, Remark) "
                                    "VALUES (?, ?, ?, ?, 50, 0, ?, '')"),
                     {no, QStringLiteral("測試設備%1").arg(i), QStringLiteral("混沌"), QStringLiteral("組"), 100 * i});
    }
    for (const auto &[id, v] : {std::pair{"CCLDATE", "2009/12/12"}, std::pair{"DEFRSVTYPE", "已訂"}})
        if (!exists(cnn, QStringLiteral("SELECT RNo FROM xxPARAM WHERE ParamID = ?"), {QString::fromLatin1(id)}))
            cnn.exec(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES (?, ?)"), {QString::fromLatin1(id), QString::fromUtf8(v)});
    tx.commit();
}

QString VersionText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    QDateTime t;
    if (v.typeId() == QMetaType::QDateTime) {
        t = v.toDateTime();
    } else {
        // Text as the databases give it: "2026-12-13 15:04:05", ".123" or ".123456", or with a "T".
        QString s = v.toString().trimmed();
        if (s.isEmpty())
            return QString();
        s.replace(QLatin1Char('T'), QLatin1Char(' '));
        static const QRegularExpression re(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2})(?:\\.(\\d+))?"));
        const auto m = re.match(s);
        if (!m.hasMatch())
            return s;   // shown as it stands: a text no version has
        t = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        t = t.addMSecs(m.captured(2).left(3).leftJustified(3, QLatin1Char('0')).toInt());
    }
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString DateText(const QVariant &v)
{
    const QDate d = qmp::ToDateTime(v).date();
    return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

QByteArray JournalText(const JournalLine &l)
{
    QJsonObject o;
    o.insert(QStringLiteral("op"), l.op);
    o.insert(QStringLiteral("code"), l.code);
    o.insert(QStringLiteral("before"), l.before);
    o.insert(QStringLiteral("after"), l.after);
    o.insert(QStringLiteral("set"), l.set);
    o.insert(QStringLiteral("worker"), l.worker);
    o.insert(QStringLiteral("seq"), l.seq);
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

bool ParseJournalLine(const QByteArray &text, JournalLine &l, QString *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &pe);
    if (!doc.isObject()) {
        *error = pe.errorString();
        return false;
    }
    const QJsonObject o = doc.object();
    static const QStringList ops = {QStringLiteral("new"),      QStringLiteral("change"),   QStringLiteral("copy"),
                                    QStringLiteral("copydays"), QStringLiteral("movedate"), QStringLiteral("movehall"),
                                    QStringLiteral("cancel"),   QStringLiteral("delete"),   QStringLiteral("follow")};
    l.op = o.value(QStringLiteral("op")).toString();
    l.code = o.value(QStringLiteral("code")).toString();
    l.before = o.value(QStringLiteral("before")).toString();
    l.after = o.value(QStringLiteral("after")).toString();
    l.set = o.value(QStringLiteral("set")).toObject();
    l.worker = o.value(QStringLiteral("worker")).toInt();
    l.seq = o.value(QStringLiteral("seq")).toInt();
    if (!ops.contains(l.op) || l.code.isEmpty()) {
        *error = QStringLiteral("no operation or no code");
        return false;
    }
    return true;
}

bool InsertsRow(const JournalLine &l)
{
    return l.op == u"new" || l.op == u"copy" || (l.op == u"copydays" && !l.set.isEmpty());
}

// ---- observing the rows a desk writes -------------------------------------------------------

// On the server every desk's booking writes are noted by a trigger with the writing session's
// process id; a worker reads back the rows its own session noted. On the file database each
// worker notes its own connection's writes with temporary triggers (ObserveConnection).
void InstallServerObserver(DbConn &cnn)
{
    if (!cnn.isPg())
        return;
    cnn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS chaos_seen (id bigserial PRIMARY KEY, pid integer, kind char(1), rno bigint, "
                            "code text, old_upd text, new_upd text, bookdate text, tblname text, rsvcount text, rsvtype text)"));
    cnn.exec(QStringLiteral(
        "CREATE OR REPLACE FUNCTION chaos_seen_row() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
        "IF TG_OP = 'DELETE' THEN "
        "INSERT INTO chaos_seen (pid, kind, rno, code, old_upd) VALUES (pg_backend_pid(), 'D', OLD.rno, OLD.rsvcode, CAST(OLD.upddate AS text)); "
        "RETURN OLD; END IF; "
        "INSERT INTO chaos_seen (pid, kind, rno, code, old_upd, new_upd, bookdate, tblname, rsvcount, rsvtype) VALUES (pg_backend_pid(), "
        "CASE WHEN TG_OP = 'INSERT' THEN 'I' ELSE 'U' END, NEW.rno, NEW.rsvcode, "
        "CASE WHEN TG_OP = 'INSERT' THEN NULL ELSE CAST(OLD.upddate AS text) END, CAST(NEW.upddate AS text), "
        "CAST(NEW.bookdate AS text), NEW.tblname, CAST(NEW.rsvcount AS text), NEW.rsvtype); "
        "RETURN NEW; END $f$"));
    cnn.exec(QStringLiteral("DROP TRIGGER IF EXISTS chaos_seen_trg ON rsvbook"));
    cnn.exec(QStringLiteral("CREATE TRIGGER chaos_seen_trg AFTER INSERT OR UPDATE OR DELETE ON rsvbook "
                            "FOR EACH ROW EXECUTE PROCEDURE chaos_seen_row()"));
}

void RemoveServerObserver(DbConn &cnn)
{
    if (!cnn.isPg())
        return;
    cnn.exec(QStringLiteral("DROP TRIGGER IF EXISTS chaos_seen_trg ON rsvbook"));
    cnn.exec(QStringLiteral("DROP FUNCTION IF EXISTS chaos_seen_row()"));
    cnn.exec(QStringLiteral("DROP TABLE IF EXISTS chaos_seen"));
}

} // namespace chaos

namespace {

void err(const QString &s) { std::fputs(qUtf8Printable(s + QLatin1Char('\n')), stderr); }

// A server database named in the connection string is made when it is not there yet (its name
// of lower-case letters, digits and "_" only: it is written into the statement).
bool makeServerDatabase(const QString &db)
{
    const ConnInfo info = ParseConnStr(db);
    if (info.driver != ConnInfo::Driver::PostgreSQL)
        return true;
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    DbConn admin(QStringLiteral("chaos_admin"));
    if (!admin.open(db + QStringLiteral(";Database=postgres"))) {
        err(QStringLiteral("chaos: cannot reach the server: ") + admin.lastError());
        return false;
    }
    try {
        if (admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {info.database}).isValid())
            return true;
        if (!plain.match(info.database).hasMatch()) {
            err(QStringLiteral("chaos: the database %1 does not exist and its name is not plain").arg(info.database));
            return false;
        }
        admin.exec(QStringLiteral("CREATE DATABASE ") + info.database);
    } catch (const QmpError &e) {
        err(QStringLiteral("chaos: cannot make the database: ") + e.description);
        return false;
    }
    return true;
}

int runChaos(const QStringList &args)
{
    if (args.contains(QStringLiteral("--worker")))
        return chaos::RunWorker(args);
    const QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    const int workers = qmp::OptionValue(args, QStringLiteral("--workers"), QStringLiteral("8")).toInt();
    const int ops = qmp::OptionValue(args, QStringLiteral("--ops"), QStringLiteral("300")).toInt();
    const QString journal = qmp::OptionValue(args, QStringLiteral("--journal"));
    const quint32 seed = qmp::OptionValue(args, QStringLiteral("--seed"), QString::number(QDateTime::currentMSecsSinceEpoch() % 100000)).toUInt();
    if (db.isEmpty() || journal.isEmpty() || workers < 1 || ops < 1) {
        err(QStringLiteral("usage: qmpbench chaos --db \"<connection string>\" --workers N --ops M [--seed S] --journal FILE"));
        return 64;
    }
    QTemporaryDir tmp;
    gvErrFile = tmp.path() + QStringLiteral("/QMPBENCH.ERR");
    gvLogFile = tmp.path() + QStringLiteral("/QMPBENCH.LOG");
    if (!makeServerDatabase(db))
        return 2;
    if (!gvCnn.open(db, true)) {
        err(QStringLiteral("chaos: cannot open the database: ") + gvCnn.lastError());
        return 2;
    }
    SetDBType(&gvCnn);
    try {
        chaos::PrepareDatabase(gvCnn);
        chaos::InstallServerObserver(gvCnn);
    } catch (const QmpError &e) {
        err(QStringLiteral("chaos: cannot prepare the database: ") + e.description);
        return 2;
    }
    // Three days two months ahead: far enough that no age rule refuses a change.
    const QDate first = QDate::currentDate().addDays(60);
    const QStringList dates = {first.toString(Qt::ISODate), first.addDays(1).toString(Qt::ISODate), first.addDays(2).toString(Qt::ISODate)};

    std::vector<QStringList> workerArgs;
    for (int i = 1; i <= workers; ++i)
        workerArgs.push_back({QStringLiteral("chaos"), QStringLiteral("--worker"), QStringLiteral("--db"), db, QStringLiteral("--index"),
                              QString::number(i), QStringLiteral("--ops"), QString::number(ops), QStringLiteral("--seed"),
                              QString::number(seed * 1000u + quint32(i)), QStringLiteral("--dates"), dates.join(u','),
                              QStringLiteral("--journal"), journal + QStringLiteral(".w%1").arg(i)});
    std::vector<std::unique_ptr<QProcess>> procs;
    QString runError;
    const qint64 wallMs = bench::RunWorkers(workerArgs, 4 * 3600 * 1000, &procs, &runError);
    if (wallMs < 0) {
        err(QStringLiteral("chaos: ") + runError);
        return 2;
    }

    // Counts per operation and outcome, from every worker's "count" lines.
    std::map<QString, std::map<QString, int>> counts;
    int failedWorkers = 0;
    for (size_t i = 0; i < procs.size(); ++i) {
        QProcess &p = *procs[i];
        for (const QByteArray &raw : p.readAllStandardOutput().split('\n')) {
            const QStringList f = QString::fromUtf8(raw).split(QLatin1Char('\t'));
            if (f.size() == 4 && f[0] == u"count")
                counts[f[1]][f[2]] += f[3].toInt();
        }
        const QString errors = QString::fromUtf8(p.readAllStandardError()).trimmed();
        if (p.state() != QProcess::NotRunning || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            ++failedWorkers;
            err(QStringLiteral("chaos: worker %1 failed (exit %2): %3").arg(i + 1).arg(p.exitCode()).arg(errors.right(2000)));
        }
    }
    // One journal of all workers.
    QFile out(journal);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        err(QStringLiteral("chaos: cannot write the journal ") + journal);
        return 2;
    }
    int lines = 0;
    for (int i = 1; i <= workers; ++i) {
        QFile part(journal + QStringLiteral(".w%1").arg(i));
        if (!part.open(QIODevice::ReadOnly))
            continue;
        const QByteArray all = part.readAll();
        lines += int(all.count('\n'));
        out.write(all);
        part.close();
        part.remove();
    }
    out.close();
    try {
        chaos::RemoveServerObserver(gvCnn);
    } catch (const QmpError &e) {
        err(QStringLiteral("chaos: the observer trigger stays: ") + e.description);
    }

    std::printf("database    %s\n", qUtf8Printable(gvCnn.provider()));
    std::printf("run         %d workers x %d operations, seed %u, dates %s, %.1f s\n", workers, ops, seed,
                qUtf8Printable(dates.join(QStringLiteral(", "))), double(wallMs) / 1000.0);
    int committed = 0, refused = 0;
    for (const auto &[op, reasons] : counts) {
        for (const auto &[reason, n] : reasons) {
            std::printf("%-9s %-10s %5d  %s\n", qUtf8Printable(op), reason == u"committed" ? "committed" : "refused", n,
                        reason == u"committed" ? "" : qUtf8Printable(reason));
            (reason == u"committed" ? committed : refused) += n;
        }
    }
    std::printf("total       %d committed, %d refused or left; journal %s, %d lines\n", committed, refused, qUtf8Printable(journal), lines);
    return failedWorkers == 0 ? 0 : 1;
}

const qmp::RegisterCommand reg("chaos", "--db \"<connection string>\" --workers N --ops M [--seed S] --journal FILE", runChaos);

} // namespace
