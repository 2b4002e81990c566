// qmpbench startup --bookings N [--holds H] [--runs R]: start-up time of the desk on a site
// with N bookings (and H more held bookings of the user ending this week; hand-off
// included) until its window is drawn, beside a bare Qt window program; with holds, also
// until the hold reminder that follows the first paint has been shown.
#include "CommandRegistry.h"
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "demo/DemoQueryData.h"
#include "core/app/Rights.h"
#include "core/base/IniFile.h"
#include "core/app/Site.h"
#include "core/base/UserSettings.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
// One timed run: milliseconds until the program said its window was drawn ("painted" on its
// output) and until it ended by itself; -1 on failure.
struct Timing
{
    qint64 painted = -1;
    qint64 ended = -1;
};
Timing timeRun(const QString &program, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    Timing r;
    while (r.painted < 0 && p.waitForReadyRead(120000))
        if (p.readAll().contains("painted"))
            r.painted = t.elapsed();
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || r.painted < 0)
        return {};
    r.ended = t.elapsed();
    return r;
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int runStartup(const QStringList &args)
{
    const int bookings = qmp::OptionValue(args, QStringLiteral("--bookings"), QStringLiteral("10000")).toInt();
    const int runs = qMax(1, qmp::OptionValue(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    const QString bin = QCoreApplication::applicationDirPath();
    QTemporaryDir tmp;
    const QString site = tmp.path() + QStringLiteral("/site");
    QString error;
    std::printf("creating a site with %d bookings...\n", bookings);
    std::fflush(stdout);
    if (!qmp::CreateDemoSite(site, QString(), &error, bookings)) {
        std::fprintf(stderr, "qmpbench startup: %s\n", qUtf8Printable(error));
        return 1;
    }
    // Held bookings of the user that end this week: the reminder they raise follows the first paint.
    const int holds = qmp::OptionValue(args, QStringLiteral("--holds"), QStringLiteral("0")).toInt();
    if (holds > 0) {
        DbConn c(QStringLiteral("bench_holds"));
        if (!c.open(QStringLiteral("Provider=SQLite;Data Source=") + site + QStringLiteral("/DAT/QMPDATA.DB"))) {
            std::fprintf(stderr, "qmpbench startup: %s\n", qUtf8Printable(c.lastError()));
            return 1;
        }
        qmp::FillDemoHolds(c, QDate::currentDate(), holds, QStringLiteral("sales1"));
    }
    // The desk runs from the site's BIN folder, as installed at a hotel.
    for (const char *prog : {"qmp460", "qmpbare"}) {
        const QString from = bin + QLatin1Char('/') + QLatin1String(prog);
        if (!QFile::copy(from, site + QStringLiteral("/BIN/") + QLatin1String(prog))) {
            std::fprintf(stderr, "qmpbench startup: cannot copy %s\n", qUtf8Printable(from));
            return 1;
        }
    }
    // The menu launcher's hand-off, in a settings store of the run's own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString settings = tmp.path() + QStringLiteral("/settings.ini");
    env.insert(QStringLiteral("QMP_SETTINGS"), settings);
    env.insert(QStringLiteral("QMP_STARTUP_PROBE"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.path());
    if (env.value(QStringLiteral("DISPLAY")).isEmpty() && env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString ini = qmp::SiteIniFile(site);
    // A login ticket for the demo sales user, as the launcher draws it (relative database
    // names of the site are taken from its BIN folder).
    auto handOff = [&] {
        qputenv("QMP_SETTINGS", settings.toUtf8());
        QDir::setCurrent(site + QStringLiteral("/BIN"));
        DbConn rights(QStringLiteral("bench_handoff"));
        QString why;
        const bool ok = rights.open(qmp::SiteMenuCntStr(ini)) && qmp::HandOffLogin(rights, ini, QStringLiteral("sales1"), QStringLiteral("QMP460"), &why);
        if (!ok)
            std::fprintf(stderr, "qmpbench startup: no hand-off: %s\n", qUtf8Printable(why.isEmpty() ? rights.lastError() : why));
        return ok;
    };
    std::vector<qint64> deskPaint, deskEnd, barePaint;
    for (int i = 0; i < runs; ++i) {
        if (!handOff()) // the desk uses up the ticket it takes over
            return 1;
        const Timing d = timeRun(site + QStringLiteral("/BIN/qmp460"), env);
        const Timing b = timeRun(site + QStringLiteral("/BIN/qmpbare"), env);
        if (d.ended < 0 || b.ended < 0) {
            std::fprintf(stderr, "qmpbench startup: a program did not draw its window and end cleanly (desk %lld ms, bare %lld ms)\n",
                         static_cast<long long>(d.ended), static_cast<long long>(b.ended));
            return 1;
        }
        deskPaint.push_back(d.painted);
        deskEnd.push_back(d.ended);
        barePaint.push_back(b.painted);
    }
    const qint64 dm = median(deskPaint), de = median(deskEnd), bm = median(barePaint);
    auto ratio = [&](qint64 v) { return bm > 0 ? double(v) / double(bm) : 0.0; };
    std::printf("bookings          %d (held bookings of the user ending this week: %d more)\n", bookings, holds);
    std::printf("runs              %d (median)\n", runs);
    std::printf("qmp460 start-up   %lld ms (until its window is drawn)\n", static_cast<long long>(dm));
    std::printf("bare window       %lld ms\n", static_cast<long long>(bm));
    std::printf("ratio             %.2f\n", ratio(dm));
    if (holds > 0)
        std::printf("with the reminder %lld ms (ratio %.2f; the hold reminder follows the first paint)\n", static_cast<long long>(de),
                    ratio(de));
    return 0;
}
}

static const qmp::RegisterCommand reg("startup", "[--bookings N] [--holds N] [--runs R]", runStartup);
