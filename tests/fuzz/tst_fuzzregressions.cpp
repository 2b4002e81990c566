// Every input kept from a fuzzing run (tests/fuzz/regressions/<target>/) replayed through
// its target as the fuzzing program runs it: none may crash, and none may take longer
// than the fuzzing runs allow an input (5 s).
#include "FuzzTargets.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

class tst_FuzzRegressions : public QObject
{
    Q_OBJECT

private slots:
    void inputs_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file");
        const QDir root(QStringLiteral(QMP_FUZZ_REGRESSIONS));
        int n = 0;
        for (const QString &target : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QVERIFY2(fuzz::TargetNames().contains(target), qPrintable(QStringLiteral("no fuzzing target ") + target));
            for (const QString &f : QDir(root.filePath(target)).entryList(QDir::Files)) {
                if (f == u".keep")
                    continue;
                QTest::newRow(qPrintable(target + QLatin1Char('/') + f)) << target << root.filePath(target + QLatin1Char('/') + f);
                ++n;
            }
        }
        QVERIFY2(n > 0, "no regression inputs found");
    }
    void inputs()
    {
        QFETCH(QString, target);
        QFETCH(QString, file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QElapsedTimer t;
        t.start();
        QVERIFY(fuzz::Run(target, f.readAll()));
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed()) + QStringLiteral(" ms")));
    }
};

QTEST_GUILESS_MAIN(tst_FuzzRegressions)
#include "tst_fuzzregressions.moc"
