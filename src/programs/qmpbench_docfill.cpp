// qmpbench docfill [--dishes N] [--runs N] [--out FILE]
// Fills the demo event order, with a paragraph of every placeholder added, for a booking of
// N dishes, 20 equipment rows and 20 department notes, and writes the document, --runs
// times (default 100). Reports the median milliseconds per document and the ratio against
// the floor of the same package: inflating every part and deflating it again, measured in
// the same run.
#include "core/documents/BookingDocuments.h"
#include "CommandRegistry.h"
#include "core/data/DbConn.h"
#include "demo/DemoTemplates.h"
#include "core/base/Globals.h"
#include "core/documents/OoxmlPackage.h"
#include "core/data/Schema.h"
#include "core/documents/WordDocument.h"
#include "qmpbench_support.h"
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

int runDocfill(const QStringList &args)
{
    const int dishes = qmp::OptionValue(args, QStringLiteral("--dishes"), QStringLiteral("30")).toInt();
    const int runs = qMax(1, qmp::OptionValue(args, QStringLiteral("--runs"), QStringLiteral("100")).toInt());
    const QString out = qmp::OptionValue(args, QStringLiteral("--out"));
    QTemporaryDir tmp;
    if (!bench::OpenBenchDb("docfill", QString(), tmp))
        return 1;
    qmp::CreateSchema(gvCnn, qmp::SchemaSet::Booking);
    bench::AddEventLookups();

    // The demo event order with a paragraph of every placeholder before the section end.
    QFile src(QStringLiteral(":/demo/templates/EO01.xml"));
    src.open(QIODevice::ReadOnly);
    QString error;
    OoxmlPackage pkg;
    if (!pkg.loadData(qmp::PackFlatOpc(src.readAll(), &error), &error)) {
        std::fprintf(stderr, "qmpbench docfill: %s\n", qUtf8Printable(error));
        return 1;
    }
    QByteArray body = pkg.part(QStringLiteral("word/document.xml"));
    QByteArray every;
    for (const QString &tag : qmp::DocPlaceholders::Tags() + qmp::DocPlaceholders::WordListTags() +
                                  QStringList{QStringLiteral("[BM_I01]"), QStringLiteral("[BM_I01D]"), QStringLiteral("[BM_I01R]")})
        every += "<w:p><w:r><w:t xml:space=\"preserve\">" + tag.toUtf8() + " </w:t></w:r></w:p>";
    body.insert(body.lastIndexOf("<w:sectPr"), every);
    pkg.setPart(QStringLiteral("word/document.xml"), body);
    const QByteArray templateBytes = pkg.saveToData();

    const qmp::DocSnapshot snapshot = bench::EventBooking(dishes);
    qmp::BookingDocuments docs(gvCnn, snapshot, {tmp.path(), tmp.path()}, {}, QStringLiteral("sales1"));
    std::vector<double> fill, floor;
    QByteArray last;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        OoxmlPackage base;
        base.loadData(templateBytes);
        const QByteArray again = base.saveToData(nullptr, OoxmlPackage::Deflate::Every);
        floor.push_back(t.nsecsElapsed() / 1e6);
        if (again.isEmpty())
            return 1;

        t.restart();
        OoxmlPackage p;
        WordDocument doc;
        if (!p.loadData(templateBytes, &error) || !doc.openPackage(std::move(p), &error)) {
            std::fprintf(stderr, "qmpbench docfill: %s\n", qUtf8Printable(error));
            return 1;
        }
        docs.FillEventOrder(doc);
        last = doc.package().saveToData();
        fill.push_back(t.nsecsElapsed() / 1e6);
    }
    if (!out.isEmpty()) {
        QFile f(out);
        if (!f.open(QIODevice::WriteOnly) || f.write(last) != last.size()) {
            std::fprintf(stderr, "qmpbench docfill: cannot write %s\n", qUtf8Printable(out));
            return 1;
        }
    }
    const double m = bench::Median(fill), fl = bench::Median(floor);
    std::printf("docfill: %d dishes, 20 equipment rows, 20 notes, %d tags, %d runs\n", dishes,
                int(qmp::DocPlaceholders::Tags().size() + qmp::DocPlaceholders::WordListTags().size() + 3), runs);
    std::printf("  fill and write: median %.2f ms per document\n", m);
    std::printf("  floor (inflate every part, deflate again): median %.2f ms\n", fl);
    std::printf("  ratio %.2fx (goal <= 5x, and under 20 ms a document)\n", fl > 0 ? m / fl : 0.0);
    // On a busy machine the median carries the waits for the processor; the fastest runs show the work itself.
    const double fastFill = *std::min_element(fill.begin(), fill.end()), fastFloor = *std::min_element(floor.begin(), floor.end());
    std::printf("  fastest: %.2f ms against %.2f ms, ratio %.2fx\n", fastFill, fastFloor, fastFloor > 0 ? fastFill / fastFloor : 0.0);
    return 0;
}

} // namespace

static const qmp::RegisterCommand reg("docfill", "[--dishes N] [--runs N] [--out FILE]", runDocfill);
