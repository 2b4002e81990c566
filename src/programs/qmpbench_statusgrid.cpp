// qmpbench statusgrid [--db CONN] [--halls N] [--days D] [--runs R]: the booking status
// windows on N halls with 10 bookings each over D days: fmQryBook1 ("訂席狀況查詢", the
// halls of the busiest day) and fmQryBook2 ("訂席期間查詢", one hall over the D days),
// each opened and queried, beside the floor: the same statements with every value read
// as text and nothing else. The fixture is written inside a transaction that is rolled
// back at the end, so a given database is left as it was.
#include "CommandRegistry.h"
#include "qmpbench_support.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/data/Schema.h"
#include "ui/queries/fmQryBook1.h"
#include "ui/queries/fmQryBook2.h"
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <cstdio>

namespace {
template <class F> double medianMs(int runs, F &&f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer e;
        e.start();
        f();
        t.push_back(double(e.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

int runStatusGrid(const QStringList &args)
{
    const int halls = qMax(1, qmp::OptionValue(args, QStringLiteral("--halls"), QStringLiteral("60")).toInt());
    const int days = qBound(1, qmp::OptionValue(args, QStringLiteral("--days"), QStringLiteral("31")).toInt(), 366);
    const int runs = qMax(1, qmp::OptionValue(args, QStringLiteral("--runs"), QStringLiteral("30")).toInt());
    QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    QTemporaryDir tmp;
    if (!bench::OpenBenchDb("statusgrid", db, tmp))
        return 1;
    qmp::CreateSchema(gvCnn, qmp::SchemaSet::Booking);
    gvCnn.begin();
    // Slots every hour from 08:00 to 22:00, the statuses, N halls (every fifth one the
    // sub-hall of the one before) and 10 bookings per hall, on every third day.
    for (int h = 8; h <= 22; ++h)
        gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp, Remark) VALUES ('BookTime', ?, ?, '')"),
                   {QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')), QStringLiteral("BENCH")});
    const char *st[][2] = {{"已訂", "G"}, {"確認", "R"}, {"保留", "Y"}, {"候補", "C"}};
    for (const auto &s : st)
        gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp, Remark) VALUES ('RsvType', ?, ?, ?)"),
                   {QStringLiteral("B") + QString::fromUtf8(s[0]), QString::fromUtf8(s[0]), QString::fromLatin1(s[1])});
    auto hallName = [](int i) { return QStringLiteral("BENCH廳%1").arg(i + 1, 3, 10, QLatin1Char('0')); };
    for (int i = 0; i < halls; ++i)
        gvCnn.exec(QStringLiteral("INSERT INTO TblInfo (TblName, TblType, AreaNo, TblNo, Remark) VALUES (?, 'R', 'Z', ?, ?)"),
                   {hallName(i), 9000 + i, i % 5 == 4 ? hallName(i - 1) : QString()});
    const QDate first(2031, 3, 1);
    const int bookings = halls * 10;
    for (int i = 0; i < bookings; ++i) {
        const int h = i % halls, k = i / halls;
        const int startHour = 9 + (k % 3) * 4;
        gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, TitlePrint, RsvType, TimeB, TimeE) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {QStringLiteral("203103-%1").arg(i + 1, 4, 10, QLatin1Char('0')), first.addDays((k * 3) % days), hallName(h),
                    QStringLiteral("測試宴會%1").arg(i), QString::fromUtf8(st[i % 4][0]),
                    QStringLiteral("%1:30").arg(startHour, 2, 10, QLatin1Char('0')),
                    QStringLiteral("%1:00").arg(startHour + 3, 2, 10, QLatin1Char('0'))});
    }
    const QDate last = first.addDays(days - 1);
    const QString d1 = first.toString(QStringLiteral("yyyy/MM/dd"));

    uiStatusFrame::execHook = [](uiStatusFrame *) {};
    // Opening a window builds its grid (and, for the day, the hall tree) once; every
    // "查詢" after that is what is measured, against its statements alone.
    auto openDay = [&] { auto *w = new fmQryBook1; w->ShowForm(d1); return w; };
    auto openPeriod = [&] { auto *w = new fmQryBook2; w->ShowForm(hallName(0), d1, last.toString(QStringLiteral("yyyy/MM/dd"))); return w; };
    delete openDay();   // warms the statements and the file cache
    const double dayOpen = medianMs(qMin(runs, 10), [&] { delete openDay(); });
    std::unique_ptr<fmQryBook1> w1(openDay());
    const double day = medianMs(runs, [&] { w1->cmdQry_Click(); });
    const double dayFloor = medianMs(runs, [&] {
        bench::ReadAll(gvCnn, QStringLiteral("Select Dscp, Remark From xxCode  Where CodeType = ? Order by RNo "), {QStringLiteral("RsvType")});
        bench::ReadAll(gvCnn, QStringLiteral("select RsvCode, TblName, TitlePrint, RsvType, TimeB, TimeE from RSVBook  Where  BookDate = ?  Order by RsvCode "), {first});
    });
    const std::vector<qmp::HallNode> hallTree = qmp::ReadHallTree(gvCnn);
    const QStringList slotCodes = qmp::ReadTimeSlots(gvCnn);
    const double dayCore = medianMs(runs, [&] {
        qmp::DayStatus st;
        qmp::ReadDayStatus(gvCnn, first, hallTree, slotCodes, 0xFFFFFF, st);
    });
    int placed = 0;
    for (int r = 1; r < w1->fgList()->rows(); ++r)
        for (int c = 1; c < w1->fgList()->cols() - 1; ++c)
            if (!w1->fgList()->textMatrix(r, c).isEmpty()) {
                ++placed;
                break;
            }
    const double periodOpen = medianMs(qMin(runs, 10), [&] { delete openPeriod(); });
    std::unique_ptr<fmQryBook2> w2(openPeriod());
    const double period = medianMs(runs, [&] { w2->cmdQry_Click(); });
    const double periodFloor = medianMs(runs, [&] {
        bench::ReadAll(gvCnn, QStringLiteral("Select count(*) from TblInfo  Where TblName = ? "), {hallName(0)});
        bench::ReadAll(gvCnn, QStringLiteral("Select Dscp, Remark From xxCode  Where CodeType = ? Order by RNo "), {QStringLiteral("RsvType")});
        bench::ReadAll(gvCnn, QStringLiteral("select RsvCode, TblName, TitlePrint, RsvType, TimeB, TimeE, BookDate from RSVBook  Where  TblName = ?   And  BookDate >= ? And BookDate <= ?  Order by BookDate , RsvCode "),
                {hallName(0), first, last});
    });
    const int periodRows = w2->fgList()->rows() - 1;
    const double periodCore = medianMs(runs, [&] {
        qmp::PeriodStatus st;
        qmp::HallExists(gvCnn, hallName(0));
        qmp::ReadPeriodStatus(gvCnn, hallName(0), first, last, slotCodes, 0xFFFFFF, st);
    });
    w1.reset();
    w2.reset();
    uiStatusFrame::execHook = nullptr;
    gvCnn.rollback();
    std::printf("database          %s\n", qUtf8Printable(gvCnn.provider()));
    std::printf("halls             %d, bookings %d over %d days, runs %d (median)\n", halls, bookings, days, runs);
    std::printf("fmQryBook1 查詢    %.2f ms   floor %.2f ms   ratio %.2f   (%d halls booked; opening the window %.2f ms)\n", day,
                dayFloor, dayFloor > 0 ? day / dayFloor : 0.0, placed, dayOpen);
    std::printf("fmQryBook2 查詢    %.2f ms   floor %.2f ms   ratio %.2f   (%d days; opening the window %.2f ms)\n", period,
                periodFloor, periodFloor > 0 ? period / periodFloor : 0.0, periodRows, periodOpen);
    std::printf("rules alone       day %.2f ms (ratio %.2f), period %.2f ms (ratio %.2f)\n", dayCore,
                dayFloor > 0 ? dayCore / dayFloor : 0.0, periodCore, periodFloor > 0 ? periodCore / periodFloor : 0.0);
    return 0;
}
}

static const qmp::RegisterCommand reg("statusgrid", "[--db \"<connection string>\"] [--halls N] [--days D] [--runs R]", runStatusGrid);
