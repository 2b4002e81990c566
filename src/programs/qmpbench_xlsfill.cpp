// qmpbench xlsfill [--runs N] [--out FILE]
// Fills an event-order workbook of 80 × 80 text cells, every one holding a placeholder (the
// demo workbook with its sheet and shared strings replaced), for a booking of 30 dishes, 20
// equipment rows and 20 department notes, --runs times (default 100), the way the booking
// window writes an event order from a workbook template: template file in, document file out.
// Reports the median milliseconds per workbook and the ratio against the floor of the same
// package: reading it, inflating every part, deflating it again and writing it.
#include "core/documents/BookingDocuments.h"
#include "CommandRegistry.h"
#include "core/data/DbConn.h"
#include "demo/DemoTemplates.h"
#include "core/base/Globals.h"
#include "core/documents/OoxmlPackage.h"
#include "core/data/Schema.h"
#include "qmpbench_support.h"
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kSide = 80;

std::string CellRef(int row, int col)
{
    std::string letters;
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row);
}

// The demo event-order workbook whose first sheet is kSide × kSide shared-string cells, the
// strings every placeholder alone and after a label, so that cells share them.
QByteArray GridTemplate(QString *error)
{
    QFile src(QStringLiteral(":/demo/templates/EO02.xlsx.xml"));
    if (!src.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no demo workbook in the program");
        return QByteArray();
    }
    OoxmlPackage pkg;
    if (!pkg.loadData(qmp::PackFlatOpc(src.readAll(), error), error))
        return QByteArray();
    QStringList texts;
    for (const QString &tag : qmp::DocPlaceholders::Tags())
        texts << tag << QStringLiteral("項目：") + tag + QStringLiteral(" 備註");
    QByteArray sst = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                     "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
                     QByteArray::number(kSide * kSide) + "\" uniqueCount=\"" + QByteArray::number(texts.size()) + "\">";
    for (const QString &t : texts)
        sst += "<si><t xml:space=\"preserve\">" + t.toHtmlEscaped().toUtf8() + "</t></si>";
    sst += "</sst>";
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int r = 1; r <= kSide; ++r) {
        sheet += "<row r=\"" + QByteArray::number(r) + "\" spans=\"1:" + QByteArray::number(kSide) + "\">";
        for (int c = 1; c <= kSide; ++c)
            sheet += "<c r=\"" + QByteArray::fromStdString(CellRef(r, c)) + "\" t=\"s\"><v>" +
                     QByteArray::number(((r - 1) * kSide + c - 1) % texts.size()) + "</v></c>";
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    pkg.setPart(QStringLiteral("xl/sharedStrings.xml"), sst);
    pkg.setPart(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
    return pkg.saveToData(error);
}

int runXlsfill(const QStringList &args)
{
    const int runs = qMax(1, qmp::OptionValue(args, QStringLiteral("--runs"), QStringLiteral("100")).toInt());
    const QString out = qmp::OptionValue(args, QStringLiteral("--out"));
    QTemporaryDir tmp;
    if (!bench::OpenBenchDb("xlsfill", QString(), tmp))
        return 1;
    qmp::CreateSchema(gvCnn, qmp::SchemaSet::Booking);
    bench::AddEventLookups();

    QString error;
    const QByteArray templateBytes = GridTemplate(&error);
    const QString templateFile = tmp.filePath(QStringLiteral("EO80.xlsx"));
    QFile tf(templateFile);
    if (templateBytes.isEmpty() || !tf.open(QIODevice::WriteOnly) || tf.write(templateBytes) != templateBytes.size()) {
        std::fprintf(stderr, "qmpbench xlsfill: cannot make the template: %s\n", qUtf8Printable(error));
        return 1;
    }
    tf.close();

    const qmp::DocSnapshot snapshot = bench::EventBooking(30);
    QString lastStatus;
    const qmp::DocHost host{[&](const QString &s) { lastStatus = s; }, [](bool) {}};
    qmp::BookingDocuments docs(gvCnn, snapshot, {tmp.path() + QLatin1Char('/'), tmp.path() + QLatin1Char('/')}, host, QStringLiteral("sales1"));
    const QString output = tmp.filePath(QStringLiteral("out/EO80.xlsx")), floorFile = tmp.filePath(QStringLiteral("floor.xlsx"));
    std::vector<double> fill, floor;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        OoxmlPackage base;
        if (!base.load(templateFile, &error) || !base.save(floorFile, &error, OoxmlPackage::Deflate::Every)) {
            std::fprintf(stderr, "qmpbench xlsfill: %s\n", qUtf8Printable(error));
            return 1;
        }
        floor.push_back(t.nsecsElapsed() / 1e6);

        // The window's call for an event order from a workbook template, a new document each
        // time (an existing one would be kept as a backup, with a message).
        QFile::remove(output);
        t.restart();
        if (!docs.WriteExcel(templateFile, output, kSide, kSide, 0, true)) {
            std::fprintf(stderr, "qmpbench xlsfill: %s\n", qUtf8Printable(lastStatus));
            return 1;
        }
        fill.push_back(t.nsecsElapsed() / 1e6);
    }

    // Every cell was filled: the sheet written holds none of the placeholders.
    OoxmlPackage result;
    if (!result.load(output, &error)) {
        std::fprintf(stderr, "qmpbench xlsfill: %s\n", qUtf8Printable(error));
        return 1;
    }
    const QByteArray written = result.part(QStringLiteral("xl/worksheets/sheet1.xml"));
    for (const QString &tag : qmp::DocPlaceholders::Tags())
        if (written.contains(tag.toUtf8())) {
            std::fprintf(stderr, "qmpbench xlsfill: %s left in the workbook written\n", qUtf8Printable(tag));
            return 1;
        }
    if (!out.isEmpty() && ((QFile::exists(out) && !QFile::remove(out)) || !QFile::copy(output, out))) {
        std::fprintf(stderr, "qmpbench xlsfill: cannot write %s\n", qUtf8Printable(out));
        return 1;
    }
    const double m = bench::Median(fill), fl = bench::Median(floor);
    std::printf("xlsfill: %d x %d text cells with placeholders (%d tags), %d runs\n", kSide, kSide,
                int(qmp::DocPlaceholders::Tags().size()), runs);
    std::printf("  fill and write (WriteExcel): median %.2f ms per workbook\n", m);
    std::printf("  floor (read, inflate every part, deflate again, write): median %.2f ms\n", fl);
    std::printf("  ratio %.2fx (goal <= 5x)\n", fl > 0 ? m / fl : 0.0);
    const double fastFill = *std::min_element(fill.begin(), fill.end()), fastFloor = *std::min_element(floor.begin(), floor.end());
    std::printf("  fastest: %.2f ms against %.2f ms, ratio %.2fx\n", fastFill, fastFloor, fastFloor > 0 ? fastFill / fastFloor : 0.0);
    return 0;
}

} // namespace

static const qmp::RegisterCommand reg("xlsfill", "[--runs N] [--out FILE]", runXlsfill);
