// qmpbench copydays: the many-day copy of one booking over N days, beside the floor of the same
// N copy rows inserted bare in one transaction.
//   qmpbench copydays --days 180 --db "<connection string>" [--runs 5]
// Each run copies a fresh source booking (its own hall, tagged with the run) over the days, in
// one transaction with the per-date locks, the slot re-checked per day and a code drawn per copy;
// the floor inserts the same copy records with ADD_RSVBOOK in one transaction. It asserts (exit
// code 1) that every run stored one copy per day but the source's own, each in its own date and
// numbered 1..N-1 without gaps. It reports copies per second and the median ratio (goal <= 3).
// The schema is made where missing; the halls and bookings stay in the database (dates in 2098).
#include "qmpbench_support.h"
#include "core/booking/BookingCopy.h"
#include "CommandRegistry.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/QmpError.h"
#include "core/data/Schema.h"
#include "core/data/fdRSVBOOK.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void out(const QString &s) { fputs(qUtf8Printable(s + QLatin1Char('\n')), stdout); }
void err(const QString &s) { fputs(qUtf8Printable(s + QLatin1Char('\n')), stderr); }

int runCopyDays(const QStringList &args)
{
    const QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    const int days = qmp::OptionValue(args, QStringLiteral("--days"), QStringLiteral("180")).toInt();
    const int runs = qmp::OptionValue(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt();
    if (db.isEmpty() || days < 2 || days > qmp::kMaxCopyDays || runs < 1) {
        err(QStringLiteral("usage: qmpbench copydays --days N (2..%1) --db \"<connection string>\" [--runs R]").arg(qmp::kMaxCopyDays));
        return 64;
    }
    QTemporaryDir tmp;
    gvErrFile = tmp.path() + QStringLiteral("/QMPBENCH.ERR");
    gvLogFile = tmp.path() + QStringLiteral("/QMPBENCH.LOG");
    if (!gvCnn.open(db, true)) {
        err(QStringLiteral("copydays: cannot open the database: ") + gvCnn.lastError());
        return 2;
    }
    SetDBType(&gvCnn);
    const QString tag = QStringLiteral("C%1-%2").arg(QDateTime::currentDateTime().toString(QStringLiteral("MMddHHmmss")))
                            .arg(QCoreApplication::applicationPid() % 1000);
    const QDate first(2098, 1, 1);
    const QDate last = first.addDays(days - 1);
    const QDate own = first.addDays(days / 2);
    qmp::CopyContext ctx;
    ctx.userId = QStringLiteral("bench");
    ctx.progId = QStringLiteral("QMPBENCH");

    std::vector<double> copyUs, floorUs;
    int bad = 0;
    try {
        qmp::CreateSchema(gvCnn, qmp::SchemaSet::Booking);
        for (int run = 0; run < runs; ++run) {
            const QString hall = tag + QStringLiteral("廳%1").arg(run);
            // "9ppppp-rrrr": a main booking code of 11 characters of this process and run.
            const QString source = QStringLiteral("9%1-%2").arg(QCoreApplication::applicationPid() % 100000, 5, 10, QLatin1Char('0'))
                                       .arg(run, 4, 10, QLatin1Char('0'));
            gvCnn.exec(QStringLiteral("INSERT INTO TblInfo (TblName, TblType, AreaNo, TblNo, TblSeat, Remark) VALUES (?, 'R', 'CB', ?, 100, '')"),
                       {hall, run + 1});
            gvCnn.exec(QStringLiteral("DELETE FROM RSVBOOK WHERE RsvCode LIKE ?"), {source + QStringLiteral("%")});
            gvCnn.exec(QStringLiteral("DELETE FROM xxNO WHERE NoCode = 'TR' AND NoBy = ?"), {source});
            gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, RsvType, TimeB, TimeE, TimeCode, TitlePrint, "
                                      "CorpName, Contact, RsvCount, Amt) VALUES (?, ?, ?, ?, '18:00', '21:30', '2', ?, ?, ?, 20, 12000)"),
                       {source, own, hall, QStringLiteral("已訂"), QStringLiteral("多日複製測試"), QStringLiteral("測試公司"),
                        QStringLiteral("測試聯絡人")});

            QElapsedTimer t;
            t.start();
            const qmp::CopyResult r = qmp::CopyBookingToDays(gvCnn, source, first, last, ctx);
            copyUs.push_back(double(t.nsecsElapsed() / 1000));
            if (!r.ok()) {
                err(QStringLiteral("copydays: the copy failed: ") + r.message);
                return 1;
            }
            // One copy per day but the source's own, numbered 1..N-1 in date order.
            QSqlQuery q = gvCnn.query(QStringLiteral("SELECT RsvCode, BookDate FROM RSVBOOK WHERE RsvCode LIKE ? ORDER BY BookDate"),
                                      {source + QStringLiteral("-%")});
            int n = 0;
            QDate expect = first;
            while (q.next()) {
                if (expect == own)
                    expect = expect.addDays(1);
                ++n;
                if (q.value(0).toString().trimmed() != source + QStringLiteral("-%1").arg(n)
                    || qmp::ToDateTime(q.value(1)).date() != expect)
                    ++bad;
                expect = expect.addDays(1);
            }
            if (n != days - 1 || int(r.codes.size()) != days - 1)
                ++bad;

            // The floor: the same copy records inserted bare in one transaction.
            QSqlQuery sq = gvCnn.query(QStringLiteral("SELECT * FROM RSVBOOK WHERE RsvCode = ?"), {source});
            if (!sq.next())
                return 1;
            const RsvBookRecord model = qmp::CopyRecordOf(sq.record());
            sq.finish();
            t.restart();
            {
                DbTransaction tx(gvCnn);
                for (int i = 0; i < days; ++i) {
                    RsvBookRecord rec = model;
                    rec.RSVCODE = source + QStringLiteral("+%1").arg(i + 1);
                    rec.BookDate = first.addDays(i);
                    if (!ADD_RSVBOOK(rec, gvCnn)) {
                        err(QStringLiteral("copydays: a bare insert failed: ") + gvMsg);
                        return 1;
                    }
                }
                tx.commit();
            }
            floorUs.push_back(double(t.nsecsElapsed() / 1000));
        }
    } catch (const QmpError &e) {
        err(QStringLiteral("copydays: ") + e.description);
        return 2;
    }
    const double copyMed = bench::Median(copyUs), floorMed = bench::Median(floorUs);
    const double ratio = floorMed > 0 ? copyMed / floorMed : 0;
    out(QStringLiteral("database    %1").arg(gvCnn.provider()));
    out(QStringLiteral("range       %1 days (%2 - %3), %4 copies per run, median of %5 runs")
            .arg(days).arg(first.toString(QStringLiteral("yyyy/MM/dd")), last.toString(QStringLiteral("yyyy/MM/dd"))).arg(days - 1).arg(runs));
    out(QStringLiteral("copy        %1 ms, %2 copies/s").arg(copyMed / 1000.0, 0, 'f', 1)
            .arg(copyMed > 0 ? double(days - 1) * 1e6 / copyMed : 0, 0, 'f', 0));
    out(QStringLiteral("bare        %1 ms for %2 inserts in one transaction").arg(floorMed / 1000.0, 0, 'f', 1).arg(days));
    out(QStringLiteral("ratio       %1 (goal <= 3)").arg(ratio, 0, 'f', 2));
    out(QStringLiteral("wrong       %1 runs with a missing, extra or misnumbered copy").arg(bad));
    out(bad == 0 ? QStringLiteral("result      OK") : QStringLiteral("result      FAILED"));
    return bad == 0 ? 0 : 1;
}

const qmp::RegisterCommand reg("copydays", "--days N --db \"<connection string>\" [--runs R]", runCopyDays);
}
