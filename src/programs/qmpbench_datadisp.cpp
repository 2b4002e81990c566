// qmpbench datadisp [--db CONN] [--times N]: the booking window showing one booking with
// 30 dishes, 20 equipment rows and 20 department notes N times in a row (as when the user
// walks the result list), against the floor: the same statements run bare, every value
// read as text. Prints the medians, their ratio and the resident memory before and after.
// With --db the database must hold the booking schema and halls (qmpadmin init / demo); the
// benchmark adds its own booking group "209912-9999..." and removes it at the end.
#include "core/booking/BookingStore.h"
#include "CommandRegistry.h"
#include "qmpbench_support.h"
#include "core/booking_items/DeptNotes.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "core/base/Globals.h"
#include "core/data/Schema.h"
#include "ui/booking/fmQMP460.h"
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
// Returns the number that follows key on the matching line of /proc/self/status, which the kernel
// gives in kB: for "VmRSS:   51200 kB" the part after the key is trimmed to "51200 kB" and its
// first word gives 51200. Gives -1 when the file cannot be opened or no line starts with key.
long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

// Every row the benchmark writes has a RsvCode that starts with this code, so a single prefix
// match in removeBenchRows finds the main booking and its other-hall rows alike.
const QString kCode = QStringLiteral("209912-9999");

void removeBenchRows()
{
    // Deletes by prefix (kCode followed by %) in all four tables, so "209912-9999-1" and
    // "209912-9999-2" go together with "209912-9999".
    for (const char *t : {"RSVBOOK", "RSVRENT", "RSVTRITEM", "DEPTNOTE"})
        gvCnn.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t) + QStringLiteral(" WHERE RsvCode LIKE ?"), {kCode + QStringLiteral("%")});
}

// Builds one booking group: up to three halls, taken in RNo order, get one RSVBOOK row each. Only
// the first row, which uses kCode itself, gets the 30 dishes, 20 equipment rows and 20 department
// notes. Returns false, having written nothing, when TblInfo has no halls.
bool addBenchBooking()
{
    QStringList halls;
    QSqlQuery h = gvCnn.query(QStringLiteral("SELECT TblName FROM TblInfo ORDER BY RNo"));
    while (h.next() && halls.size() < 3)
        halls << h.value(0).toString();
    if (halls.isEmpty())
        return false;
    // Clears rows left by an earlier run that stopped before its cleanup, so the inserts below
    // never meet an existing code.
    removeBenchRows();
    const QDate day(2099, 12, 24);
    const QString ins = QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, RsvType, TimeCode, TimeB, TimeE, CorpName, Contact, "
                                       "Tel, TakeDate, KeepDay, Amt, RsvCount, TitlePrint) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // With three halls this gives codes 209912-9999, 209912-9999-1 and 209912-9999-2, dated 24, 25
    // and 26 December 2099.
    for (int i = 0; i < halls.size(); ++i)
        gvCnn.exec(ins, {i == 0 ? kCode : kCode + QStringLiteral("-%1").arg(i), day.addDays(i), halls[i], QStringLiteral("保留"),
                         QStringLiteral("2"), QStringLiteral("18:00"), QStringLiteral("21:30"), QStringLiteral("效能測試股份有限公司"),
                         QStringLiteral("王大明"), QStringLiteral("02-1234-5678"), QDate(2099, 12, 1), 7, 12000, 30,
                         QStringLiteral("效能測試尾牙")});
    for (int i = 1; i <= 30; ++i)
        gvCnn.exec(QStringLiteral("INSERT INTO RSVTRITEM (RsvCode, ItemNo, ItemName, DscpName, ForeignName, ItemType, KPtype, ItemCode, Remark) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {kCode, i, QStringLiteral("佛跳牆%1").arg(i), QStringLiteral("說明"), QStringLiteral("Dish %1").arg(i), QString(),
                    QStringLiteral("K1"), QStringLiteral("I%1").arg(i), QStringLiteral("1000")});
    for (int i = 1; i <= 20; ++i) {
        // arg(i, 3, 10, '0') pads the equipment numbers to E001 through E020.
        gvCnn.exec(QStringLiteral("INSERT INTO RSVRENT (RsvCode, BookDate, EqptNo, EqptName, RentUnit, RentQty, RentPrice, RentAmt, RentTimeB, "
                                  "RentTimeE, Remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {kCode, day, QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("投影機%1").arg(i), QStringLiteral("台"), 2,
                    1500, 3000, QStringLiteral("18:00"), QStringLiteral("21:30"), QString()});
        gvCnn.exec(QStringLiteral("INSERT INTO DEPTNOTE (RsvCode, PreDay, DeptNo, DeptName, DeptRmk, Remark, UserID) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {kCode, i, QStringLiteral("D%1").arg(i), QStringLiteral("廚房"), QStringLiteral("備料第%1項").arg(i), QString(), QStringLiteral("bench")});
    }
    return true;
}

int runDataDisp(const QStringList &args)
{
    const int times = qmp::OptionValue(args, QStringLiteral("--times"), QStringLiteral("200")).toInt();
    QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    // The error file, log file and settings file all point into this temporary folder, which is
    // removed when tmp goes out of scope at the end of the function.
    QTemporaryDir tmp;
    gvErrFile = tmp.path() + QStringLiteral("/QMPBENCH.ERR");
    gvLogFile = tmp.path() + QStringLiteral("/QMPBENCH.LOG");
    qputenv("QMP_SETTINGS", (tmp.path() + QStringLiteral("/settings.ini")).toLocal8Bit());
    // Without --db, a new SQLite file in the temporary folder gets the booking schema and 120 demo
    // bookings, so the hall lookup in addBenchBooking finds rows.
    if (db.isEmpty()) {
        db = QStringLiteral("Provider=SQLite;Data Source=") + tmp.path() + QStringLiteral("/bench.db");
        if (!gvCnn.open(db, true)) {
            std::fprintf(stderr, "qmpbench datadisp: %s\n", qUtf8Printable(gvCnn.lastError()));
            return 1;
        }
        qmp::CreateSchema(gvCnn, qmp::SchemaSet::Booking);
        qmp::FillDemoBookingDb(gvCnn, QDate::currentDate(), 120);
    } else if (!gvCnn.open(db)) {
        std::fprintf(stderr, "qmpbench datadisp: %s\n", qUtf8Printable(gvCnn.lastError()));
        return 1;
    }
    SetDBType(&gvCnn);
    if (!addBenchBooking()) {
        std::fprintf(stderr, "qmpbench datadisp: the database has no halls (run qmpadmin init and demo first)\n");
        return 1;
    }
    // Declared only after the bench rows exist. Its destructor runs on every later return,
    // including the error return after the warm-up, and deletes those rows.
    struct Cleanup { ~Cleanup() { removeBenchRows(); } } cleanup;

    gvGrpID = QStringLiteral("ADMIN");
    gvUserID = QStringLiteral("bench");
    gvAFlag = QStringLiteral("Y");
    fmQMP460 w;
    w.resize(1280, 860);
    w.InitForm();
    w.show();

    // The floor: the statements DataDisp runs, bare.
    const qmp::GridQuery rent = qmp::RentRowsOf(kCode);
    const qmp::GridQuery dishes = qmp::DishRowsOf(kCode);
    const qmp::GridQuery notes = qmp::DeptNotesOf(kCode);
    // One pass of the floor: the same four statements read bare through bench::ReadAll, plus the
    // lookup of the group's other halls. It returns the total of cells and halls.
    auto floorOnce = [&] {
        qint64 cells = bench::ReadAll(gvCnn, QStringLiteral("SELECT * FROM RSVBOOK WHERE RsvCode = ?"), {kCode});
        cells += bench::ReadAll(gvCnn, rent.sql, rent.params);
        cells += bench::ReadAll(gvCnn, dishes.sql, dishes.params);
        cells += bench::ReadAll(gvCnn, notes.sql, notes.params);
        cells += qmp::OtherHallsOfGroup(gvCnn, kCode).size();
        return cells;
    };
    // Warm both sides once.
    floorOnce();
    if (!w.DataDisp(kCode)) {
        std::fprintf(stderr, "qmpbench datadisp: DataDisp found no booking\n");
        return 1;
    }
    const long rssStart = statusKb("VmRSS:");
    const long peakStart = statusKb("VmHWM:");
    std::vector<qint64> shown, bare;
    QElapsedTimer t;
    // Each iteration times the window first and then the floor, so both sides run under the same
    // conditions throughout the run.
    for (int i = 0; i < times; ++i) {
        t.start();
        w.DataDisp(kCode);
        shown.push_back(t.nsecsElapsed());
        t.start();
        floorOnce();
        bare.push_back(t.nsecsElapsed());
    }
    const long rssEnd = statusKb("VmRSS:");
    const long peakEnd = statusKb("VmHWM:");
    // The samples are in nanoseconds, so dividing by 1e6 gives milliseconds.
    const double mShown = bench::Median(shown) / 1e6, mBare = bench::Median(bare) / 1e6;
    std::printf("database          %s\n", qUtf8Printable(gvCnn.kind()));
    std::printf("bookings shown    %d (30 dishes, 20 equipment rows, 20 notes, 2 other halls)\n", times);
    std::printf("DataDisp median   %.3f ms\n", mShown);
    std::printf("floor median      %.3f ms\n", mBare);
    // Prints 0 when the floor median is 0, which avoids a division by zero. For example, 3.0 ms
    // against 1.5 ms prints 2.00.
    std::printf("ratio             %.2f (goal <= 2)\n", mBare > 0 ? mShown / mBare : 0.0);
    // statusKb gives kB, so dividing by 1024 gives MB. A -1 from a failed read prints as -0.0.
    std::printf("resident memory   %.1f MB at start, %.1f MB at end\n", rssStart / 1024.0, rssEnd / 1024.0);
    std::printf("peak memory       %.1f MB at start, %.1f MB at end\n", peakStart / 1024.0, peakEnd / 1024.0);
    return 0;
}
}

// Registers the command under the name "datadisp" with its usage text and runDataDisp as the
// handler.
static const qmp::RegisterCommand reg("datadisp", "[--db \"<connection string>\"] [--times N]", runDataDisp);
