// Expiring holds on both database kinds: the four expiry groups (three days and more
// ahead in the last one), "今天到期" holding every hold outside VX and only today's in
// VX, statuses that are no hold, the sales user's restriction, the 181-day limit of
// the reminder and the printed list counting from another day.
#include "core/queries/HoldReminder.h"
#include "QueryFixture.h"
#include "TestSupport.h"
#include <QTest>

using namespace qmp;

namespace {
const QDate D(2026, 12, 14);

void fill()
{
    struct H { const char *code, *status, *user; QDate date, take; int keep; };
    const H holds[] = {
        {"202612-0001", "保留", "sales1", D.addDays(30), D.addDays(-3), 3},      // ends today
        {"202612-0002", "保留", "sales1", D.addDays(30), D, 1},                  // tomorrow
        {"202612-0003", "保留中", "sales1", D.addDays(30), D, 2},                // the day after
        {"202612-0004", "保留", "sales1", D.addDays(30), D, 4},                  // four days: last group
        {"202612-0005", "確認", "sales1", D.addDays(30), D, 1},                  // no hold any more
        {"202612-0006", "保留", "sales2", D.addDays(30), D, 1},                  // another user's
        {"202612-0007", "保留", "sales1", D.addDays(-200), D, 3},               // event long past
        {"202612-0008", "保留", "sales1", D.addDays(30), D.addDays(-2), 1},      // ended yesterday
    };
    for (const H &h : holds) {
        fixture::Booking b;
        b.code = QString::fromLatin1(h.code);
        b.hall = QStringLiteral("金廳");
        b.title = QStringLiteral("保留測試");
        b.status = QString::fromUtf8(h.status);
        b.rsvName = QString::fromLatin1(h.user);
        b.date = h.date;
        b.takeDate = h.take;
        b.keepDay = h.keep;
        fixture::booking(b);
    }
}

QStringList codes(const HoldGroup &g)
{
    QStringList out;
    for (const QStringList &r : g.rows)
        out << r[0].right(4);
    return out;
}
}

class tst_holdreminder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InstallScriptedDialogs(); }

    void groups_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("custApp");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("recentOnly");
        QTest::addColumn<QString>("expected");   // the four groups' codes, "|" between groups
        for (const QString &kind : testdb::Kinds()) {
            auto row = [&](const char *name) { return &QTest::newRow(qPrintable(kind + QLatin1Char(' ') + QLatin1String(name))); };
            *row("sales user") << kind << "" << "SALES" << true << "0001,0002,0003,0004,0008|0002|0003|0004";
            *row("VX: today only") << kind << "vx" << "SALES" << true << "0001|0002|0003|0004";
            *row("MGR1 sees all") << kind << "" << "mgr1" << true << "0001,0002,0003,0004,0006,0008|0002,0006|0003|0004";
            *row("print: no age limit") << kind << "VX" << "SALES" << false << "0001|0002|0003|0004,0007";
        }
    }
    void groups()
    {
        QFETCH(QString, kind);
        QFETCH(QString, custApp);
        QFETCH(QString, group);
        QFETCH(bool, recentOnly);
        QFETCH(QString, expected);
        QMP_OPEN_DB(kind);
        fill();
        const auto g = ReadHoldGroups(gvCnn, {D, custApp, QStringLiteral("sales1"), group, recentOnly});
        QCOMPARE(int(g.size()), 4);
        QCOMPARE(g[0].title, QStringLiteral("今天到期"));
        QCOMPARE(g[3].title, QStringLiteral("大後天到期"));
        QStringList got;
        for (const HoldGroup &x : g)
            got << codes(x).join(QLatin1Char(','));
        QCOMPARE(got.join(QLatin1Char('|')), expected);
        QVERIFY(AnyHold(g));
        // Telephone and mobile stay apart in the one 電話 column.
        const int tel = int(HoldHeading().split(QLatin1Char('|')).indexOf(QStringLiteral("電話")));
        QVERIFY(tel > 0);
        QCOMPARE(g[0].rows.front().value(tel), QStringLiteral("02-1234 / 0911"));
    }

    void printedListCountsFromTheProcessingDate_data() { testdb::AddKindRows(); }
    void printedListCountsFromTheProcessingDate()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        fill();
        // Seen from the day before, 0002 ends the day after tomorrow and 0001 tomorrow.
        const auto g = ReadHoldGroups(gvCnn, {D.addDays(-1), QStringLiteral("VX"), QStringLiteral("sales1"), QStringLiteral("SALES"), false});
        QCOMPARE(codes(g[0]), QStringList{QStringLiteral("0008")});
        QCOMPARE(codes(g[1]), QStringList{QStringLiteral("0001")});
        QCOMPARE(codes(g[2]), QStringList{QStringLiteral("0002")});
        // The row: code, status, date, weekday, slot "午", hall, title, ..., telephone + mobile, sales.
        const QStringList &r = g[1].rows.front();
        QCOMPARE(r.size(), 15);
        QCOMPARE(r[3], QStringLiteral("三"));      // 2027/01/13, a Wednesday
        QCOMPARE(r[4], QStringLiteral("午"));
        QCOMPARE(r[12], QStringLiteral("02-1234 / 0911"));
        QCOMPARE(r[13], QStringLiteral("sales1"));
    }

    void noHoldNoReminder_data() { testdb::AddKindRows(); }
    void noHoldNoReminder()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        QVERIFY(!AnyHold(ReadHoldGroups(gvCnn, {D, QString(), QStringLiteral("sales1"), QStringLiteral("SALES"), true})));
    }
};

QTEST_GUILESS_MAIN(tst_holdreminder)
#include "tst_holdreminder.moc"
