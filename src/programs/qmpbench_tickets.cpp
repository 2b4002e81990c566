// qmpbench tickets [--dishes N] [--kitchens K] [--runs N] [--out FILE.pdf]
// The kitchen production order of a booking of N dishes (default 60) spread over K kitchens
// (default 6; 6 is the six-ticket layout, 4 the four-ticket one, else five tickets): the
// tickets built from the stored dishes, laid out in the preview's page document and written
// as PDF, --runs times (default 5). Reports the first run (fonts loaded), the median and
// the page count.
#include "CommandRegistry.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/documents/KitchenPrints.h"
#include "ui/widgets/PageDocument.h"
#include "core/data/Schema.h"
#include "ui/dialogs/frmPrint.h"
#include "qmpbench_support.h"
#include "ui/documents/uiKitchenPrints.h"
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

int runTickets(const QStringList &args)
{
    const int dishes = qMax(1, qmp::OptionValue(args, QStringLiteral("--dishes"), QStringLiteral("60")).toInt());
    const int kitchens = qBound(1, qmp::OptionValue(args, QStringLiteral("--kitchens"), QStringLiteral("6")).toInt(), 6);
    const int runs = qMax(1, qmp::OptionValue(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    QTemporaryDir tmp;
    const QString out = qmp::OptionValue(args, QStringLiteral("--out"), tmp.filePath(QStringLiteral("tickets.pdf")));
    if (!bench::OpenBenchDb("tickets", QString(), tmp))
        return 1;
    qmp::CreateSchema(gvCnn, qmp::SchemaSet::Booking);
    const qmp::DocSnapshot s = bench::EventBooking(0);
    const QString code = s.box(QStringLiteral("txtRsvCode"));
    DbTransaction tx(gvCnn);
    for (int k = 1; k <= kitchens; ++k)
        gvCnn.exec(QStringLiteral("insert into xxCode (CodeType, Code, Dscp) values ('KPType', ?, ?)"), {QString::number(k), QStringLiteral("廚房%1").arg(k)});
    for (int i = 1; i <= dishes; ++i)
        gvCnn.exec(QStringLiteral("insert into RSVTRITEM (RsvCode, ItemNo, ItemName, DscpName, KPType) values (?, ?, ?, ?, ?)"),
                   {code, i, QStringLiteral("精選佳餚第%1道").arg(i), i % 3 ? QString() : QStringLiteral("主廚特製醬汁"), QString::number((i - 1) % kitchens + 1)});
    tx.commit();

    qmp::TicketOptions o;
    o.ckPrint10 = kitchens == 6;
    o.ckPrint4 = kitchens == 4;
    frmPrint &w = frmPrint::instance();
    std::vector<double> times;
    int tickets = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const qmp::KitchenTicketSet set = qmp::BuildKitchenTickets(s, gvCnn, o);
        uiKitchenPrints::WriteTickets(w, set);
        if (!w.vsp()->exportPdf(out)) {
            std::fprintf(stderr, "qmpbench tickets: cannot write %s\n", qUtf8Printable(out));
            return 1;
        }
        times.push_back(t.nsecsElapsed() / 1e6);
        tickets = int(set.tickets.size());
    }
    // Every ticket ends with its "經手人:" line: none was lost in the layout.
    int ends = 0;
    for (int p = 1; p <= w.vsp()->pageCount(); ++p)
        ends += int(w.vsp()->pageTexts(p).count(QStringLiteral("經手人:")));
    if (ends != tickets) {
        std::fprintf(stderr, "qmpbench tickets: %d of %d tickets laid out to their end\n", ends, tickets);
        return 1;
    }
    std::printf("tickets: %d dishes, %d kitchens, %d tickets, %d runs\n", dishes, kitchens, tickets, runs);
    std::printf("  built, laid out and written as PDF: first %.1f ms, median %.1f ms (goal < 1000 ms)\n", times.front(), bench::Median(times));
    std::printf("  %d pages, %lld bytes in %s\n", w.vsp()->pageCount(), QFileInfo(out).size(), qUtf8Printable(out));
    return 0;
}

} // namespace

static const qmp::RegisterCommand reg("tickets", "[--dishes N] [--kitchens K] [--runs N] [--out FILE.pdf]", runTickets);
