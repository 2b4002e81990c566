/*
 * Helpers shared by the benchmark commands. RunWorkers starts this same program once per argument
 * list, waits for each worker's ready line (written by WaitForGo on the worker's side), then sends
 * "go" to all of them and times how long they take to finish. OpenBenchDb points the global error
 * and log files and gvCnn at a temporary folder and database. EventBooking builds a booking in
 * memory, and AddEventLookups writes the rows its placeholders look up into gvCnn, so the two are
 * used together.
 */
#include "qmpbench_support.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/data/Connection.h"
#include "core/documents/DocPlaceholders.h"
#include <QDate>
#include <cstdio>

namespace bench {

// A worker that fails to start is dropped; the ones started before it stay in *procs.
qint64 RunWorkers(const std::vector<QStringList> &arguments, int finishTimeoutMs, std::vector<std::unique_ptr<QProcess>> *procs,
                  QString *error)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QCoreApplication::applicationFilePath(), arguments[i]);
        if (!p->waitForStarted(30000)) {
            *error = QStringLiteral("worker %1 did not start").arg(i + 1);
            return -1;
        }
        procs->push_back(std::move(p));
    }
    // Every worker has its connection open before any of them begins.
    for (auto &p : *procs) {
        // Waits until a whole line has arrived, since output can come in pieces; each wait gets up
        // to 30 s.
        while (!p->canReadLine())
            if (!p->waitForReadyRead(30000)) {
                *error = QStringLiteral("a worker did not get ready: ") + QString::fromUtf8(p->readAllStandardError());
                return -1;
            }
        // The ready line is consumed, so later reads from *procs see only what the worker writes
        // after it.
        p->readLine();
    }
    // The clock starts only once every worker is ready, so process start-up and opening
    // connections are not counted.
    QElapsedTimer wall;
    wall.start();
    // Written through at once: QProcess only sends buffered input while someone waits on that process.
    for (auto &p : *procs) {
        p->write("go\n");
        p->waitForBytesWritten(10000);
    }
    // A timeout here is not an error: a worker still running after finishTimeoutMs just adds that
    // wait to the wall time.
    for (auto &p : *procs)
        p->waitForFinished(finishTimeoutMs);
    return wall.elapsed();
}

bool OpenBenchDb(const char *command, const QString &db, const QTemporaryDir &tmp)
{
    gvErrFile = tmp.path() + QStringLiteral("/QMPBENCH.ERR");
    gvLogFile = tmp.path() + QStringLiteral("/QMPBENCH.LOG");
    // With no connection given, a new SQLite file bench.db is created in tmp.
    const QString conn = db.isEmpty() ? QStringLiteral("Provider=SQLite;Data Source=") + tmp.path() + QStringLiteral("/bench.db") : db;
    if (!gvCnn.open(conn, true)) {
        std::fprintf(stderr, "qmpbench %s: %s\n", command, qUtf8Printable(gvCnn.lastError()));
        return false;
    }
    SetDBType(&gvCnn);
    return true;
}

long PeakMemoryKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The line reads like "VmHWM:   12345 kB": dropping the 6-character label, trimming, and
    // taking the first field gives 12345.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

bool WaitForGo()
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    QFile in;
    // Blocks until a line arrives; returns false if input ends first or the line does not start
    // with "go".
    return in.open(stdin, QIODevice::ReadOnly) && in.readLine().startsWith("go");
}

qmp::DocSnapshot EventBooking(int dishes)
{
    qmp::DocSnapshot s;
    s.boxes = {{"txtRsvCode", "209912-0001"}, {"txtTblName", "國際宴會廳"}, {"txtTitlePrint", "王林兩家聯姻喜宴"}, {"txtCorpName", "王大明"},
               {"txtContact", "王先生"}, {"txtTel", "02-2500-0000"}, {"txtMobil", "0912-345-678"}, {"txtRsvCount", "30"},
               {"txtRsvCountMax", "32"}, {"txtVegCount", "2"}, {"txtAmt", "16800"}, {"txtServiceRate", "10"}, {"txtTimeB", "18:00"},
               {"txtTimeE", "21:30"}, {"txtTimeCode", "2"}, {"txtBookDate", "2099/12/20"}, {"txtRsvName", "sales1"},
               {"txtSpecialNote", "主桌需加高桌面，舞台左側預留樂團位置。"}, {"txtRsvDate", "2099/01/05"}, {"txtDownPay", "50000"}};
    // Dish i gets a description when i % 3 == 0 and "S1" when i % 10 == 0; with 30 dishes that
    // gives 10 descriptions and 3 "S1" marks.
    for (int i = 0; i < dishes; ++i)
        s.dishes << qmp::menu::MakeDishRow({QString::number(i + 1), QStringLiteral("精選佳餚第%1道").arg(i + 1),
                                            i % 3 == 0 ? QStringLiteral("主廚特製醬汁佐時令蔬菜") : QString(), QString(),
                                            i % 10 == 0 ? QStringLiteral("S1") : QString(), QStringLiteral("K2")});
    static const char *const names[] = {"[酒水]紅酒", "[酒水]啤酒", "[V]素食套餐", "[花藝]桌花", "投影機", "無線麥克風", "舞台", "紅地毯", "氣球佈置", "香檳塔"};
    static const char *const remarks[] = {"", "EQ", "DF", "LQ", "", "EQ1"};
    for (int i = 0; i < 20; ++i) {
        qmp::RentRow r;
        // The ten names repeat, and the second ten get a "B" suffix, so all 20 names differ.
        r[qmp::RentEqptName] = QString::fromUtf8(names[i % 10]) + (i >= 10 ? QStringLiteral("B") : QString());
        r[qmp::RentUnit] = QStringLiteral("組");
        r[qmp::RentQty] = QString::number(i % 4);
        r[qmp::RentPrice] = QString::number(i * 100);
        // Amount equals quantity times price: i = 5 gives quantity 1, price 500, amount 500.
        r[qmp::RentAmt] = QString::number((i % 4) * i * 100);
        r[qmp::RentRemark] = QString::fromLatin1(remarks[i % 6]);
        s.rent.push_back(r);
    }
    static const char *const depts[] = {"宴會備註", "EO備註", "新郎父親", "菜式備註", "雜項備註", "出納備註", "現場備註"};
    for (int i = 0; i < 20; ++i) {
        qmp::NoteRow n;
        // Days before the event count down from 20 to 1, while the departments repeat every 7
        // rows.
        n[qmp::NotePreDay] = QString::number(20 - i);
        n[qmp::NoteDeptName] = QString::fromUtf8(depts[i % 7]);
        n[qmp::NoteDeptRmk] = QStringLiteral("第%1項備註：請各部門配合辦理").arg(i + 1);
        s.notes.push_back(n);
    }
    return s;
}

void AddEventLookups()
{
    // These rows match EventBooking's boxes: the sign for sales1, kitchen K2 of its dishes, its
    // hall, and booking 209912-0001 on 2099/12/20.
    gvCnn.exec(QStringLiteral("insert into xxCode (CodeType, Code, Dscp, Remark) values ('rsvsign', 'sales1', '0912-345-678', '王美玲 敬上')"));
    gvCnn.exec(QStringLiteral("insert into xxCode (CodeType, Code, Dscp) values ('KPType', 'K2', '中廚房')"));
    gvCnn.exec(QStringLiteral("insert into TBLAREA (AreaNo, AreaName) values ('A', '一樓')"));
    gvCnn.exec(QStringLiteral("insert into TblInfo (TblName, TblType, AreaNo) values ('國際宴會廳', 'R', 'A')"));
    gvCnn.exec(QStringLiteral("insert into RSVBOOK (RsvCode, TblName, BookDate) values ('209912-0001', '國際宴會廳', ?)"), {QDate(2099, 12, 20)});
}

qint64 ReadAll(DbConn &cnn, const QString &sql, const QVariantList &params)
{
    qint64 cells = 0;
    QSqlQuery q = cnn.query(sql, params);
    const int n = q.record().count();
    while (q.next())
        for (int i = 0; i < n; ++i)
            cells += q.value(i).toString().size() >= 0;
    return cells;
}

}
