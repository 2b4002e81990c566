// Grid loaders on both database kinds: row layout with the extra last column,
// date display (not for FileDate/UpdDate), append, empty results, refreshing one row.
#include "core/data/DbConn.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "TestSupport.h"
#include "ui/widgets/uiGridLoad.h"
#include <QApplication>
#include <QSqlQuery>
#include <QTest>

class tst_uiGridLoad : public QObject
{
    Q_OBJECT
    void seed()
    {
        gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, RsvCount, UpdDate) VALUES (?, ?, ?, ?, ?)"),
                   {QStringLiteral("202608-0001"), QDate(2026, 8, 13), QStringLiteral("國際廳"), 30, QDateTime(QDate(2026, 8, 1), QTime(9, 30, 5))});
        gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, RsvCount) VALUES (?, ?, ?, NULL)"),
                   {QStringLiteral("202608-0002"), QDate(2026, 8, 14), QStringLiteral("金龍廳")});
    }
private slots:
    void initTestCase() { InstallScriptedDialogs(); gvErrFile = testdb::TempDir() + QStringLiteral("/g.ERR"); }

    void loaders_data() { testdb::AddKindRows(); }
    void loaders()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        seed();
        gvCalendar = QStringLiteral("CC/MM/DD");
        FlexGrid g;
        g.setFixedRows(1);
        g.setRows(1);
        const QString sql = QStringLiteral("SELECT RsvCode, BookDate, TblName, RsvCount, UpdDate FROM RSVBOOK ORDER BY RsvCode");
        QVERIFY(LoadFG(&g, sql));
        QCOMPARE(g.rows(), 3);
        QCOMPARE(g.cols(), 6);                     // one more than the fields
        QCOMPARE(g.row(), 1);
        QCOMPARE(g.textMatrix(1, 0), QStringLiteral("202608-0001"));
        QCOMPARE(g.textMatrix(1, 1), QStringLiteral("115/08/13")); // the site's display form
        QCOMPARE(g.textMatrix(1, 3).toDouble(), 30.0);
        QCOMPARE(g.textMatrix(2, 3), QString());   // NULL
        QVERIFY(g.textMatrix(1, 4).startsWith(QStringLiteral("2026"))); // UpdDate keeps date and time
        QVERIFY(g.textMatrix(1, 4).contains(QStringLiteral("09:30:05")));
        QCOMPARE(g.textMatrix(1, 5), QString());
        // Append twice shows every record twice.
        QVERIFY(LoadFG(&g, sql, true));
        QCOMPARE(g.rows(), 5);
        // An empty result empties the data rows and keeps the heading.
        QVERIFY(!LoadFG(&g, sql + QStringLiteral(" LIMIT 0")));
        QCOMPARE(g.rows(), 1);
        QVERIFY(!LoadFG(&g, QStringLiteral("SELECT RsvCode FROM RSVBOOK WHERE RsvCode = ?"), true, {QStringLiteral("none")}));
        QCOMPARE(g.rows(), 1);
        gvCalendar = QStringLiteral("YYYY/MM/DD");

        // FGLoad does not format dates and counts the rows.
        int count = -1;
        QVERIFY(FGLoad(&g, sql, &count));
        QCOMPARE(count, 2);
        QVERIFY(g.textMatrix(1, 1).startsWith(QStringLiteral("2026")));

        // FGLoadRow replaces the current row by the refreshed record.
        g.setRow(2);
        gvCnn.exec(QStringLiteral("UPDATE RSVBOOK SET TblName = '鳳凰廳' WHERE RsvCode = '202608-0002'"));
        QVERIFY(FGLoadRow(&g, QStringLiteral("SELECT RsvCode, BookDate, TblName, RsvCount, UpdDate FROM RSVBOOK WHERE RsvCode = ?"),
                          &count, {QStringLiteral("202608-0002")}));
        QCOMPARE(count, 1);
        QCOMPARE(g.rows(), 3);
        QCOMPARE(g.row(), 2);
        QCOMPARE(g.textMatrix(2, 2), QStringLiteral("鳳凰廳"));
        QCOMPARE(g.textMatrix(1, 2), QStringLiteral("國際廳"));
        // No match leaves the row; no current row does nothing.
        QVERIFY(!FGLoadRow(&g, QStringLiteral("SELECT RsvCode FROM RSVBOOK WHERE 1 = 0")));
        QCOMPARE(g.rows(), 3);
        FlexGrid empty;
        empty.setRows(0);
        QVERIFY(!FGLoadRow(&empty, sql));

        // FGLoadRST: field names as headings; an exhausted result leaves the grid alone.
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT RsvCode, TblName FROM RSVBOOK ORDER BY RsvCode"));
        QVERIFY(FGLoadRST(&g, q, &count));
        QCOMPARE(count, 2);
        QCOMPARE(g.textMatrix(0, 0).toLower(), QStringLiteral("rsvcode"));
        QCOMPARE(g.rows(), 3);
        QCOMPARE(g.cols(), 3);
        QVERIFY(!FGLoadRST(&g, q));
        QCOMPARE(g.rows(), 3);
    }

    // Dates not shown in the site's form read the same on both kinds: "yyyy/MM/dd" for a
    // date, "yyyy/MM/dd HH:mm:ss" for a date and time, a midnight too.
    void storedDatesReadAlike_data() { testdb::AddKindRows(); }
    void storedDatesReadAlike()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        seed();
        gvCnn.exec(QStringLiteral("UPDATE RSVBOOK SET CfmDate = ? WHERE RsvCode = ?"),
                   {QDateTime(QDate(2026, 8, 2), QTime(0, 0)), QStringLiteral("202608-0001")});
        const QString sql = QStringLiteral("SELECT RsvCode, BookDate, UpdDate, CfmDate FROM RSVBOOK ORDER BY RsvCode");
        const QStringList expected{QStringLiteral("202608-0001"), QStringLiteral("2026/08/13"), QStringLiteral("2026/08/01 09:30:05"),
                                   QStringLiteral("2026/08/02 00:00:00")};
        auto row1 = [](const FlexGrid &g) { return QStringList{g.textMatrix(1, 0), g.textMatrix(1, 1), g.textMatrix(1, 2), g.textMatrix(1, 3)}; };
        FlexGrid g;
        g.setFixedRows(1);
        g.setRows(1);
        QVERIFY(FGLoad(&g, sql));
        QCOMPARE(row1(g), expected);
        QCOMPARE(g.textMatrix(2, 2), QString());
        g.setRow(1);
        QVERIFY(FGLoadRow(&g, sql + QStringLiteral(" LIMIT 1")));
        QCOMPARE(row1(g), expected);
        QSqlQuery q = gvCnn.query(sql);
        QVERIFY(FGLoadRST(&g, q));
        QCOMPARE(row1(g), expected);
        // LoadFG shows BookDate in the site's form and keeps the stored form of UpdDate.
        gvCalendar = QStringLiteral("CC/MM/DD");
        QVERIFY(LoadFG(&g, sql));
        gvCalendar = QStringLiteral("YYYY/MM/DD");
        QCOMPARE(g.textMatrix(1, 1), QStringLiteral("115/08/13"));
        QCOMPARE(g.textMatrix(1, 2), QStringLiteral("2026/08/01 09:30:05"));
    }

    void errorsNameTheQuery()
    {
        QMP_OPEN_DB(QStringLiteral("sqlite"));
        auto *dialogs = InstallScriptedDialogs();
        FlexGrid g;
        QVERIFY(!LoadFG(&g, QStringLiteral("SELECT nosuch FROM RSVBOOK")));
        QCOMPARE(dialogs->asked.size(), 1);
        QVERIFY(dialogs->asked[0].text.startsWith(QStringLiteral("處理程序: (LoadFG\r\npvSQL:SELECT nosuch FROM RSVBOOK)")));
    }
};

QTEST_MAIN(tst_uiGridLoad)
#include "tst_uiGridLoad.moc"
