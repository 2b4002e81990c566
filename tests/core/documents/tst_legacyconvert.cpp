// LibreOffice runs for the desk: a conversion that hangs or is cancelled stops the whole
// office (not only its launcher), and converted templates are cached where no other user
// can put a file for the desk to take.
#include "DocTestUtil.h"
#include "core/documents/LegacyConvert.h"
#include "TestSupport.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace qmp;

namespace {
// Whether a process is gone (or a zombie waiting for its parent: it runs no more).
bool Gone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray s = stat.readAll();
    const qsizetype close = s.lastIndexOf(')');
    return close >= 0 && s.mid(close + 2, 1) == "Z";
}
} // namespace

class tst_LegacyConvert : public QObject
{
    Q_OBJECT
    QString m_dir, m_pidFile;

    qint64 childPid() const
    {
        QFile f(m_pidFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
    }

private slots:
    void initTestCase()
    {
        m_dir = testdb::TempDir() + QStringLiteral("/office");
        m_pidFile = m_dir + QStringLiteral("/child.pid");
        QVERIFY(doctest::InstallFakeOffice(m_dir + QStringLiteral("/bin"), m_pidFile));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir + QStringLiteral("/cache")));
        QCOMPARE(OfficeProgram(), m_dir + QStringLiteral("/bin/soffice"));
    }
    void cleanup()
    {
        SetOfficeWaitHook(nullptr);
        qunsetenv("QMP_FAKE_OFFICE_HANG");
    }

    // A cancelled conversion returns at once with the reason, and the office the launcher
    // started is stopped with it; the waiting side was asked while it waited and told the end.
    void cancelStopsTheWholeOffice()
    {
        qputenv("QMP_FAKE_OFFICE_HANG", "1");
        QFile::remove(m_pidFile);
        QList<qint64> asked;
        SetOfficeWaitHook([&](qint64 ms) {
            asked << ms;
            return ms < 300;
        });
        QFile in(m_dir + QStringLiteral("/a.docx"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.close();
        QElapsedTimer t;
        t.start();
        QString error;
        QVERIFY(OfficeConvert(in.fileName(), QStringLiteral("doc"), m_dir, &error).isEmpty());
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QVERIFY2(error.contains(QLatin1String("cancelled")), qPrintable(error));
        QVERIFY(asked.size() >= 2);
        QCOMPARE(asked.last(), -1);
        const qint64 child = childPid();
        QVERIFY(child > 0);
        QTRY_VERIFY_WITH_TIMEOUT(Gone(child), 2000);
    }

    // A finished conversion: the output, and the hook told the end.
    void finishedConversion()
    {
        QFile in(m_dir + QStringLiteral("/b.docx"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.close();
        bool ended = false;
        SetOfficeWaitHook([&](qint64 ms) {
            ended = ms < 0;
            return true;
        });
        QString error;
        QCOMPARE(OfficeConvert(in.fileName(), QStringLiteral("doc"), m_dir, &error), m_dir + QStringLiteral("/b.doc"));
        QVERIFY(ended);
    }

    // The user's cache folder is made 0700, made private again when others could write in it,
    // and refused when it is someone else's.
    void cacheFolderIsTheUsersAlone()
    {
        const QString dir = OfficeCacheDir();
        QCOMPARE(dir, m_dir + QStringLiteral("/cache/qmp460"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(dir).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(::chmod(QFile::encodeName(dir).constData(), 0777), 0);
        QCOMPARE(OfficeCacheDir(), dir);
        QCOMPARE(::stat(QFile::encodeName(dir).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        if (::getuid() == 0) {
            QCOMPARE(::chown(QFile::encodeName(dir).constData(), 65534, 65534), 0);
            QVERIFY(OfficeCacheDir().isEmpty());
            QCOMPARE(::chown(QFile::encodeName(dir).constData(), 0, 0), 0);
        }
    }

    // A cached conversion is taken only when it is the user's own file and newer than the
    // template; otherwise the template is converted again.
    void cachedConversionMustBeTheUsers()
    {
        const QString templ = m_dir + QStringLiteral("/T.doc");
        QFile t(templ);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("legacy");
        t.close();
        const QString cache = m_dir + QStringLiteral("/.T.doc.docx");
        QString error;
        QCOMPARE(WordTemplateFile(templ, &error), cache);
        auto content = [&] {
            QFile f(cache);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QCOMPARE(content(), QByteArray("converted\n"));
        // The user's own newer file is used as it is.
        QFile c(cache);
        QVERIFY(c.open(QIODevice::WriteOnly | QIODevice::Truncate));
        c.write("kept");
        c.close();
        QCOMPARE(WordTemplateFile(templ, &error), cache);
        QCOMPARE(content(), QByteArray("kept"));
        if (::getuid() != 0)
            QSKIP("planting a file of another user needs root");
        // A file planted by another user is not taken.
        QVERIFY(c.open(QIODevice::WriteOnly | QIODevice::Truncate));
        c.write("planted");
        c.close();
        QCOMPARE(::chown(QFile::encodeName(cache).constData(), 65534, 65534), 0);
        QCOMPARE(WordTemplateFile(templ, &error), cache);
        QCOMPARE(content(), QByteArray("converted\n"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(cache).constData(), &st), 0);
        QCOMPARE(st.st_uid, ::getuid());
    }
};

QTEST_GUILESS_MAIN(tst_LegacyConvert)
#include "tst_legacyconvert.moc"
