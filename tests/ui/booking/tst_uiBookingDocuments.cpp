// The document buttons of the booking window on a demo database: each button's document
// is made from the booking the window shows, opened through the launcher, and the issue
// count box follows the event order. A picture of the buttons is kept in QMP_SHOTS, and
// the documents are copied to QMP_DOCS_OUT when it is set.
#include "core/documents/BookingDocuments.h"
#include "core/booking/BookingFields.h"
#include "core/documents/DocumentBatch.h"
#include "ui/booking/uiBookingDocuments.h"
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "demo/DemoTemplates.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Launcher.h"
#include "TestSupport.h"
#include "WindowFixture.h"
#include "ui/widgets/PageDocument.h"
#include "core/base/UserSettings.h"
#include "core/documents/WordDocument.h"
#include "ui/dialogs/frmPrint.h"
#include "ui/booking/fmQMP460.h"
#include "ui/app/uiApplication.h"
#include "ui/booking/uiBookingPage.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace qmp;

// Tests the booking window's document buttons against a demo database. opened and dialogs are
// shared by every test slot, so each test resets opened or queues answers before the click it
// checks.
class tst_uiBookingDocuments : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;
    // Every path handed to the recording launcher is appended here. Tests clear it before a click,
    // so its size counts the launches of that click alone.
    QStringList opened;

private slots:
    // Runs once before the test slots. The scripted dialogs and the recording launcher are
    // installed before any window is built, so every later click reaches them. The desk is opened
    // on sqlite with its templates, which the document buttons read.
    void initTestCase()
    {
        testdb::StartWindowTest();
        dialogs = InstallScriptedDialogs();
        SetLauncherService(std::make_unique<RecordingLauncher>(&opened));
        testdb::DemoDesk desk;
        desk.kind = QStringLiteral("sqlite");
        desk.templates = true;
        QMP_OPEN_DEMO_DESK(desk);
    }

    // Shows one booking on the booking page and saves a picture of the child tabs. It then clicks
    // five document buttons in turn; each click must open exactly one .docx, and all but the last
    // must contain the first dish.
    void everyButtonMakesItsDocument()
    {
        // The group, flag and user globals are set before the window is built and initialised.
        gvGrpID = QStringLiteral("SALES");
        gvAFlag = QStringLiteral("Y");
        gvUserID = QStringLiteral("sales1");
        fmQMP460 w;
        QVERIFY(w.InitForm());
        w.resize(1280, 860);
        // A booked banquet with dishes, equipment and department notes.
        const QString code = gvCnn.scalar(QStringLiteral(
            "select min(RsvCode) from RSVBOOK b where RsvType like '已%' and TitlePrint like '%喜宴%'"
            " and exists (select 1 from RSVTRITEM i where i.RsvCode = b.RsvCode)"
            " and exists (select 1 from RSVRENT r where r.RsvCode = b.RsvCode)"
            " and exists (select 1 from DEPTNOTE n where n.RsvCode = b.RsvCode)")).toString();
        // min() yields null, and so an empty string, when no booking matches, so an empty code
        // means the demo lacks such a booking.
        QVERIFY(!code.isEmpty());
        // Browse mode comes first; DataDisp then fills the boxes and grids from the chosen code.
        w.SetBrowseMode();
        QVERIFY(w.DataDisp(code));
        // The booking tab is enabled and selected, and child tab 1 is made current so the grab
        // below pictures it.
        w.pages()->setTabEnabled(fmQMP460::PageBooking, true);
        w.pages()->setCurrentIndex(fmQMP460::PageBooking);
        w.bookingPage()->childTabs()->setCurrentIndex(1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Falls back to a shots folder under the test temp dir when QMP_SHOTS is unset.
        const QString shots = qEnvironmentVariable("QMP_SHOTS", testdb::TempDir() + QStringLiteral("/shots"));
        QDir().mkpath(shots);
        QVERIFY(w.bookingPage()->childTabs()->grab().save(shots + QStringLiteral("/booking_documents.png")));

        const QString title = w.control<QLineEdit>(QStringLiteral("txtTitlePrint"))->text();
        const QString firstDish = w.control<FlexGrid>(QStringLiteral("fg1"))->textMatrix(1, 1);
        QVERIFY(!firstDish.isEmpty());
        QLineEdit *paper = w.control<QLineEdit>(QStringLiteral("txtPaperOut"));
        // PaperOut is read before any click. Across all five clicks it must grow by exactly one,
        // so only one button counts an issue.
        const int before = paper->text().toInt();
        const QString outDir = qEnvironmentVariable("QMP_DOCS_OUT");
        // The button names are looked up exactly as written, mixed case included.
        for (const char *name : {"cmdPrintEO", "cmdPrint8", "CmdPrint9A", "cmdPrint01", "cmdPrintF01"}) {
            opened.clear();
            // Queues one answer per click, choosing row 0 of any pick list the button raises. For
            // cmdPrintEO this is the template the event order is made from.
            dialogs->pickAnswers << ScriptedDialogs::PickAnswer::atRow(0);
            QPushButton *b = w.control<QPushButton>(QString::fromLatin1(name));
            QVERIFY2(b && b->isVisible(), name);
            b->click();
            // Exactly one launch per button; a second or missing launch fails here before the
            // document is read.
            QCOMPARE(opened.size(), 1);
            QVERIFY2(opened[0].endsWith(QLatin1String(".docx")), qPrintable(opened[0]));
            WordDocument doc;
            QVERIFY(doc.open(opened[0]));
            const QString text = doc.paragraphTexts().join(QLatin1Char('\n'));
            // The cmdPrintF01 document is opened but not checked for the dish.
            if (QByteArray(name) != "cmdPrintF01")
                QVERIFY2(text.contains(firstDish), name);
            if (!outDir.isEmpty()) {
                QDir().mkpath(outDir);
                const QString copy = outDir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".docx");
                // QFile::copy does not overwrite an existing file, so the old copy is removed
                // first.
                QFile::remove(copy);
                QVERIFY(QFile::copy(opened[0], copy));
            }
        }
        // The event order came from the template picked first, with the booking's title; the box counts the issue.
        QCOMPARE(paper->text().toInt(), before + 1);
        // The new count must be in the box and also stored in the booking's PaperOut column.
        QCOMPARE(gvCnn.scalar(QStringLiteral("select PaperOut from RSVBOOK where RsvCode = ?"), {code}).toInt(), before + 1);
        WordDocument eo;
        // The event order is expected under DAT beside the program folder, named by the booking
        // code followed by EO01.docx.
        QVERIFY(eo.open(gvProgDir + QStringLiteral("/../DAT/") + code + QStringLiteral("EO01.docx")));
        QVERIFY(eo.paragraphTexts().join(QLatin1Char('\n')).contains(title));
    }

    // The kitchen buttons: hidden at start as the user's settings say; the tickets and the cost
    // sheet in the preview; the production order from the template the parameter names.
    void kitchenButtons()
    {
        // The hide settings below are saved and read under the QMP460 section for this user.
        gvUserID = QStringLiteral("sales1");
        int shown = 0;
        // Counts every preview frmPrint shows, so each click's preview can be checked by count.
        frmPrint::showHook() = [&shown](frmPrint &) { ++shown; };
        // Shared by both windows: it initialises the form, loads the lowest booking code that has
        // dishes in browse mode, and enables the booking tab.
        auto open = [](fmQMP460 &w) {
            QVERIFY(w.InitForm());
            const QString code = gvCnn.scalar(QStringLiteral("select min(RsvCode) from RSVBOOK b where exists (select 1 from RSVTRITEM i where i.RsvCode = b.RsvCode)")).toString();
            w.SetBrowseMode();
            QVERIFY(w.DataDisp(code));
            w.pages()->setTabEnabled(fmQMP460::PageBooking, true);
        };
        {
            // Scoped so this window is gone before the settings change. With nothing saved,
            // cmdPRINT10 shows and cmdPrint10A stays hidden.
            fmQMP460 w;
            open(w);
            QVERIFY(!w.control<QPushButton>(QStringLiteral("cmdPRINT10"))->isHidden());
            QVERIFY(w.control<QPushButton>(QStringLiteral("cmdPrint10A"))->isHidden());   // no stored value reads "Y"
        }
        // Saved before the second window is built, so its initialisation reads them. Y hides
        // cmdPRINT10, while N leaves cmdPrint10A shown.
        SaveSetting(QStringLiteral("QMP"), QStringLiteral("QMP460"), QStringLiteral("ckCmdPrint10"), QStringLiteral("Y"));
        SaveSetting(QStringLiteral("QMP"), QStringLiteral("QMP460"), QStringLiteral("ckCmdPrint10A"), QStringLiteral("N"));
        fmQMP460 w;
        open(w);
        QVERIFY(w.control<QPushButton>(QStringLiteral("cmdPRINT10"))->isHidden());
        QVERIFY(!w.control<QPushButton>(QStringLiteral("cmdPrint10A"))->isHidden());
        const QString firstDish = w.control<FlexGrid>(QStringLiteral("fg1"))->textMatrix(1, 1);
        QVERIFY(!firstDish.isEmpty());
        QVERIFY(!w.control<QLineEdit>(QStringLiteral("txtRsvCode"))->text().isEmpty());
        w.control<QPushButton>(QStringLiteral("cmdPRINT10"))->click();
        QCOMPARE(shown, 1);
        // The preview instance is shared, so this document pointer still holds the cost sheet
        // after the next click.
        PageDocument *doc = frmPrint::instance().vsp();
        // The kitchen tickets are laid out landscape, and page 1 must list the first dish.
        QCOMPARE(doc->orientation(), PageDocument::Landscape);
        QVERIFY(doc->pageTexts(1).join(QLatin1Char(' ')).contains(firstDish));
        // The cost sheet reuses the same preview; the second count and the margin label on page 1
        // show it replaced the tickets.
        w.control<QPushButton>(QStringLiteral("cmdPrintCost"))->click();
        QCOMPARE(shown, 2);
        QVERIFY(doc->pageTexts(1).join(QLatin1Char(' ')).contains(QStringLiteral("  毛利率：")));

        // Delete then insert leaves exactly one KitchenList row, whose value names the template
        // the production order is made from.
        gvCnn.exec(QStringLiteral("delete from xxPARAM where ParamID = 'KitchenList'"));
        gvCnn.exec(QStringLiteral("insert into xxPARAM (ParamID, ParamValue) values ('KitchenList', 'KL01.xlsx')"));
        opened.clear();
        w.control<QPushButton>(QStringLiteral("cmdPrint10A"))->click();
        QCOMPARE(opened.size(), 1);
        QVERIFY2(opened[0].endsWith(QLatin1String("KL01.xlsx")), qPrintable(opened[0]));
        // Cleared so later tests are not counted or intercepted.
        frmPrint::showHook() = nullptr;
    }

    // The document command reads a stored booking as the window shows it once opened: the same
    // boxes, dishes (combo members indented), equipment and notes (due dates), so its documents
    // are the ones the buttons would make. Bookings with every kind of child row, a group over
    // several halls, and a hold with its last day.
    void storedSnapshotIsWhatTheWindowShows()
    {
        gvGrpID = QStringLiteral("SALES");
        gvUserID = QStringLiteral("sales1");
        // Three cases: the lowest booking with a second dish, equipment and notes; the
        // highest-coded booking of the first type; and the lowest hold with keep days and a take
        // date.
        const QStringList codes = {
            gvCnn.scalar(QStringLiteral("select min(RsvCode) from RSVBOOK b where exists (select 1 from RSVTRITEM i where i.RsvCode = b.RsvCode and i.ItemNo = 2)"
                                        " and exists (select 1 from RSVRENT r where r.RsvCode = b.RsvCode)"
                                        " and exists (select 1 from DEPTNOTE n where n.RsvCode = b.RsvCode)")).toString(),
            gvCnn.scalar(QStringLiteral("select max(RsvCode) from RSVBOOK where RsvType like '已%'")).toString(),
            gvCnn.scalar(QStringLiteral("select min(RsvCode) from RSVBOOK where RsvType like '保留%' and KeepDay > 0 and TakeDate is not null")).toString()};
        // The second joined by a booking of another hall into one group.
        const QString other = gvCnn.scalar(QStringLiteral("select min(RsvCode) from RSVBOOK where RsvType like '確%' and TblName <> "
                                                          "(select TblName from RSVBOOK where RsvCode = ?)"), {codes[1]}).toString();
        QVERIFY(!other.isEmpty());
        // Moves every row of the other booking, across all four tables, to codes[1] followed by
        // -1, which makes them one group; txtOtherTbl is then expected to be filled for codes[1].
        for (const char *table : {"RSVBOOK", "RSVTRITEM", "RSVRENT", "DEPTNOTE"})
            gvCnn.exec(QStringLiteral("update %1 set RsvCode = ? where RsvCode = ?").arg(QLatin1String(table)), {codes[1] + QStringLiteral("-1"), other});
        // Its first two dishes made a combo heading and its member (stored without the indent).
        gvCnn.exec(QStringLiteral("update RSVTRITEM set ItemType = 'S1' where RsvCode = ? and ItemNo = 1"), {codes[0]});
        // Dish 1 becomes the combo heading and dish 2 its member; the window is expected to indent
        // the member on display.
        gvCnn.exec(QStringLiteral("update RSVTRITEM set ItemType = 'S2' where RsvCode = ? and ItemNo = 2"), {codes[0]});
        fmQMP460 w;
        QVERIFY(w.InitForm());
        w.SetBrowseMode();
        for (const QString &code : codes) {
            QVERIFY2(!code.isEmpty(), "the demo has no such booking");
            QVERIFY(w.DataDisp(code));
            // The window's snapshot of the loaded booking is compared with the one read straight
            // from the database.
            const DocSnapshot shown = uiBookingDocuments::Snapshot(&w);
            const std::optional<DocSnapshot> stored = StoredSnapshot(gvCnn, code);
            QVERIFY(stored);
            QVERIFY(!shown.box(code == codes[1] ? QStringLiteral("txtOtherTbl") : QStringLiteral("txtRsvCode")).isEmpty());
            // Only the hold must show txtKeep.
            QVERIFY(code != codes[2] || !shown.box(QStringLiteral("txtKeep")).isEmpty());
            // The two derived boxes plus every field definition whose column is non-empty;
            // *d.column is false only for an empty string.
            QStringList names{QStringLiteral("txtKeep"), QStringLiteral("txtOtherTbl")};
            for (const FieldDef &d : BookingFieldDefs())
                if (*d.column)
                    names << QString::fromLatin1(d.name);
            // Over 70 names guards against a field list too short to mean anything.
            QVERIFY(names.size() > 70);
            for (const QString &name : names)
                QVERIFY2(stored->box(name) == shown.box(name),
                         qPrintable(code + QLatin1Char(' ') + name + QStringLiteral(": ") + stored->box(name) + QStringLiteral(" / ") + shown.box(name)));
            QCOMPARE(stored->dishes.size(), shown.dishes.size());
            for (qsizetype i = 0; i < shown.dishes.size(); ++i)
                QCOMPARE(stored->dishes[i].mid(0, menu::ColCost), shown.dishes[i].mid(0, menu::ColCost));   // the cost is the stock's
            QCOMPARE(stored->rent.size(), shown.rent.size());
            for (size_t i = 0; i < shown.rent.size(); ++i)
                QCOMPARE(stored->rent[i].cells, shown.rent[i].cells);
            QCOMPARE(stored->notes.size(), shown.notes.size());
            for (size_t i = 0; i < shown.notes.size(); ++i)
                QCOMPARE(stored->notes[i].cells, shown.notes[i].cells);
        }
        // A code that no booking has must give an empty optional, not an empty snapshot.
        QVERIFY(!StoredSnapshot(gvCnn, QStringLiteral("209901-9999")));
    }
};

// Builds the application object and runs initTestCase, then the test slots in declaration order.
QTEST_MAIN(tst_uiBookingDocuments)
#include "tst_uiBookingDocuments.moc"
