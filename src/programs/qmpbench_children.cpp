// qmpbench children [--db CONN] [--rows N] [--runs R]: showing a booking with N equipment rows
// and N department notes (the equipment tab's DataDisp and the notes tab's DispDeptNote)
// beside the floor: the same two queries with every value read as text and nothing else.
// Without --db a new SQLite file is used; with --db the schema is made where missing and
// the bench booking (code 209912-xxxx) is removed again afterwards. Exit code 2 when the
// median ratio passes 1.5.
#include "CommandRegistry.h"
#include "qmpbench_support.h"
#include "core/data/DbConn.h"
#include "core/booking_items/DeptNotes.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/data/Connection.h"
#include "core/base/Helpers.h"
#include "core/base/QmpError.h"
#include "core/booking_items/RentItems.h"
#include "core/booking/BookingStore.h"
#include "core/data/Schema.h"
#include "ui/booking_items/uiDeptNoteTab.h"
#include "ui/booking_items/uiRentTab.h"
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
// Fills the bench booking with equal numbers of equipment rows and notes, then for each run times
// the two plain reads and then the two tab refreshes. It checks how many rows the tabs show,
// prints the medians, and returns 0 or 2 by the ratio, or 1 on any failure.
int runChildren(const QStringList &args)
{
    // A non-numeric --rows gives 0, so the booking has no children and the row check below expects
    // 0 shown rows.
    const int rows = qmp::OptionValue(args, QStringLiteral("--rows"), QStringLiteral("200")).toInt();
    // Clamped to at least 1, so each vector handed to bench::Median has at least one value.
    const int runs = qMax(1, qmp::OptionValue(args, QStringLiteral("--runs"), QStringLiteral("30")).toInt());
    QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    // tmp lives until return, so anything OpenBenchDb places in it outlasts the timed runs.
    QTemporaryDir tmp;
    if (!bench::OpenBenchDb("children", db, tmp))
        return 1;
    // bounded(1000, 10000) draws 1000..9999, so the code is always 11 characters, e.g.
    // 209912-4821.
    const QString code = QStringLiteral("209912-%1").arg(QRandomGenerator::global()->bounded(1000, 10000));
    const QString bookDate = QStringLiteral("2099/12/20");
    // Deletes the two child tables before RSVBOOK. It is called on every exit after the booking
    // insert is attempted, including the row-count failure.
    auto cleanup = [&] {
        for (const char *t : {"RSVRENT", "DEPTNOTE", "RSVBOOK"})
            gvCnn.tryExec(QStringLiteral("DELETE FROM %1 WHERE RsvCode = ?").arg(QString::fromLatin1(t)), {code});
    };
    try {
        qmp::CreateSchema(gvCnn, qmp::SchemaSet::Booking);
        gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TimeB, TimeE) VALUES (?, ?, '18:00', '21:30')"),
                   {code, QDate(2099, 12, 20)});
        std::vector<qmp::RentRow> rent;
        std::vector<qmp::NoteRow> notes;
        // Quantity cycles 1..5 and price rises by 10 per row: for i = 7 the quantity is 3, the
        // price 570, and the amount is RentAmountText(3, 570).
        for (int i = 0; i < rows; ++i) {
            qmp::RentRow r = qmp::NewRentRow({code, bookDate, QStringLiteral("18:00"), QStringLiteral("21:30")});
            // Zero-padded to four digits, e.g. i = 7 gives E0007.
            r[qmp::RentEqptNo] = QStringLiteral("E%1").arg(i, 4, 10, QLatin1Char('0'));
            r[qmp::RentEqptName] = QStringLiteral("設備 %1 號").arg(i);
            r[qmp::RentUnit] = QStringLiteral("組");
            r[qmp::RentQty] = QString::number(1 + i % 5);
            r[qmp::RentPrice] = QString::number(500 + i * 10);
            r[qmp::RentAmt] = qmp::RentAmountText(1 + i % 5, 500 + i * 10);
            r[qmp::RentRemark] = QStringLiteral("工程部");
            rent.push_back(r);
            qmp::NoteRow n = qmp::NewNoteRow(QStringLiteral("廚房"), QStringLiteral("bench"));
            // PreDay cycles 0..30.
            n[qmp::NotePreDay] = QString::number(i % 31);
            n[qmp::NoteDeptRmk] = QStringLiteral("事項 %1：確認桌數與菜單").arg(i);
            notes.push_back(n);
        }
        // The callback given to WriteDeptNote returns false for every argument; a false result
        // from either writer reports gvMsg and removes the partial rows.
        if (!qmp::WriteRsvRent(gvCnn, rent, code, bookDate, QStringLiteral("18:00"), QStringLiteral("21:30"))
            || !qmp::WriteDeptNote(gvCnn, notes, code, [](const QString &) { return false; })) {
            std::fprintf(stderr, "qmpbench children: writing the bench rows failed: %s\n", qUtf8Printable(gvMsg));
            cleanup();
            return 1;
        }
    } catch (const QmpError &e) {
        std::fprintf(stderr, "qmpbench children: %s\n", qUtf8Printable(e.description));
        cleanup();
        return 1;
    }

    // Both tabs read their context through lambdas that capture code and bookDate by reference;
    // those locals are declared earlier, so they outlive the tabs.
    uiRentTab rentTab([&] { return qmp::RentContext{code, bookDate, QStringLiteral("18:00"), QStringLiteral("21:30")}; });
    uiDeptNoteTab noteTab([&] { return uiDeptNoteTab::Context{code, bookDate}; });
    rentTab.resize(900, 500);
    noteTab.resize(900, 500);
    rentTab.show();
    noteTab.show();
    // rq and nq carry the SQL and parameters of the same queries the tabs display.
    const qmp::GridQuery rq = qmp::RentRowsOf(code), nq = qmp::DeptNotesOf(code);
    // Warm both sides once.
    bench::ReadAll(gvCnn, rq.sql, rq.params);
    bench::ReadAll(gvCnn, nq.sql, nq.params);
    rentTab.DataDisp(code);
    noteTab.DispDeptNote(code, bookDate);

    // Within a run, the floor is timed first and the tabs second, with one timer restarted between
    // them.
    std::vector<double> floorMs, tabMs, ratios;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        bench::ReadAll(gvCnn, rq.sql, rq.params);
        bench::ReadAll(gvCnn, nq.sql, nq.params);
        const double f = t.nsecsElapsed() / 1e6;
        t.restart();
        rentTab.DataDisp(code);
        noteTab.DispDeptNote(code, bookDate);
        const double g = t.nsecsElapsed() / 1e6;
        floorMs.push_back(f);
        tabMs.push_back(g);
        // A floor of 0 ms records ratio 0 to avoid division by zero, which pulls the median down.
        ratios.push_back(f > 0 ? g / f : 0);
    }
    // One grid row is subtracted before comparing with rows. The count is taken before cleanup, so
    // the bench rows are gone even when this check fails.
    const int shownRent = rentTab.grid()->rows() - 1, shownNotes = noteTab.grid()->rows() - 1;
    cleanup();
    if (shownRent != rows || shownNotes != rows) {
        std::fprintf(stderr, "qmpbench children: shown %d equipment rows and %d notes, expected %d\n", shownRent, shownNotes, rows);
        return 1;
    }
    // The median of the per-run ratios, not the ratio of the medians: ratios 1.2, 1.4 and 1.9 give
    // 1.4 and exit code 0.
    const double ratio = bench::Median(ratios);
    std::printf("database          %s\n", qUtf8Printable(gvCnn.provider()));
    std::printf("rows              %d equipment rows, %d notes, %d runs\n", rows, rows, runs);
    std::printf("floor (read)      median %.2f ms\n", bench::Median(floorMs));
    std::printf("tabs shown        median %.2f ms (DataDisp + DispDeptNote, due dates, column sizes)\n", bench::Median(tabMs));
    std::printf("ratio tabs/floor  median %.2f (bound 1.5)\n", ratio);
    return ratio <= 1.5 ? 0 : 2;
}
}

static const qmp::RegisterCommand reg("children", "[--db \"<connection string>\"] [--rows N] [--runs R]", runChildren);
