// Day notes on both database kinds: the notes of a day in order, the blank-row rule,
// the text checks (empty, 255 characters, 2,000 Chinese characters, quotes), adding,
// changing another user's note and deleting.
#include "core/queries/DayNotes.h"
#include "QueryFixture.h"
#include "TestSupport.h"
#include <QTest>

using namespace qmp;

class tst_daynotes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InstallScriptedDialogs(); }

    void blankRowRule()
    {
        QVERIFY(NeedsBlankNote(0, 0));      // no note: a blank row
        QVERIFY(NeedsBlankNote(2, 17));     // last row stored
        QVERIFY(!NeedsBlankNote(3, 0));     // last row is already the blank one
    }

    void textChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("blanks") << "   " << "客戶備註不可以是空值";
        QTest::newRow("255 with blanks around") << "  " + QString(255, u'備') + "  " << "";
        QTest::newRow("256") << QString(256, u'a') << "每條訂席備註長度不可以超過255個字元";
        QTest::newRow("2000 Chinese") << QString(2000, u'註') << "每條訂席備註長度不可以超過255個字元";
        QTest::newRow("quotes") << "O'Brien \"VIP\" 桌" << "";
    }
    void textChecks()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QCOMPARE(DayNoteTextError(text), error);
    }

    void storeAndDelete_data() { testdb::AddKindRows(); }
    void storeAndDelete()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        const QDate day(2026, 12, 24);
        QVERIFY(LoadDayNotes(gvCnn, day).empty());
        DayNote a = BlankDayNote(QStringLiteral("sales2"), QDate(2026, 12, 2));
        a.text = QStringLiteral("  O'Brien \"VIP\" 包廂  ");
        QVERIFY(SaveDayNote(gvCnn, day, a));
        QVERIFY(a.rno != 0);
        DayNote b = BlankDayNote(QStringLiteral("sales1"), QDate(2026, 12, 1));
        b.text = QString(255, u'長');
        QVERIFY(SaveDayNote(gvCnn, day, b));
        DayNote refused = BlankDayNote(QStringLiteral("sales1"), QDate(2026, 12, 1));
        refused.text = QString(2000, u'註');
        QVERIFY(!SaveDayNote(gvCnn, day, refused));
        QCOMPARE(refused.rno, 0);
        // Another day's note is not listed.
        DayNote other = BlankDayNote(QStringLiteral("sales1"), QDate(2026, 12, 1));
        other.text = QStringLiteral("別天");
        QVERIFY(SaveDayNote(gvCnn, day.addDays(1), other));

        std::vector<DayNote> notes = LoadDayNotes(gvCnn, day);
        QCOMPARE(int(notes.size()), 2);
        QCOMPARE(notes[0].text, QString(255, u'長'));        // written 12/01 comes first
        QCOMPARE(notes[0].recDate, QStringLiteral("2026/12/01"));
        QCOMPARE(notes[1].text, QStringLiteral("O'Brien \"VIP\" 包廂"));
        QCOMPARE(notes[1].userId, QStringLiteral("sales2"));
        // sales1 changes sales2's note; the author stays.
        notes[1].text = QStringLiteral("改過");
        QVERIFY(SaveDayNote(gvCnn, day, notes[1]));
        QCOMPARE(LoadDayNotes(gvCnn, day)[1].text, QStringLiteral("改過"));
        QCOMPARE(LoadDayNotes(gvCnn, day)[1].userId, QStringLiteral("sales2"));
        QVERIFY(DeleteDayNote(gvCnn, notes[1].rno));
        QVERIFY(!DeleteDayNote(gvCnn, notes[1].rno));
        QCOMPARE(int(LoadDayNotes(gvCnn, day).size()), 1);
        // Changing a note deleted meanwhile is refused.
        QVERIFY(!SaveDayNote(gvCnn, day, notes[1]));
    }
};

QTEST_GUILESS_MAIN(tst_daynotes)
#include "tst_daynotes.moc"
