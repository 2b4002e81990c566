// "qmpbench chaoscheck" run as a program on planted databases of both kinds: every kind of
// violation it promises is found and named (same-hall overlap of two 已 bookings, an occupying
// booking over a hall above it, a code twice, a booking with part of its children, an orphan,
// equipment on another date, a booking without a real date or time, a fork in a journal's chain,
// a chain not ending at the stored version, replayed values that differ), and a database that
// keeps every promise, including the allowed neighbours of those cases, passes. And "qmpbench
// chaos" itself: two desks through the booking window on each kind, every committed operation
// in the journal, a journal the check reads.
#include "core/data/DbConn.h"
#include "core/data/Schema.h"
#include "TestSupport.h"
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QProcess>
#include <QTest>

namespace {

const QDate kDay(2099, 1, 10);
QDateTime version(int minute) { return QDateTime(QDate(2098, 12, 1), QTime(9, minute, 0)); }
QString versionText(int minute) { return version(minute).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

struct Booking
{
    const char *code, *hall;
    QVariant date;
    const char *timeB, *timeE, *type;
    int updMinute;   // -1: no version
    int count = 10;
};

QString line(const char *op, const char *code, const QString &before, const QString &after, const QString &set = QStringLiteral("{}"))
{
    return QStringLiteral("{\"op\":\"%1\",\"code\":\"%2\",\"before\":\"%3\",\"after\":\"%4\",\"set\":%5}\n")
        .arg(QString::fromLatin1(op), QString::fromLatin1(code), before, after, set);
}

} // namespace

class tst_qmpbenchchaos : public QObject
{
    Q_OBJECT
    QString bench;

    // A database of the kind with the halls 大廳 > 東廳 > 東一區 and 松廳 alone, and the bookings.
    QString plant(const QString &kind, const std::vector<Booking> &bookings)
    {
        const QString cs = testdb::NewDatabase(kind);
        DbConn c(QStringLiteral("plant"));
        if (cs.isEmpty() || !c.open(cs, true))
            return QString();
        qmp::CreateSchema(c, qmp::SchemaSet::Booking);
        for (const auto &[hall, parent] : {std::pair{"大廳", ""}, std::pair{"東廳", "大廳"}, std::pair{"東一區", "東廳"}, std::pair{"松廳", ""}})
            c.exec(QStringLiteral("INSERT INTO TblInfo (TblName, TblType, AreaNo, Remark) VALUES (?, 'R', 'A', ?)"),
                   {QString::fromUtf8(hall), QString::fromUtf8(parent)});
        for (const Booking &b : bookings)
            c.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, TblName, BookDate, TimeB, TimeE, RsvType, RsvCount, UpdDate) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {QString::fromLatin1(b.code), QString::fromUtf8(b.hall), b.date, QString::fromLatin1(b.timeB), QString::fromLatin1(b.timeE),
                    QString::fromUtf8(b.type), b.count, b.updMinute < 0 ? QVariant() : QVariant(version(b.updMinute))});
        return cs;
    }
    void addChildren(const QString &cs, const char *code, int dishes, int rents, int notes, const QDate &rentDate)
    {
        DbConn c(QStringLiteral("children"));
        QVERIFY(c.open(cs));
        for (int i = 0; i < dishes; ++i)
            c.exec(QStringLiteral("INSERT INTO RSVTRITEM (RsvCode, ItemNo, ItemName) VALUES (?, ?, 'x')"), {QString::fromLatin1(code), i + 1});
        for (int i = 0; i < rents; ++i)
            c.exec(QStringLiteral("INSERT INTO RSVRENT (RsvCode, BookDate, EqptNo) VALUES (?, ?, 'E')"), {QString::fromLatin1(code), rentDate});
        for (int i = 0; i < notes; ++i)
            c.exec(QStringLiteral("INSERT INTO DEPTNOTE (RsvCode, DeptRmk) VALUES (?, 'n')"), {QString::fromLatin1(code)});
    }
    int runBench(const QStringList &args, QString *out)
    {
        QProcess p;
        p.start(bench, args);
        if (!p.waitForFinished(300000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QString journalFile()
    {
        static int n = 0;
        return testdb::TempDir() + QStringLiteral("/journal%1.jsonl").arg(++n);
    }
    int check(const QString &cs, const QString &journal, QString *out)
    {
        const QString file = journalFile();
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return -1;
        f.write(journal.toUtf8());
        f.close();
        return runBench({QStringLiteral("chaoscheck"), QStringLiteral("--db"), cs, QStringLiteral("--journal"), file}, out);
    }

private slots:
    void initTestCase()
    {
        bench = qEnvironmentVariable("QMP_BENCH");
        QVERIFY2(QFile::exists(bench), "QMP_BENCH names the qmpbench program (set by CTest)");
    }

    void plantedFaultsAreNamed_data() { testdb::AddKindRows(); }
    void plantedFaultsAreNamed()
    {
        QFETCH(QString, kind);
        const QString cs = plant(kind, {
            {"OV-1", "松廳", kDay, "18:00", "21:00", "已訂", 1},
            {"OV-2", "松廳", kDay, "21:00", "22:00", "已訂", 2},        // shares 21:00 with OV-1
            {"FA-1", "大廳", kDay, "12:00", "14:00", "確認", 3},
            {"FA-2", "東一區", kDay, "13:00", "15:00", "保留", 4},      // under the ballroom, two levels down
            {"DUP", "東廳", kDay.addDays(1), "08:00", "09:00", "已訂", 5},
            {"DUP", "東廳", kDay.addDays(2), "08:00", "09:00", "已訂", 5},
            {"PART", "東廳", kDay.addDays(3), "08:00", "09:00", "已訂", 6},
            {"RENT", "東廳", kDay.addDays(4), "08:00", "09:00", "已訂", 7},
            {"NODATE", "東廳", QVariant(), "08:00", "09:00", "候補", 8},
            {"BADTIME", "東廳", kDay.addDays(5), "99:99", "18:30", "候補", 9},
            {"FORK", "東廳", kDay.addDays(6), "08:00", "09:00", "已訂", 12, 11},
            {"END", "東廳", kDay.addDays(7), "08:00", "09:00", "已訂", 14},
            {"VAL", "東廳", kDay.addDays(8), "08:00", "09:00", "已訂", 15, 99},
        });
        QVERIFY(!cs.isEmpty());
        addChildren(cs, "PART", 20, 10, 3, kDay.addDays(3));
        addChildren(cs, "RENT", 20, 10, 10, kDay.addDays(9));
        addChildren(cs, "GONE", 1, 0, 0, kDay);
        const QString set = QStringLiteral("{\"BookDate\":\"2099/01/18\",\"TblName\":\"東廳\",\"RsvCount\":10,\"RsvType\":\"已訂\"}");
        const QString journal =
            line("new", "FORK", QString(), versionText(10), set)
            + line("change", "FORK", versionText(10), versionText(11), QStringLiteral("{\"RsvCount\":11}"))
            + line("movehall", "FORK", versionText(10), versionText(12))   // began from the version the change replaced
            + line("new", "END", QString(), versionText(13))
            + line("new", "VAL", QString(), versionText(15), set);
        QString out;
        QCOMPARE(check(cs, journal, &out), 1);
        const QStringList expected = {
            QStringLiteral("overlap   OV-1 (松廳 2099/01/10 18:00-21:00 已訂) and OV-2"),
            QStringLiteral("family    FA-1 (大廳 2099/01/10 12:00-14:00 確認) and FA-2"),
            QStringLiteral("code      DUP stored 2 times"),
            QStringLiteral("children  PART has 20 dishes, 10 equipment rows, 3 notes"),
            QStringLiteral("children  orphan: 1 rows of RSVTRITEM for GONE"),
            QStringLiteral("children  RENT is on 2099/01/14, its equipment rows on 2099/01/19"),
            QStringLiteral("date      NODATE has date \"\""),
            QStringLiteral("date      BADTIME has date \"2099/01/15\", times \"99:99\""),
            QStringLiteral("chain     FORK fork at version \"%1\"").arg(versionText(10)),
            QStringLiteral("chain     END chain ends at version \"%1\", stored UpdDate \"%2\"").arg(versionText(13), versionText(14)),
            QStringLiteral("chain     VAL replayed values differ: RsvCount 10 stored 99"),
        };
        for (const QString &e : expected)
            QVERIFY2(out.contains(e), qPrintable(QStringLiteral("missing: ") + e + QStringLiteral("\n") + out));
        // Each pair once; the allowed neighbours (none planted here) never.
        const auto lines = [&](const char *kind) {
            return out.count(QRegularExpression(QStringLiteral("^%1 ").arg(QString::fromLatin1(kind)), QRegularExpression::MultilineOption));
        };
        QCOMPARE(lines("overlap"), 1);
        QCOMPARE(lines("family"), 1);
    }

    // The neighbours of the faults: spans that do not meet, 保留 beside 已訂 in one hall, a waiting
    // booking under a booked ballroom, a cancelled one on the cancellation date, a whole child set,
    // and a chain of writes ending at the stored version with the stored values.
    void keptPromisesPass_data() { testdb::AddKindRows(); }
    void keptPromisesPass()
    {
        QFETCH(QString, kind);
        const QString cs = plant(kind, {
            {"A", "松廳", kDay, "18:00", "20:59", "已訂", 1},
            {"B", "松廳", kDay, "21:00", "22:00", "已訂", 2},
            {"C", "松廳", kDay, "18:30", "19:30", "保留", 3},
            {"D", "大廳", kDay, "12:00", "14:00", "已訂", 4},
            {"E", "東一區", kDay, "12:30", "13:30", "候補", 5},
            {"F", "東一區", kDay, "14:01", "16:00", "確認", 6},
            {"G", "東廳", QDate(2009, 12, 12), "12:00", "14:00", "取消", 7},
            {"H", "東廳", kDay.addDays(1), "12:00", "14:00", "已訂", 9, 12},
        });
        QVERIFY(!cs.isEmpty());
        addChildren(cs, "H", 20, 10, 10, kDay.addDays(1));
        const QString journal =
            line("new", "H", QString(), versionText(7),
                 QStringLiteral("{\"BookDate\":\"2099/01/10\",\"TblName\":\"松廳\",\"RsvCount\":10,\"RsvType\":\"已訂\"}"))
            + line("movedate", "H", versionText(7), versionText(8), QStringLiteral("{\"BookDate\":\"2099/01/11\"}"))
            + line("change", "H", versionText(8), versionText(9), QStringLiteral("{\"TblName\":\"東廳\",\"RsvCount\":12}"))
            + line("new", "X", QString(), versionText(20)) + line("delete", "X", versionText(20), QString());
        QString out;
        QCOMPARE(check(cs, journal, &out), 0);
        QVERIFY2(out.contains(QStringLiteral("nothing found")), qPrintable(out));
    }

    // Two desks, a few operations each: the run ends well, its committed operations are exactly
    // the operations of the journal, each line names an operation and a code, and the check reads
    // database and journal to its end (what it finds is the subject of the full run).
    void runJournalsEveryCommit_data() { testdb::AddKindRows(); }
    void runJournalsEveryCommit()
    {
        QFETCH(QString, kind);
        const QString cs = testdb::NewDatabase(kind);
        QVERIFY(!cs.isEmpty());
        const QString journal = journalFile();
        QString out;
        QCOMPARE(runBench({QStringLiteral("chaos"), QStringLiteral("--db"), cs, QStringLiteral("--workers"), QStringLiteral("2"),
                           QStringLiteral("--ops"), QStringLiteral("15"), QStringLiteral("--seed"), QStringLiteral("5"),
                           QStringLiteral("--journal"), journal},
                          &out),
                 0);
        const auto total = QRegularExpression(QStringLiteral("total +(\\d+) committed, (\\d+) refused")).match(out);
        QVERIFY2(total.hasMatch(), qPrintable(out));
        QCOMPARE(total.captured(1).toInt() + total.captured(2).toInt(), 30);
        QVERIFY2(total.captured(1).toInt() > 0, qPrintable(out));
        QFile f(journal);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QSet<QPair<int, int>> ops;
        for (const QByteArray &raw : f.readAll().split('\n')) {
            if (raw.isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(raw).object();
            QVERIFY2(!o.value(QStringLiteral("op")).toString().isEmpty() && !o.value(QStringLiteral("code")).toString().isEmpty(), raw.constData());
            QVERIFY2(o.value(QStringLiteral("set")).isObject(), raw.constData());
            ops.insert({o.value(QStringLiteral("worker")).toInt(), o.value(QStringLiteral("seq")).toInt()});
        }
        QCOMPARE(int(ops.size()), total.captured(1).toInt());
        const int checked = runBench({QStringLiteral("chaoscheck"), QStringLiteral("--db"), cs, QStringLiteral("--journal"), journal}, &out);
        QVERIFY2((checked == 0 || checked == 1) && out.contains(QStringLiteral("journal lines")), qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(tst_qmpbenchchaos)
#include "tst_qmpbenchchaos.moc"
