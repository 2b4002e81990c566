// The monthly preparation schedule on both database kinds: the step current on each
// day, blank days from the booking date on (also mid-month), two steps on one date,
// bookings whose steps all lie after the month or that have no steps, the colour
// letters of the templates, and the month's length; on the server, plans without parallel
// workers.
#include "QueryFixture.h"
#include "core/data/DbConn.h"
#include "core/data/SiteMove.h"
#include "core/data/StatementObserver.h"
#include "core/queries/Schedule.h"
#include "TestSupport.h"
#include <QTest>
#include <libpq-fe.h>
#include <algorithm>
#include <vector>

using namespace qmp;

class tst_schedule : public QObject
{
    Q_OBJECT
    // The server's plan of a statement the schedule ran, with the values it ran with; empty when
    // the server refused the statement.
    static QString explain(const QString &sql, const QVariantList &params)
    {
        QString text = QStringLiteral("EXPLAIN ");
        int n = 0;
        for (QChar ch : sql)
            text += ch == u'?' ? QStringLiteral("$%1").arg(++n) : QString(ch);
        std::vector<QByteArray> values;
        for (const QVariant &v : params)
            values.push_back(gvCnn.bindValue(v).toString().toUtf8());
        std::vector<const char *> ptrs;
        for (const QByteArray &v : values)
            ptrs.push_back(v.constData());
        PGresult *res = PQexecParams(PgConnOf(gvCnn), text.toUtf8().constData(), int(ptrs.size()), nullptr, ptrs.data(), nullptr, nullptr, 0);
        QString plan;
        if (PQresultStatus(res) == PGRES_TUPLES_OK)
            for (int i = 0; i < PQntuples(res); ++i)
                plan += QString::fromUtf8(PQgetvalue(res, i, 0)) + QLatin1Char('\n');
        PQclear(res);
        return plan;
    }
    struct Run { QString sql; QVariantList params; };

private slots:
    void initTestCase() { InstallScriptedDialogs(); }

    void monthLength_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::newRow("February 2027") << 2027 << 2 << 28;
        QTest::newRow("February 2028") << 2028 << 2 << 29;
        QTest::newRow("April") << 2027 << 4 << 30;
        QTest::newRow("December") << 2026 << 12 << 31;
    }
    void monthLength()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        const ScheduleMonth m = ScheduleMonthOf(year, month);
        QCOMPARE(m.days(), days);
        QCOMPARE(m.columnTitles().size(), days + 1);
        QCOMPARE(m.columnTitles().back(), QString::number(days));
        QCOMPARE(m.last, QDate(year, month, days));
    }

    void rows_data() { testdb::AddKindRows(); }
    void rows()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        gvCnn.exec(QStringLiteral("INSERT INTO RSVPRE (SpecFlag, PreDay, PreTitle, Dept, Remark, Remark1) VALUES ('婚宴', 10, '試菜', '廚房', '', 'G'), "
                                  "('婚宴', 3, '佈置', '花房', '', 'Y'), ('婚宴', 3, '佈置', '花房', '', 'R'), ('會議', 10, '試菜', '廚房', '', 'B')"));
        auto book = [](const char *code, QDate date, const char *title, const char *func = "婚宴") {
            fixture::Booking b;
            b.code = QString::fromLatin1(code);
            b.hall = QStringLiteral("金廳");
            b.title = QString::fromUtf8(title);
            b.date = date;
            b.funcType = QString::fromUtf8(func);
            fixture::booking(b);
        };
        // Mid-month: 試菜 from 12/05, 佈置 and 彩排 both on 12/12 (彩排 is later in sort order), blank from 12/15.
        book("202612-0001", QDate(2026, 12, 15), "王府喜宴");
        fixture::deptNote(QStringLiteral("202612-0001"), 10, QStringLiteral("試菜"));
        fixture::deptNote(QStringLiteral("202612-0001"), 3, QStringLiteral("佈置"));
        fixture::deptNote(QStringLiteral("202612-0001"), 3, QStringLiteral("彩排"));
        // Next month, first step 2027/01/10: after December, not listed.
        book("202612-0002", QDate(2027, 1, 20), "下月喜宴");
        fixture::deptNote(QStringLiteral("202612-0002"), 10, QStringLiteral("試菜"));
        // No notes: not listed.
        book("202612-0003", QDate(2026, 12, 20), "沒有備註");
        // Next month with a step in December: listed, steps to the end of the month.
        book("202612-0004", QDate(2027, 1, 5), "跨月會議", "會議");
        fixture::deptNote(QStringLiteral("202612-0004"), 10, QStringLiteral("試菜"));
        // On the first day: not read at all.
        book("202612-0005", QDate(2026, 12, 1), "月初");
        fixture::deptNote(QStringLiteral("202612-0005"), 0, QStringLiteral("當天"));

        // Long lead times: a booking half a year on whose first step falls in December is listed,
        // on the month's last day too; one day later it is not.
        book("202612-0006", QDate(2027, 6, 30), "半年前試菜");
        fixture::deptNote(QStringLiteral("202612-0006"), 200, QStringLiteral("訂場"));
        book("202612-0007", QDate(2027, 7, 19), "月底起步");
        fixture::deptNote(QStringLiteral("202612-0007"), 200, QStringLiteral("訂場"));
        book("202612-0008", QDate(2027, 7, 20), "一月起步");
        fixture::deptNote(QStringLiteral("202612-0008"), 200, QStringLiteral("訂場"));

        ScheduleMonth m = ScheduleMonthOf(2026, 12);
        ReadSchedule(gvCnn, m);
        QCOMPARE(int(m.rows.size()), 4);
        QCOMPARE(m.rows[2].title, QStringLiteral("半年前試菜"));
        QCOMPARE(m.rows[2].cells[10], QStringLiteral(" "));    // 12/11
        QCOMPARE(m.rows[2].cells[11], QStringLiteral("訂場"));  // 12/12, 200 days before 06/30
        QCOMPARE(m.rows[3].title, QStringLiteral("月底起步"));
        QCOMPARE(m.rows[3].cells[29], QStringLiteral(" "));
        QCOMPARE(m.rows[3].cells[30], QStringLiteral("訂場"));  // 12/31, 200 days before 07/19
        const ScheduleRow &a = m.rows[0];
        QCOMPARE(a.title, QStringLiteral("王府喜宴"));
        QCOMPARE(a.cells.size(), 31);
        QCOMPARE(a.cells[3], QStringLiteral(" "));            // 12/04: nothing started
        QCOMPARE(a.cells[4], QStringLiteral("試菜"));         // 12/05
        QCOMPARE(a.letters[4], QStringLiteral("G"));
        QCOMPARE(a.cells[10], QStringLiteral("試菜"));        // 12/11
        QCOMPARE(a.cells[11], QStringLiteral("彩排"));        // 12/12: the later of two steps that day
        QCOMPARE(a.letters[11], QString());                  // no template row for it
        QCOMPARE(a.cells[13], QStringLiteral("彩排"));        // 12/14
        QCOMPARE(a.cells[14], QStringLiteral(" "));           // 12/15: the booking date
        QCOMPARE(a.cells[30], QStringLiteral(" "));
        const ScheduleRow &b = m.rows[1];
        QCOMPARE(b.title, QStringLiteral("跨月會議"));
        QCOMPARE(b.cells[24], QStringLiteral(" "));            // 12/25
        QCOMPARE(b.cells[25], QStringLiteral("試菜"));         // 12/26, ten days before 01/05
        QCOMPARE(b.letters[30], QStringLiteral("B"));          // the 會議 template's letter
        QCOMPARE(ScheduleColor(QStringLiteral("B")), quint32(0xFF0000));
        QCOMPARE(ScheduleColor(QStringLiteral("r")), quint32(0x0000FF));
        QCOMPARE(ScheduleColor(QStringLiteral("W")), quint32(0xFFFFFF));
        // A month without bookings.
        ScheduleMonth empty = ScheduleMonthOf(2030, 2);
        ReadSchedule(gvCnn, empty);
        QVERIFY(empty.rows.empty());
    }

    // The schedule reads a month's bookings and their notes; on a site of many years the server
    // planned parallel workers for them, whose start-up cost more than the whole read. Here the
    // session makes workers free to the planner, as a large site's figures make them seem: the
    // plans of the statements the schedule runs still have none.
    void noParallelPlans()
    {
        if (!testdb::PgWanted())
            QSKIP("no PostgreSQL server");
        QMP_OPEN_DB(QStringLiteral("pg"));
        for (int i = 1; i <= 20; ++i) {
            fixture::Booking b;
            b.code = QStringLiteral("202612-%1").arg(i, 4, 10, QLatin1Char('0'));
            b.hall = QStringLiteral("金廳");
            b.title = QStringLiteral("喜宴%1").arg(i);
            b.date = QDate(2026, 12, 1).addDays(i);
            b.funcType = QStringLiteral("婚宴");
            fixture::booking(b);
            fixture::deptNote(b.code, 10, QStringLiteral("試菜"));
        }
        gvCnn.exec(QStringLiteral("ANALYZE"));
        for (const char *s : {"SET parallel_setup_cost = 0", "SET parallel_tuple_cost = 0", "SET min_parallel_table_scan_size = 0",
                              "SET min_parallel_index_scan_size = 0", "SET enable_indexscan = off", "SET enable_bitmapscan = off"})
            gvCnn.exec(QString::fromLatin1(s));
        std::vector<Run> ran;
        SetStatementObserver([&](const DbConn &, const QString &sql, const QVariantList &params) { ran.push_back({sql, params}); });
        ScheduleMonth m = ScheduleMonthOf(2026, 12);
        ReadSchedule(gvCnn, m);
        SetStatementObserver(nullptr);
        QCOMPARE(int(m.rows.size()), 20);
        QVERIFY(ran.size() >= 3);
        for (const Run &r : ran) {
            const QString plan = explain(r.sql, r.params);
            QVERIFY2(!plan.isEmpty(), qUtf8Printable(r.sql));
            QVERIFY2(!plan.contains(QLatin1String("Gather")), qUtf8Printable(r.sql + QLatin1Char('\n') + plan));
        }
    }

    // A month's bookings among many years' notes, each booking's notes scattered over the table
    // as on a site in use: at the server's default cost of a read through an index the schedule
    // read every note to find the month's; on the desk's connection it reads them through the
    // index.
    void monthNotesThroughIndex()
    {
        if (!testdb::PgWanted())
            QSKIP("no PostgreSQL server");
        QMP_OPEN_DB(QStringLiteral("pg"));
        // 60,000 bookings over ten years, five notes each, the notes in no order of booking.
        const QDate first(2017, 1, 15);
        const int bookings = 60000;
        gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, TitlePrint, FuncType, RsvType) "
                                  "SELECT 'B' || lpad(CAST(g AS text), 6, '0'), CAST(? AS date) + g % 3650, ?, ?, ?, ? "
                                  "FROM generate_series(1, ?) AS g"),
                   {first, QStringLiteral("金廳"), QStringLiteral("喜宴"), QStringLiteral("婚宴"), QStringLiteral("確認"), bookings});
        gvCnn.exec(QStringLiteral("INSERT INTO DEPTNOTE (RsvCode, PreDay, DeptRmk) "
                                  "SELECT 'B' || lpad(CAST(g AS text), 6, '0'), k, ? FROM generate_series(1, ?) AS g, generate_series(1, 5) AS k "
                                  "ORDER BY md5(CAST(g * 5 + k AS text))"),
                   {QStringLiteral("試菜"), bookings});
        gvCnn.exec(QStringLiteral("ANALYZE RSVBOOK"));
        gvCnn.exec(QStringLiteral("ANALYZE DEPTNOTE"));
        // Shown: the bookings after the first of December whose first step (five days ahead)
        // falls in the month.
        int shown = 0;
        for (int g = 1; g <= bookings; ++g) {
            const QDate d = first.addDays(g % 3650);
            shown += d > QDate(2026, 12, 1) && d <= QDate(2027, 1, 5);
        }
        QVERIFY(shown > 500);
        std::vector<Run> ran;
        SetStatementObserver([&](const DbConn &, const QString &sql, const QVariantList &params) { ran.push_back({sql, params}); });
        ScheduleMonth m = ScheduleMonthOf(2026, 12);
        ReadSchedule(gvCnn, m);
        SetStatementObserver(nullptr);
        QCOMPARE(int(m.rows.size()), shown);
        const auto notes = std::find_if(ran.begin(), ran.end(), [](const Run &r) { return r.sql.contains(QLatin1String("join DeptNote")); });
        QVERIFY(notes != ran.end());
        const QString desk = explain(notes->sql, notes->params);
        QVERIFY2(desk.contains(QLatin1String("deptnote")) && !desk.contains(QLatin1String("Seq Scan on deptnote")), qUtf8Printable(desk));
        // The fixture does show the fault: at the default cost the same statement reads every note.
        gvCnn.exec(QStringLiteral("RESET random_page_cost"));
        const QString fallback = explain(notes->sql, notes->params);
        QVERIFY2(fallback.contains(QLatin1String("Seq Scan on deptnote")), qUtf8Printable(fallback));
    }
};

QTEST_GUILESS_MAIN(tst_schedule)
#include "tst_schedule.moc"
