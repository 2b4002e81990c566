// qmpbare: a bare Qt window, the yardstick of the desk's start-up time.
// With QMP_STARTUP_PROBE=1 it ends as soon as its window has been drawn.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPaintEvent>
#include <QTimer>
#include <cstdio>

namespace {
class BareWindow : public QMainWindow
{
public:
    BareWindow()
    {
        setWindowTitle(QStringLiteral("qmpbare"));
        setCentralWidget(new QLabel(QStringLiteral("訂席登錄作業")));
        resize(1180, 800);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QMainWindow::paintEvent(event);
        if (!m_probed && qEnvironmentVariable("QMP_STARTUP_PROBE") == u"1") {
            m_probed = true;
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
    }

private:
    bool m_probed = false;
};
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BareWindow w;
    w.show();
    return app.exec();
}
