// Day classes of the auspicious-day table, read a month at a time, on both database kinds.
#include "core/data/DbConn.h"
#include "core/calendar/GoodDate.h"
#include "core/base/Globals.h"
#include "TestSupport.h"
#include <QTest>

class tst_GoodDate : public QObject
{
    Q_OBJECT

    static void addRow(const QDate &d, const QString &remark)
    {
        gvCnn.exec(u"INSERT INTO CGoodDate (GoodDate, Remark) VALUES (?, ?)"_qs, {d, remark});
    }

private slots:
    void init() { InstallScriptedDialogs(); }
    void cleanup() { gvCnn.close(); }

    void monthClasses_data() { testdb::AddKindRows(); }
    void monthClasses()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        addRow(QDate(2024, 5, 31), u"A"_qs);          // day before the month
        addRow(QDate(2024, 6, 1), u"  a 大吉"_qs);    // blanks, lower case, text after the letter
        addRow(QDate(2024, 6, 2), u"B"_qs);
        addRow(QDate(2024, 6, 10), u"b"_qs);          // two rows on one day: the first entered counts
        addRow(QDate(2024, 6, 10), u"A"_qs);
        addRow(QDate(2024, 6, 15), u"   "_qs);        // listed, but no letter
        addRow(QDate(2024, 6, 20), u"X特別"_qs);      // not a class the rules know
        addRow(QDate(2024, 6, 30), u"c"_qs);          // last day of the month
        addRow(QDate(2024, 7, 1), u"A"_qs);           // day after the month

        QList<GoodDay> days;
        QVERIFY(qmp::ReadMonthGoodDays(2024, 6, days, gvCnn));
        QCOMPARE(days.size(), 30);
        QString classes, listed;
        for (const GoodDay &g : days) {
            classes += g.dayClass();
            listed += g.listed ? u'x' : u'.';
        }
        //                  1   5    10   15   20   25   30
        QCOMPARE(classes, u"ABCCCCCCCBCCCCCCCCCXCCCCCCCCCC"_qs);
        QCOMPARE(listed,  u"xx.......x....x....x.........x"_qs);
        QCOMPARE(days[0].remark, u"  a 大吉"_qs);
        QCOMPARE(days[0].letter, QChar(u'A'));
        QVERIFY(days[14].letter.isNull());

        QCOMPARE(qmp::GoodDateClass(QDate(2024, 6, 1), gvCnn), QChar(u'A'));
        QCOMPARE(qmp::GoodDateClass(QDate(2024, 6, 3), gvCnn), QChar(u'C'));
        QCOMPARE(qmp::GoodDateClass(QDate(2024, 7, 1), gvCnn), QChar(u'A'));

        // February of a leap year: 29 days, the 29th included.
        addRow(QDate(2024, 2, 29), u"B"_qs);
        QVERIFY(qmp::ReadMonthGoodDays(2024, 2, days, gvCnn));
        QCOMPARE(days.size(), 29);
        QCOMPARE(days[28].dayClass(), QChar(u'B'));
    }

    void readFailure_data() { testdb::AddKindRows(); }
    void readFailure()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        ScriptedDialogs *dlg = InstallScriptedDialogs();
        QMP_REQUIRE_THROWAWAY(gvCnn);
        gvCnn.exec(u"DROP TABLE CGoodDate"_qs);
        QList<GoodDay> days;
        gvMsg.clear();
        QVERIFY(!qmp::ReadMonthGoodDays(2024, 6, days, gvCnn));
        QVERIFY(!gvMsg.isEmpty());
        QCOMPARE(dlg->asked.size(), 1);  // reported once through the common handler
        QCOMPARE(days.size(), 30);
        for (const GoodDay &g : days)
            QVERIFY(!g.listed && g.dayClass() == u'C');
    }
};

QTEST_GUILESS_MAIN(tst_GoodDate)
#include "tst_GoodDate.moc"
