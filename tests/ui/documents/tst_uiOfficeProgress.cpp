// While LibreOffice converts, the desk stays alive: after a moment a progress box shows,
// its "取消" stops the conversion (and the office with it), and the box goes away.
#include "DocTestUtil.h"
#include "core/documents/LegacyConvert.h"
#include "TestSupport.h"
#include "ui/app/uiApplication.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace qmp;

class tst_uiOfficeProgress : public QObject
{
    Q_OBJECT

private slots:
    void cancelFromTheProgressBox()
    {
        // Set up the application before any widget is made, so the desk and the progress box share
        // its setup.
        SetupUiApplication(*qApp);
        const QString dir = testdb::TempDir() + QStringLiteral("/office-ui");
        // The fake office is installed under dir/bin and given dir/child.pid as its pid file; the
        // test stops here if installing fails.
        QVERIFY(doctest::InstallFakeOffice(dir + QStringLiteral("/bin"), dir + QStringLiteral("/child.pid")));
        // Set before OfficeConvert runs and unset at the end, so later tests in the process do not
        // inherit it.
        qputenv("QMP_FAKE_OFFICE_HANG", "1");
        // The input is an empty a.docx; only its path is handed to OfficeConvert.
        QFile in(dir + QStringLiteral("/a.docx"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.close();
        // A window the clerk works in; the box stands over it.
        QWidget desk;
        desk.resize(640, 400);
        desk.show();
        desk.activateWindow();
        QString caption, button;
        bool modal = false;
        // OfficeConvert blocks this test until it returns, so the box is found and cancelled from
        // this timer, which fires every 100 ms while the conversion runs.
        QTimer poll;
        poll.setInterval(100);
        connect(&poll, &QTimer::timeout, this, [&] {
            // The box is looked up by its object name, first as a child of qApp and then among
            // visible top-level widgets.
            auto *box = qApp->findChild<QProgressDialog *>(QStringLiteral("officeProgress"));
            if (!box)
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->objectName() == u"officeProgress" && w->isVisible())
                        box = qobject_cast<QProgressDialog *>(w);
            // Until a visible box exists the tick does nothing and the timer keeps polling.
            if (!box || !box->isVisible())
                return;
            // Stopped before clicking, so a later tick cannot click the cancel button a second
            // time.
            poll.stop();
            // Caption, button text and modality are read before the click, because the box goes
            // away once it is cancelled.
            caption = box->findChild<QLabel *>()->text();
            QPushButton *cancel = box->findChild<QPushButton *>();
            button = cancel->text();
            modal = box->isModal();
            if (qEnvironmentVariableIsSet("QMP_SHOTS"))
                box->grab().save(qEnvironmentVariable("QMP_SHOTS") + QStringLiteral("/office-progress.png"));
            cancel->click();
        });
        poll.start();
        QElapsedTimer t;
        t.start();
        QString error;
        // A cancelled conversion gives an empty result and an error mentioning "cancelled"; under
        // 10 s shows the click stopped it rather than the run ending by itself.
        QVERIFY(OfficeConvert(in.fileName(), QStringLiteral("doc"), dir, &error).isEmpty());
        QVERIFY2(error.contains(QLatin1String("cancelled")), qPrintable(error));
        QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(caption, QStringLiteral("LibreOffice 轉檔中, 請稍候..."));
        QCOMPARE(button, QStringLiteral("取消"));
        QVERIFY(modal);
        // Let the closing of the box be processed before checking that no visible officeProgress
        // window is left.
        QApplication::processEvents();
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!(w->objectName() == u"officeProgress" && w->isVisible()));
        qunsetenv("QMP_FAKE_OFFICE_HANG");
    }
};

QTEST_MAIN(tst_uiOfficeProgress)
#include "tst_uiOfficeProgress.moc"
