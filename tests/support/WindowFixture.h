#pragma once
// The start the booking window's tests share: the application's look with the user's settings kept
// in the test's folder, then a demo desk (a site of the test's own with the message texts, the
// database of the run's kind filled with the demo bookings), and the window as a sales user opens
// it. Header only: the window tests link the ui library, the test support does not.
//
//     void initTestCase()
//     {
//         testdb::StartWindowTest();
//         dialogs = InstallScriptedDialogs();     // after the start: it installs the windowed service
//         QMP_OPEN_DEMO_DESK(testdb::DemoDesk());  // skips the run without a PostgreSQL server
//     }
#include "TestSupport.h"
#include "core/base/Globals.h"
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "demo/DemoTemplates.h"
#include "ui/app/uiApplication.h"
#include "ui/booking/fmQMP460.h"
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QSize>
#include <memory>

namespace testdb {

// The application's look (which installs the windowed dialog service: a test installs its
// scripted one after this) and the user's settings in the test's folder.
inline void StartWindowTest()
{
    qmp::SetupUiApplication(*qApp);
    qputenv("QMP_SETTINGS", (TempDir() + QStringLiteral("/settings.ini")).toLocal8Bit());
}

struct DemoDesk
{
    QString kind = RunKind();              // the database kind of the run
    QDate today = QDate(2026, 12, 13);     // the demo bookings lie around this day
    int bookings = 120;
    bool templates = false;                // the demo templates in DAT, and the INI beside them
};

enum class DeskReady { Ready, NoServer, Failed };

// The site (BIN with the message texts, DAT) and gvCnn on a new database of the kind with the
// demo bookings. NoServer: a PostgreSQL run without a test server.
inline DeskReady OpenDemoDesk(const DemoDesk &desk)
{
    if (MakeProgramFolder().isEmpty())
        return DeskReady::Failed;
    if (desk.kind == u"pg" && !PgWanted())
        return DeskReady::NoServer;
    if (!OpenBookingDb(desk.kind))
        return DeskReady::Failed;
    qmp::FillDemoBookingDb(gvCnn, desk.today, desk.bookings);
    const QString dat = TempDir() + QStringLiteral("/DAT");
    if (!QDir().mkpath(dat))
        return DeskReady::Failed;
    if (desk.templates) {
        if (!qmp::WriteDemoTemplates(dat))
            return DeskReady::Failed;
        gvIniFile = dat + QStringLiteral("/IDPARAM.INI");
    }
    return DeskReady::Ready;
}

// Where a test writes its pictures: QMP_SHOTS, else a folder of the test's own.
inline QString ShotsFolder()
{
    const QString shots = qEnvironmentVariable("QMP_SHOTS", TempDir() + QStringLiteral("/shots"));
    QDir().mkpath(shots);
    return shots;
}

// The booking window as the sales user sales1 of the group opens it (add right as given), of the
// size given before InitForm runs; *ready tells InitForm's answer (a window refused for want of a
// right is still returned, for the test to look at).
inline std::unique_ptr<fmQMP460> OpenDeskWindow(const QString &group = QStringLiteral("SALES"),
                                                const QString &addRight = QStringLiteral("Y"), const QSize &size = QSize(),
                                                bool *ready = nullptr)
{
    gvGrpID = group;
    gvAFlag = addRight;
    gvUserID = QStringLiteral("sales1");
    auto w = std::make_unique<fmQMP460>();
    if (size.isValid())
        w->resize(size);
    const bool ok = w->InitForm();
    if (ready)
        *ready = ok;
    return w;
}

}

// Opens the demo desk in initTestCase: skips a PostgreSQL run without a server, fails when the
// desk cannot be made.
#define QMP_OPEN_DEMO_DESK(desk)                                                                                  \
    do {                                                                                                           \
        switch (testdb::OpenDemoDesk(desk)) {                                                                      \
        case testdb::DeskReady::NoServer: QSKIP("no PostgreSQL test server");                                      \
        case testdb::DeskReady::Failed: QFAIL("demo desk not available");                                          \
        case testdb::DeskReady::Ready: break;                                                                      \
        }                                                                                                          \
    } while (0)
