// qmpadmin documents --site DIR --date YYYY/MM/DD [--kind eventorder|menu|card|sign|kitchen] [--pdf] --out DIR
// qmpadmin documents --site DIR --booking CODE [--template FILE] [--kind ...] [--pdf] --out DIR
// Writes one kind of document (default the event order) for every booking of the date that holds
// its hall, or for one booking, with the desk's own document buttons; with --pdf LibreOffice
// turns all of them into PDF in one run. A line per booking; a booking whose document fails is
// named with the reason and the others go on. Exit status 0 only when every document was written.
#include "core/booking/BookingFormRules.h"
#include "CommandRegistry.h"
#include "core/documents/DocumentBatch.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/documents/LegacyConvert.h"
#include "core/base/QmpError.h"
#include "core/app/Site.h"
#include "core/app/Startup.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

int usage(const char *why)
{
    std::fprintf(stderr, "qmpadmin documents: %s\n"
                         "usage: qmpadmin documents --site DIR (--date YYYY/MM/DD | --booking CODE [--template FILE])\n"
                         "                          [--kind %s] [--pdf] --out DIR\n",
                 why, qUtf8Printable(qmp::DocKindNames()));
    return 64;
}

// The conversion of a day's documents: a minute for LibreOffice to start, ten seconds a document.
int PdfTimeoutMs(qsizetype documents) { return int(60000 + 10000 * documents); }

int runDocuments(const QStringList &args)
{
    const QString siteArg = qmp::OptionValue(args, QStringLiteral("--site"));
    const QString dateArg = qmp::OptionValue(args, QStringLiteral("--date"));
    const QString code = qmp::OptionValue(args, QStringLiteral("--booking")).trimmed();
    const QString outArg = qmp::OptionValue(args, QStringLiteral("--out"));
    const QString kindArg = qmp::OptionValue(args, QStringLiteral("--kind"), QStringLiteral("eventorder"));
    const bool pdf = args.contains(QStringLiteral("--pdf"));
    if (siteArg.isEmpty() || outArg.isEmpty())
        return usage("--site DIR and --out DIR are required");
    if (dateArg.isEmpty() == code.isEmpty())
        return usage("give either --date or --booking");
    const std::optional<qmp::DocKind> kind = qmp::DocKindNamed(kindArg);
    if (!kind)
        return usage("unknown --kind");
    const QDate date = QDate::fromString(dateArg.trimmed(), QStringLiteral("yyyy/MM/dd"));
    if (!dateArg.isEmpty() && !date.isValid())
        return usage("--date wants YYYY/MM/DD");

    // The site as a desk of it sees it: its INI, logs, database and document folders.
    // Paths are taken from where the command was started (the run goes on in the site's BIN).
    const QString site = QDir(siteArg).absolutePath();
    const QString out = QDir(outArg).absolutePath();
    QString templateFile = qmp::OptionValue(args, QStringLiteral("--template")).trimmed();
    if (templateFile.contains(QLatin1Char('/')))
        templateFile = QFileInfo(templateFile).absoluteFilePath();
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "qmpadmin documents: cannot create %s\n", qUtf8Printable(out));
        return 1;
    }
    qmp::SetProgramLocation(site + QStringLiteral("/BIN"), QStringLiteral("QMPADMIN"));
    InitGlobal();
    if (!qmp::OpenSiteDb(site))
        return 1;

    QStringList codes;
    qmp::DocBatchSetup setup;
    try {
        codes = code.isEmpty() ? qmp::OccupyingBookings(gvCnn, date) : QStringList{code};
        setup.folders = qmp::DeskDocFolders(qmp::ReadFormParams(gvCnn).docPath);
    } catch (const QmpError &e) {
        std::fprintf(stderr, "qmpadmin documents: %s\n", qUtf8Printable(e.description));
        return 1;
    }
    setup.kind = *kind;
    setup.outputDir = out;
    setup.templateFile = templateFile;
    setup.userId = gvUserID;
    if (!code.isEmpty())
        say(QStringLiteral("%1 of booking %2").arg(kindArg, code));
    else
        say(QStringLiteral("%1 of %2: %3 bookings that hold their hall").arg(kindArg, dateArg).arg(codes.size()));

    QElapsedTimer timer;
    timer.start();
    int failed = 0;
    QStringList written, writtenCodes;
    {
        qmp::DocumentBatch batch(gvCnn, setup);
        for (qsizetype i = 0; i < codes.size(); ++i) {
            const qmp::DocBatchItem item = batch.write(codes[i]);
            const QString head = QStringLiteral("[%1/%2] %3 ").arg(i + 1).arg(codes.size()).arg(item.code);
            if (item.written) {
                say(head + QStringLiteral("written: ") + item.output);
                written << item.output;
                writtenCodes << item.code;
            } else {
                say(head + QStringLiteral("FAILED: ") + item.reason);
                ++failed;
            }
        }
    }
    const double writeSeconds = timer.nsecsElapsed() / 1e9;

    if (pdf && !written.isEmpty()) {
        timer.restart();
        QString error;
        const QStringList pdfs = qmp::OfficeConvertAll(written, QStringLiteral("pdf"), out, PdfTimeoutMs(written.size()), &error);
        const double convertSeconds = timer.nsecsElapsed() / 1e9;
        int converted = 0;
        for (qsizetype i = 0; i < written.size(); ++i) {
            if (!pdfs[i].isEmpty()) {
                ++converted;
                say(QStringLiteral("  %1 pdf: %2").arg(writtenCodes[i], pdfs[i]));
            } else {
                say(QStringLiteral("  %1 pdf FAILED: %2").arg(writtenCodes[i], error));
                ++failed;
            }
        }
        say(QStringLiteral("pdf: %1 of %2 documents in one LibreOffice run, %3 s, %4 documents/s")
                .arg(converted)
                .arg(written.size())
                .arg(convertSeconds, 0, 'f', 2)
                .arg(convertSeconds > 0 ? converted / convertSeconds : 0.0, 0, 'f', 2));
    }
    say(QStringLiteral("%1 of %2 documents written in %3 s%4")
            .arg(written.size())
            .arg(codes.size())
            .arg(writeSeconds, 0, 'f', 2)
            .arg(failed > 0 ? QStringLiteral(", %1 failed").arg(failed) : QString()));
    return failed > 0 ? 1 : 0;
}

} // namespace

static const qmp::RegisterCommand reg("documents",
                                      "--site DIR (--date YYYY/MM/DD | --booking CODE [--template FILE]) "
                                      "[--kind eventorder|menu|card|sign|kitchen] [--pdf] --out DIR",
                                      runDocuments);
