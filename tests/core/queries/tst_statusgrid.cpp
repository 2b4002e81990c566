// The status grids' rules on both database kinds: placing the bookings of a day in the
// hall tree (start inside a slot, overlaps, waiting statuses, blank times, unknown
// halls), the period grid (codes between start and end, the later booking over an
// earlier one, waiting statuses shown), colours, and the printed runs of equal cells.
#include "core/base/QmpError.h"
#include "QueryFixture.h"
#include "core/queries/StatusGrid.h"
#include "TestSupport.h"
#include <QTest>

using namespace qmp;

namespace {
const QDate kDay(2026, 12, 20);

void fill()
{
    fixture::slotsAndStatuses();
    fixture::hall(QStringLiteral("金廳"), QString(), 1);
    fixture::hall(QStringLiteral("金廳A"), QStringLiteral("金廳"), 2);
    fixture::hall(QStringLiteral("金廳A1"), QStringLiteral("金廳A"), 3);
    fixture::hall(QStringLiteral("銀廳"), QString(), 4);
    using B = fixture::Booking;
    auto b = [](const char *code, const char *hall, const char *title, const char *status, const char *tb, const char *te,
                QDate d = kDay) {
        B x;
        x.code = QString::fromLatin1(code);
        x.hall = QString::fromUtf8(hall);
        x.title = QString::fromUtf8(title);
        x.status = QString::fromUtf8(status);
        x.timeB = QString::fromLatin1(tb);
        x.timeE = QString::fromLatin1(te);
        x.date = d;
        fixture::booking(x);
    };
    // Between two codes: starts in the earlier one (12:00) in the day grid.
    b("202612-0001", "金廳", "王府喜宴", "已訂", "13:00", "16:00");
    // Overlaps 0001 at 14:00-16:00: dropped in the day grid, written over it in the period grid.
    b("202612-0002", "金廳", "李府壽宴", "確認", "14:00", "18:00");
    b("202612-0003", "銀廳", "候補客", "候補", "10:00", "12:00");
    b("202612-0004", "銀廳", "無時間", "已訂", "", "");
    b("202612-0005", "舊廳", "拆掉的廳", "已訂", "10:00", "12:00");
    b("202612-0006-12", "金廳A1", "子廳會議", "保留", "08:00", "08:00");
    b("202612-0007", "金廳", "隔天", "已訂", "08:00", "10:00", kDay.addDays(1));
    // Booked later than 0007 and over it, but only waiting for the hall: never shown over it.
    b("202612-0008", "金廳", "候補隔天", "候補", "10:00", "14:00", kDay.addDays(1));
}
}

class tst_statusgrid : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InstallScriptedDialogs(); }

    void shortCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("tail");
        QTest::newRow("plain") << "201809-0001" << "0001";
        QTest::newRow("copy 1") << "201809-0001-1" << "0001-1";
        QTest::newRow("copy 12") << "201809-0001-12" << "0001-12";
        QTest::newRow("short") << "12" << "12";
    }
    void shortCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, tail);
        QCOMPARE(ShortRsvCode(code), tail);
        QCOMPARE(StatusCellText({code, {}, QStringLiteral("喜宴"), {}, {}, {}, {}}), QStringLiteral("喜宴") + tail);
    }

    void dayGrid_data() { testdb::AddKindRows(); }
    void dayGrid()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        fill();
        const QStringList codes = ReadTimeSlots(gvCnn);
        const std::vector<HallNode> halls = ReadHallTree(gvCnn);
        QCOMPARE(int(halls.size()), 4);
        DayStatus st;
        ReadDayStatus(gvCnn, kDay, halls, codes, 0x123456, st);
        auto text = [&](int hall, const QString &slot) { return st.cells[size_t(hall)][size_t(codes.indexOf(slot))].text; };
        // 金廳 row 0: 0001 over 12:00..16:00, 0002 dropped as a whole (its 18:00 cell stays empty too).
        QCOMPARE(text(0, QStringLiteral("10:00")), QString());
        for (const char *s : {"12:00", "14:00", "16:00"})
            QCOMPARE(text(0, QString::fromLatin1(s)), QStringLiteral("王府喜宴0001"));
        QCOMPARE(text(0, QStringLiteral("18:00")), QString());
        QCOMPARE(st.cells[0][size_t(codes.indexOf(QStringLiteral("12:00")))].color, quint32(0x00FF00));   // 已訂 = G
        QCOMPARE(st.skipped.value(QStringLiteral("202612-0002")), QStringLiteral("時段重複"));
        // Waiting, blank times and an unknown hall are left out.
        QVERIFY(st.skipped.contains(QStringLiteral("202612-0003")));
        QCOMPARE(st.skipped.value(QStringLiteral("202612-0004")), QStringLiteral("時段未輸入"));
        QCOMPARE(st.skipped.value(QStringLiteral("202612-0005")), QStringLiteral("廳別不存在"));
        for (int s = 0; s < codes.size(); ++s)
            QVERIFY(st.cells[3][size_t(s)].empty());
        // The sub-sub-hall (row 2) got its booking, colour of 保留 = Y; the next day's booking is not there.
        QCOMPARE(text(2, QStringLiteral("08:00")), QStringLiteral("子廳會議0006-12"));
        QCOMPARE(st.cells[2][0].color, quint32(0x00FFFF));
        QCOMPARE(st.bookedHalls, (QList<int>{0, 2}));
        QCOMPARE(halls[2].parent, 1);
        QCOMPARE(halls[1].parent, 0);
    }

    void periodGrid_data() { testdb::AddKindRows(); }
    void periodGrid()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        fill();
        const QStringList codes = ReadTimeSlots(gvCnn);
        PeriodStatus st;
        ReadPeriodStatus(gvCnn, QStringLiteral("金廳"), kDay, kDay.addDays(1), codes, 0xFFFFFF, st);
        QCOMPARE(st.days.size(), 2);
        auto text = [&](int day, const QString &slot) { return st.cells[size_t(day)][size_t(codes.indexOf(slot))].text; };
        // 13:00: only codes from 14:00 on are filled; 0002 (later by number) wins the overlap.
        QCOMPARE(text(0, QStringLiteral("12:00")), QString());
        QCOMPARE(text(0, QStringLiteral("14:00")), QStringLiteral("李府壽宴0002"));
        QCOMPARE(text(0, QStringLiteral("16:00")), QStringLiteral("李府壽宴0002"));
        QCOMPARE(text(0, QStringLiteral("18:00")), QStringLiteral("李府壽宴0002"));
        QCOMPARE(st.cells[0][size_t(codes.indexOf(QStringLiteral("14:00")))].color, quint32(0xC0C0FF));   // 確認 = R
        QCOMPARE(text(1, QStringLiteral("08:00")), QStringLiteral("隔天0007"));
        QCOMPARE(text(1, QStringLiteral("10:00")), QStringLiteral("隔天0007"));   // not the later 候補 0008
        QCOMPARE(text(1, QStringLiteral("12:00")), QStringLiteral("候補隔天0008")); // where nothing holds the hall
        QCOMPARE(text(1, QStringLiteral("14:00")), QStringLiteral("候補隔天0008"));
        // A waiting booking is shown in the period grid.
        ReadPeriodStatus(gvCnn, QStringLiteral("銀廳"), kDay, kDay, codes, 0xFFFFFF, st);
        QCOMPARE(text(0, QStringLiteral("10:00")), QStringLiteral("候補客0003"));
        QCOMPARE(text(0, QStringLiteral("12:00")), QStringLiteral("候補客0003"));
        // A hall that no longer exists, or a month without bookings: empty rows, no error.
        ReadPeriodStatus(gvCnn, QStringLiteral("舊廳"), QDate(2027, 2, 1), QDate(2027, 2, 28), codes, 0xFFFFFF, st);
        QCOMPARE(st.days.size(), 28);
        for (const auto &row : st.cells)
            for (const StatusCell &c : row)
                QVERIFY(c.empty());
        QVERIFY(!HallExists(gvCnn, QStringLiteral("舊廳")));
        QVERIFY(HallExists(gvCnn, QStringLiteral("金廳")));
        // A period of more than a year is refused.
        bool refused = false;
        try {
            ReadPeriodStatus(gvCnn, QStringLiteral("金廳"), kDay, kDay.addDays(kStatusPeriodMaxDays), codes, 0xFFFFFF, st);
        } catch (const QmpError &) {
            refused = true;
        }
        QVERIFY(refused);
    }

    void periodDayTexts_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Saturday") << QDate(2031, 3, 1) << "2031/03/01" << "03/01 六";
        QTest::newRow("Sunday") << QDate(2026, 12, 20) << "2026/12/20" << "12/20 日";
        QTest::newRow("Monday, leap day") << QDate(2028, 2, 28).addDays(1) << "2028/02/29" << "02/29 二";
        QTest::newRow("year with leading zeros") << QDate(812, 1, 5) << "0812/01/05" << QDate(812, 1, 5).toString(QStringLiteral("MM/dd")) + u' ' + QStringLiteral("一二三四五六日").at(QDate(812, 1, 5).dayOfWeek() - 1);
    }
    void periodDayTexts()
    {
        QFETCH(QDate, day);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(qmp::StoredDateText(day), stored);
        QCOMPARE(qmp::PeriodDayText(day), shown);
        QCOMPARE(qmp::StoredDateText(day), day.toString(QStringLiteral("yyyy/MM/dd")));
    }

    void printRuns()
    {
        const QStringList cells{QStringLiteral("A"), QStringLiteral("A"), QString(), QString(), QStringLiteral("B")};
        const PrintRow r = RunsPrintRow(QStringLiteral("<2500"), QStringLiteral("金廳"), cells, 700);
        QCOMPARE(r.format, QStringLiteral("<2500|<1400|<1400|<700;"));
        QCOMPARE(r.cells, (QStringList{QStringLiteral("金廳"), QStringLiteral("A"), QString(), QStringLiteral("B")}));
    }
};

QTEST_GUILESS_MAIN(tst_statusgrid)
#include "tst_statusgrid.moc"
