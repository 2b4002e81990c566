// The department notes of a booking without a window: lead times and due dates, the
// template import (departments that no longer exist skipped), detaching a deleted note
// and the writer with its cuts, on both database kinds.
#include "core/data/DbConn.h"
#include "core/booking_items/DeptNotes.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "TestSupport.h"
#include <QSqlQuery>
#include <QTest>

using namespace qmp;

namespace {
// Registers a department as an xxCode row of type 'rsvDept', with the name as both its code and
// its description.
void addDept(const QString &name)
{
    gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp) VALUES ('rsvDept', ?, ?)"), {name, name});
}
// Adds one template line to RSVPRE; the template is the SpecFlag value, and the remark defaults to
// a null QString.
void addPre(const QString &flag, int preDay, const QString &title, const QString &dept, const QString &remark = QString())
{
    gvCnn.exec(QStringLiteral("INSERT INTO RSVPRE (SpecFlag, PreDay, PreTitle, Dept, Remark) VALUES (?, ?, ?, ?, ?)"),
               {flag, preDay, title, dept, remark});
}
// Reads a booking's stored notes in RNo order and joins PreDay, DeptNo, DeptName, the length of
// DeptRmk, Remark and UserID with '|'. RNo is read but left out because it varies from run to run.
// The remark length, rather than its text, lets the 160-character cut be compared as a number.
QStringList stored(const QString &code)
{
    QSqlQuery q = gvCnn.query(QStringLiteral("SELECT RNo, PreDay, DeptNo, DeptName, DeptRmk, Remark, UserID FROM DEPTNOTE WHERE RsvCode = ? ORDER BY RNo"),
                              {code});
    QStringList out;
    while (q.next())
        out << QStringList{CellText(q.value(1)), q.value(2).toString(), q.value(3).toString(), QString::number(q.value(4).toString().size()),
                           q.value(5).toString(), q.value(6).toString()}
                   .join(QLatin1Char('|'));
    return out;
}
}

class tst_deptnote : public QObject
{
    Q_OBJECT
private slots:
    // Scripted dialogs answer any prompt without a user, and the error file is placed in the
    // test's temporary directory.
    void initTestCase() { InstallScriptedDialogs(); gvErrFile = testdb::TempDir() + QStringLiteral("/t.ERR"); }

    // Blanks are trimmed and full-width digits accepted. Failures produce one of two messages.
    // Letters, empty text and ten digits give the not-a-number message. A negative value, a
    // fraction or 1000 gives the 0-to-999 range message, so ten digits count as not a number
    // rather than out of range.
    void leadTimes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("days");   // -1 = refused
        QTest::addColumn<QString>("error");
        QTest::newRow("seven") << "7" << 7 << "";
        QTest::newRow("zero") << "0" << 0 << "";
        QTest::newRow("blanks") << " 3 " << 3 << "";
        QTest::newRow("full-width") << "１４" << 14 << "";
        QTest::newRow("letter") << "x" << -1 << "本欄位一定要是數字";
        QTest::newRow("empty") << "" << -1 << "本欄位一定要是數字";
        QTest::newRow("negative") << "-1" << -1 << "前置天數須為0到999的整數";
        QTest::newRow("fraction") << "1.5" << -1 << "前置天數須為0到999的整數";
        QTest::newRow("too many days") << "1000" << -1 << "前置天數須為0到999的整數";
        QTest::newRow("ten digits") << "1234567890" << -1 << "本欄位一定要是數字";
    }
    void leadTimes()
    {
        QFETCH(QString, typed);
        QFETCH(int, days);
        QFETCH(QString, error);
        // d starts at -7 so that a success which never wrote d would show. On failure only the
        // message is compared, not d.
        int d = -7;
        QString e;
        QCOMPARE(ParseLeadTime(typed, d, &e), days >= 0);
        if (days >= 0)
            QCOMPARE(d, days);
        else
            QCOMPARE(e, error);
    }

    // The due date is the booking date minus the lead days, shown as MM/dd without a year. For
    // example, 2024/03/10 minus 10 days passes the leap day and lands on 02/29, and 2025/01/05
    // minus 30 lands on 2024/12/06, shown as 12/06. An empty or impossible date, or a non-numeric
    // lead time, gives empty text.
    void dueDates_data()
    {
        QTest::addColumn<QString>("bookDate");
        QTest::addColumn<QString>("preDay");
        QTest::addColumn<QString>("due");
        QTest::newRow("seven days before") << "2024/03/10" << "7" << "03/03";
        QTest::newRow("same day") << "2024/03/10" << "0" << "03/10";
        QTest::newRow("over a leap day") << "2024/03/10" << "10" << "02/29";
        QTest::newRow("over the year") << "2025/01/05" << "30" << "12/06";
        QTest::newRow("no booking date") << "" << "7" << "";
        QTest::newRow("bad booking date") << "2024/02/30" << "7" << "";
        QTest::newRow("bad lead time") << "2024/03/10" << "x" << "";
    }
    void dueDates()
    {
        QFETCH(QString, bookDate);
        QFETCH(QString, preDay);
        QFETCH(QString, due);
        QCOMPARE(DueDateText(bookDate, preDay), due);
    }

    // RecomputeDueDates rewrites NoteDueDate on every row from its own NotePreDay. With
    // 2024/04/01, a lead of 7 gives 03/25 and a lead of 1 gives 03/31, replacing the 03/03
    // computed earlier.
    void dueDatesFollowTheBookingDate()
    {
        std::vector<NoteRow> rows(2);
        rows[0][NotePreDay] = QStringLiteral("7");
        rows[1][NotePreDay] = QStringLiteral("1");
        RecomputeDueDates(rows, QStringLiteral("2024/03/10"));
        QCOMPARE(rows[0][NoteDueDate], QStringLiteral("03/03"));
        RecomputeDueDates(rows, QStringLiteral("2024/04/01"));
        QCOMPARE(rows[0][NoteDueDate], QStringLiteral("03/25"));
        QCOMPARE(rows[1][NoteDueDate], QStringLiteral("03/31"));
    }

    // A CJK character counts as one, so 160 of them are kept whole while 200 ASCII characters are
    // cut to 160. An empty or blank remark is stored as ".", and a long remark is cut to 255.
    void storedTextAndRemark()
    {
        QCOMPARE(StoredNoteText(QString(200, QLatin1Char('a'))).size(), 160);
        QCOMPARE(StoredNoteText(QString(160, QChar(u'字'))).size(), 160);
        QCOMPARE(StoredNoteRemark(QString()), QStringLiteral("."));
        QCOMPARE(StoredNoteRemark(QStringLiteral("   ")), QStringLiteral("."));
        QCOMPARE(StoredNoteRemark(QString(500, QLatin1Char('r'))).size(), 255);
        QList<int> editable;
        for (int c = 0; c < NoteColCount; ++c)
            if (NoteColEditable(c))
                editable << c;
        QCOMPARE(editable, (QList<int>{1, 3, 4, 5, 6}));
    }

    void templateImport_data() { testdb::AddKindRows(); }
    // The template name contains quotes and spaces, yet it still selects exactly its four lines
    // and not the other template's line.
    void templateImport()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        for (const char *d : {"廚房", "宴會廳"})
            addDept(QString::fromUtf8(d));
        const QString wedding = QStringLiteral("婚宴 'A' 方案");
        addPre(wedding, 7, QStringLiteral("確認菜單"), QStringLiteral("廚房"), QStringLiteral("素食2桌"));
        addPre(wedding, 30, QStringLiteral("場地勘查"), QStringLiteral("工程部"));
        addPre(wedding, 14, QStringLiteral("花藝設計"), QStringLiteral("花藝組"));   // no longer a department: kept
        addPre(wedding, 1, QStringLiteral("總備註"), kGeneralNoteDept);
        addPre(QStringLiteral("會議"), 3, QStringLiteral("投影設備"), QStringLiteral("工程部"));

        // The rows come sorted by lead time, longest first (30, 14, 7, 1), with RNo empty because
        // nothing is stored yet. DeptNo and DeptName both take the template's Dept, DeptRmk takes
        // the title and UserID takes the given user. Worked due date: 2024/03/10 minus 30 days
        // gives 02/09, and minus 14 gives 02/25.
        const NoteImport imp = NoteTemplateRows(gvCnn, wedding, QStringLiteral("2024/03/10"), QStringLiteral("sales1"));
        QVERIFY(imp.found);
        QStringList rows;
        for (const NoteRow &r : imp.rows)
            rows << QStringList{r[NoteRNo], r[NotePreDay], r[NoteDueDate], r[NoteDeptNo], r[NoteDeptName], r[NoteDeptRmk], r[NoteRemark], r[NoteUserID]}
                        .join(QLatin1Char('|'));
        QCOMPARE(rows, (QStringList{"|30|02/09|工程部|工程部|場地勘查||sales1", "|14|02/25|花藝組|花藝組|花藝設計||sales1",
                                    "|7|03/03|廚房|廚房|確認菜單|素食2桌|sales1", "|1|03/09|NOTE|NOTE|總備註||sales1"}));
        // Nothing is reported skipped, even though neither 工程部 nor 花藝組 was added as a department.
        QVERIFY(imp.skipped.isEmpty());
        // An unknown template name reports found as false and returns no rows.
        const NoteImport none = NoteTemplateRows(gvCnn, QStringLiteral("沒有"), QStringLiteral("2024/03/10"), QStringLiteral("sales1"));
        QVERIFY(!none.found);
        QVERIFY(none.rows.empty());
    }

    void writeAndDetach_data() { testdb::AddKindRows(); }
    void writeAndDetach()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        const QString code = QStringLiteral("202403-0010");
        std::vector<NoteRow> rows(3);
        rows[0] = NewNoteRow(QStringLiteral("廚房"), QStringLiteral("sales1"));
        rows[0][NotePreDay] = QStringLiteral("7");
        rows[0][NoteDeptNo] = QStringLiteral("K");   // the code stored is the name
        rows[0][NoteDeptRmk] = QString(200, QChar(u'菜'));
        rows[1] = NewNoteRow(QStringLiteral("NOTE"), QStringLiteral("sales1"));
        rows[1][NoteDeptRmk] = QStringLiteral("客人 \"王先生\" 說: it's ok");
        rows[1][NoteRemark] = QString(500, QLatin1Char('r'));
        rows[2] = NewNoteRow(QStringLiteral("工程部"), QStringLiteral("sales1"));
        rows[2][NotePreDay] = QStringLiteral("3");
        int asked = 0;
        // This callback counts prompts and answers false; a first write of fresh rows must not
        // prompt at all.
        auto never = [&](const QString &) { ++asked; return false; };
        // On failure, gvMsg carries the writer's message, which is shown here.
        QVERIFY2(WriteDeptNote(gvCnn, rows, code, never), qPrintable(gvMsg));
        QCOMPARE(asked, 0);
        // Row 0 is stored with its department name as DeptNo instead of "K", its 200-character
        // text cut to 160, and "." for the missing remark. Row 1's empty lead time is stored as 0,
        // its 19-character text is kept with its quotes, and its remark is cut to 255. Row 2 keeps
        // an empty text (length 0) but gets "." as its remark.
        QCOMPARE(stored(code), (QStringList{"7|廚房|廚房|160|.|sales1", "0|NOTE|NOTE|19|" + QString(255, QLatin1Char('r')) + "|sales1",
                                           "3|工程部|工程部|0|.|sales1"}));
        // The new record numbers came back; a second store updates in place.
        const QString rno0 = rows[0][NoteRNo];
        // The writer fills each inserted row's NoteRNo back into the vector.
        QVERIFY(Val(rno0) > 0);
        // FileDate is captured here so the later update can be shown to leave it untouched.
        const QVariant filed = gvCnn.scalar(QStringLiteral("SELECT FileDate FROM DEPTNOTE WHERE RNo = ?"), {rno0.toLongLong()});
        rows[0][NoteRemark] = QStringLiteral("改過");
        // The second write finds RNo set and updates in place: the same RNo, still three rows, the
        // new remark stored, and the same FileDate.
        QVERIFY(WriteDeptNote(gvCnn, rows, code, never));
        QCOMPARE(rows[0][NoteRNo], rno0);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM DEPTNOTE WHERE RsvCode = ?"), {code}).toInt(), 3);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT Remark FROM DEPTNOTE WHERE RNo = ?"), {rno0.toLongLong()}).toString(), QStringLiteral("改過"));
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT FileDate FROM DEPTNOTE WHERE RNo = ?"), {rno0.toLongLong()}), filed);

        // The statement of the grid lists them by lead time.
        const GridQuery shown = DeptNotesOf(code);
        // Column 1 is PreDay. The grid statement orders by it ascending, so the leads 7, 0 and 3
        // come back as 0, 3, 7.
        QSqlQuery q = gvCnn.query(shown.sql, shown.params);
        QStringList order;
        while (q.next())
            order << CellText(q.value(1));
        QCOMPARE(order, (QStringList{"0", "3", "7"}));

        // A note deleted meanwhile by another workstation fails: the user is asked, and
        // "取消" stops before the next note while "確定" goes on.
        gvCnn.exec(QStringLiteral("DELETE FROM DEPTNOTE WHERE RNo = ?"), {rno0.toLongLong()});
        // A new fourth row after the deleted note shows whether writing went on past the failure.
        rows.push_back(NewNoteRow(QStringLiteral("宴會廳"), QStringLiteral("sales1")));
        QString message;
        // The failing row is row 0, and the message names its department. Answering false makes
        // the call return false before row 3 is inserted, so its RNo stays empty.
        QVERIFY(!WriteDeptNote(gvCnn, rows, code, [&](const QString &m) { message = m; return false; }));
        QVERIFY(message.startsWith(QStringLiteral("寫入部門備註檔錯誤:廚房")));
        QVERIFY(rows[3][NoteRNo].isEmpty());
        // Answering true lets writing continue past the failure: row 3 is inserted and the call
        // returns true.
        QVERIFY(WriteDeptNote(gvCnn, rows, code, [](const QString &) { return true; }));
        QVERIFY(Val(rows[3][NoteRNo]) > 0);

        // Detaching: the note keeps its row under the code + "B"; a note never stored matches nothing.
        QCOMPARE(DetachDeptNote(gvCnn, code, rows[2][NoteRNo]), 1);
        // Detaching returns the count of rows changed and moves the note to RsvCode code + "B"
        // instead of deleting it.
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT RsvCode FROM DEPTNOTE WHERE RNo = ?"), {rows[2][NoteRNo].toLongLong()}).toString(),
                 code + QStringLiteral("B"));
        // An empty RNo and "0" both match no row.
        QCOMPARE(DetachDeptNote(gvCnn, code, QString()), 0);
        QCOMPARE(DetachDeptNote(gvCnn, code, QStringLiteral("0")), 0);
        // Four notes less the one deleted leaves three; detaching row 2 leaves two under the code.
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM DEPTNOTE WHERE RsvCode = ?"), {code}).toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_deptnote)
#include "tst_deptnote.moc"
