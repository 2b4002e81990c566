// qmpbench schedule [--db CONN] [--bookings N] [--notes K] [--runs R]: the monthly
// preparation schedule (fmViewSchedule) of a month with N bookings of K department notes
// each, filled into its grid, beside the floor: the schedule's statements with every
// value read as text and nothing else. The fixture is written inside a transaction that
// is rolled back at the end, so a given database is left as it was.
#include "CommandRegistry.h"
#include "qmpbench_support.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/data/Schema.h"
#include "ui/queries/fmViewSchedule.h"
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
int runSchedule(const QStringList &args)
{
    const int bookings = qMax(1, qmp::OptionValue(args, QStringLiteral("--bookings"), QStringLiteral("500")).toInt());
    const int notes = qMax(1, qmp::OptionValue(args, QStringLiteral("--notes"), QStringLiteral("10")).toInt());
    const int runs = qMax(1, qmp::OptionValue(args, QStringLiteral("--runs"), QStringLiteral("10")).toInt());
    QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    QTemporaryDir tmp;
    if (!bench::OpenBenchDb("schedule", db, tmp))
        return 1;
    qmp::CreateSchema(gvCnn, qmp::SchemaSet::Booking);
    gvCnn.begin();
    // A month far ahead: N bookings on its days 2..28, each with K notes 0..(K-1)*5 days ahead.
    const QDate first(2033, 5, 1);
    const char *funcs[] = {"婚宴", "尾牙", "會議"};
    const char *letters = "RGYBCM";
    for (const char *f : funcs)
        for (int k = 0; k < notes; ++k)
            gvCnn.exec(QStringLiteral("INSERT INTO RSVPRE (SpecFlag, PreDay, PreTitle, Dept, Remark, Remark1) VALUES (?, ?, ?, '部門', '', ?)"),
                       {QString::fromUtf8(f), k * 5, QStringLiteral("步驟%1").arg(k + 1), QString(QLatin1Char(letters[k % 6]))});
    for (int i = 0; i < bookings; ++i) {
        const QString code = QStringLiteral("203305-%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, TitlePrint, RsvType, FuncType) VALUES (?, ?, 'BENCH', ?, '已訂', ?)"),
                   {code, first.addDays(1 + i % 27), QStringLiteral("時程測試%1").arg(i + 1), QString::fromUtf8(funcs[i % 3])});
        for (int k = 0; k < notes; ++k)
            gvCnn.exec(QStringLiteral("INSERT INTO DEPTNOTE (RsvCode, PreDay, DeptNo, DeptName, DeptRmk, Remark, UserID) VALUES (?, ?, 'D', 'D', ?, '', 'bench')"),
                       {code, k * 5, QStringLiteral("步驟%1").arg(k + 1)});
    }

    fmViewSchedule w;
    w.Fill(first.year(), first.month());   // warms the statements and the file cache
    std::vector<double> fill, floor;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        w.Fill(first.year(), first.month());
        fill.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        bench::ReadAll(gvCnn, QStringLiteral("Select RsvCode , BookDate , TitlePrint ,FuncType From RsvBook  Where BookDate > ?  Order by RsvCode "), {first});
        bench::ReadAll(gvCnn, QStringLiteral("Select d.RsvCode , d.PreDay , d.DeptRmk from DeptNote d  Where d.RsvCode in (Select b.RsvCode From RsvBook b Where b.BookDate > ?)  Order by d.RsvCode , d.PreDay desc , d.rno "),
                {first});
        bench::ReadAll(gvCnn, QStringLiteral("Select SpecFlag , PreTitle , Remark1 From RsvPre Order by RNo "));
        floor.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(fill.begin(), fill.end());
    std::sort(floor.begin(), floor.end());
    const double f = fill[fill.size() / 2], fl = floor[floor.size() / 2];
    const int rows = w.fgList()->rows() - 1, cols = w.fgList()->cols();
    gvCnn.rollback();
    std::printf("database          %s\n", qUtf8Printable(gvCnn.provider()));
    std::printf("bookings          %d with %d notes each; grid %d rows x %d columns; runs %d (median)\n", bookings, notes, rows, cols, runs);
    std::printf("schedule filled   %.2f ms\n", f);
    std::printf("floor (3 queries) %.2f ms\n", fl);
    std::printf("ratio             %.2f\n", fl > 0 ? f / fl : 0.0);
    return 0;
}
}

static const qmp::RegisterCommand reg("schedule", "[--db \"<connection string>\"] [--bookings N] [--notes K] [--runs R]", runSchedule);
