// The catalogue window's prints: the card's dishes and character positions, the card printer
// that is not installed (message and preview), the printer choice and the order box kept per
// user, the set menu list, the ingredient form and the Word menu.
#include "DocTestUtil.h"
#include "core/catalogue/CataloguePrints.h"
#include "core/data/DbConn.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Launcher.h"
#include "core/catalogue/MenuCatalogue.h"
#include "ui/widgets/PageDocument.h"
#include "TestSupport.h"
#include "core/base/UserSettings.h"
#include "core/documents/WordDocument.h"
#include "ui/catalogue/fmQMP160.h"
#include "ui/dialogs/frmPrint.h"
#include "ui/app/uiApplication.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace qmp;
using namespace qmp::catalogue;

namespace {
// Adds one dish to a set menu, with an optional foreign name. A failed insert fails the test, but
// QVERIFY only returns from this helper, so the caller goes on.
void AddDish(const QString &code, int no, const QString &name, const QString &foreign = QString())
{
    TrSetItemRecord r;
    r.PriceCode = code;
    r.ItemNo = no;
    r.ItemName = name;
    r.ForeignName = foreign;
    QVERIFY(ADD_TRSETITEM(r, gvCnn));
}
} // namespace

// All tests share one SQLite database, seeded once in initTestCase with set A1 and three dishes.
// The tests run in order and read settings saved by earlier ones, such as the card printer and the
// left-to-right box.
class tst_CataloguePrints : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;
    // Paths handed to the recording launcher in place of really opening them.
    QStringList opened;
    // Counts how often a print preview would have been shown, through frmPrint's show hook.
    int shown = 0;

    // Makes the set row of grid row 1 (A1, the only set) current and moves to the dishes tab, so
    // every print command works on A1's dishes.
    std::unique_ptr<fmQMP160> window()
    {
        auto w = std::make_unique<fmQMP160>();
        w->InitForm();
        w->fg0->setCurrentCell(1, 2);
        w->tabMain->setCurrentIndex(1);
        return w;
    }

private slots:
    void initTestCase()
    {
        SetupUiApplication(*qApp);
        dialogs = InstallScriptedDialogs();
        // The DAT folder beside the program folder receives the Word template and the Word menu
        // that wordMenu checks.
        QVERIFY(!testdb::MakeProgramFolder().isEmpty());
        QVERIFY(QDir().mkpath(gvProgDir + QStringLiteral("/../DAT")));
        // The launcher only records, so a test can check whether a document would have been
        // opened.
        SetLauncherService(std::make_unique<RecordingLauncher>(&opened));
        // The hook stands in for showing the window; the document stays readable through
        // frmPrint's instances.
        frmPrint::showHook() = [this](frmPrint &) { ++shown; };
        QMP_OPEN_DB(QStringLiteral("sqlite"));
        TrSetRecord set;
        set.PriceCode = QStringLiteral("A1");
        set.SetName = QStringLiteral("滿漢全席");
        set.SetDscp = QStringLiteral("十二道菜");
        QVERIFY(ADD_TRSET(set, gvCnn));
        AddDish(QStringLiteral("A1"), 1, QStringLiteral("龍蝦沙拉"));
        // Mark written with spaces and in lower case; the card still leaves this dish off, as
        // missingCardPrinter checks.
        AddDish(QStringLiteral("A1"), 2, QStringLiteral("魚翅"), QStringLiteral(" t1 "));
        AddDish(QStringLiteral("A1"), 3, QStringLiteral("北京烤鴨"));
    }

    // Fourteen dishes with the second marked leave 13 printable; the card takes 12, so 菜14 is
    // dropped. Cm turns centimetres into twips: 1.5 cm gives 850.
    void cardDishesAndLayout()
    {
        QVector<std::pair<QString, QString>> dishes;
        for (int i = 1; i <= 14; ++i)
            dishes.append({QStringLiteral("菜%1").arg(i), i == 2 ? QStringLiteral("T1") : QString()});
        const QStringList card = CardDishes(dishes);
        QCOMPARE(card.size(), 12);
        QVERIFY(!card.contains(QStringLiteral("菜2")));
        QCOMPARE(card.last(), QStringLiteral("菜13"));   // 13 printable: the last one, 菜14, left off
        QCOMPARE(Cm(1.5), 850);

        // With false the columns run leftward from the right edge; the four-character and
        // two-character names give six glyphs, one per character.
        const QVector<CardGlyph> right = CardLayout({QStringLiteral("龍蝦沙拉"), QStringLiteral("魚翅")}, false);
        QCOMPARE(right.size(), 6);
        // The first dish at the right edge, the second left of it; every column starts at 3 cm.
        QCOMPARE(right[0].x, 9850);
        QCOMPARE(right[0].y, 1701);
        QCOMPARE(right[0].text, QStringLiteral("龍"));
        // Each further dish column sits 850 twips (1.5 cm) left of the one before.
        QCOMPARE(right[1].x, 9850 - 850);
        QCOMPARE(right[1].y, 1701);
        // The shorter name ends; the longer goes on 400 twips a character.
        QCOMPARE(right.last().text, QStringLiteral("拉"));
        // 拉 is the fourth character of 龍蝦沙拉, index 3, so its y is 1701 + 3 × 400 = 2901.
        QCOMPARE(right.last().y, 1701 + 3 * 400);
        // With true the first column starts at the left, at x 496.
        const QVector<CardGlyph> left = CardLayout({QStringLiteral("龍蝦")}, true);
        QCOMPARE(left[0].x, 496);
    }

    // A card printer that is not installed: a message naming it, and the card in the preview.
    void missingCardPrinter()
    {
        auto w = window();
        w->textKXPrinter->setText(QStringLiteral("KX-沒有這台"));
        dialogs->asked.clear();
        shown = 0;
        w->cmdPrint8->click();
        // The only dialog is the message naming the printer; the card is then shown in the
        // preview.
        QCOMPARE(dialogs->asked.size(), 1);
        QVERIFY(dialogs->asked[0].text.contains(QStringLiteral("KX-沒有這台")));
        QCOMPARE(shown, 1);
        // The card preview uses blankInstance; page 1 holds single glyphs and the set code, so the
        // texts are matched one by one.
        const QStringList texts = frmPrint::blankInstance().vsp()->pageTexts(1);
        for (const char *t : {"龍", "北", "A1"})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
        QVERIFY(!texts.contains(QStringLiteral("翅")));   // marked "t1"
        if (qEnvironmentVariableIsSet("QMP_SHOTS"))
            QVERIFY(frmPrint::blankInstance().vsp()->exportPdf(qEnvironmentVariable("QMP_SHOTS") + QStringLiteral("/menu-card.pdf")));
        // The card path never produces a Word document.
        QVERIFY(opened.isEmpty());
    }

    void printerChoiceAndOrderKept()
    {
        // Saved before the window is built, so InitForm reads it back into the text box.
        SaveKXPrinter(QStringLiteral("KX1"));
        auto w = window();
        QCOMPARE(w->textKXPrinter->text(), QStringLiteral("KX1"));
        if (qEnvironmentVariableIsSet("QMP_SHOTS")) {
            w->resize(900, 500);
            w->tabMain->setCurrentIndex(2);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            QVERIFY(w->grab().save(qEnvironmentVariable("QMP_SHOTS") + QStringLiteral("/fmQMP160_printer.png")));
            w->tabMain->setCurrentIndex(1);
            QVERIFY(w->grab().save(qEnvironmentVariable("QMP_SHOTS") + QStringLiteral("/fmQMP160_dishes_print.png")));
        }
        dialogs->asked.clear();
        // No pick answer is scripted, so the list closes without a choice; that clears both the
        // box and the saved printer.
        w->cmdKXPrinter->click();   // left without a choice
        QCOMPARE(dialogs->asked.size(), 1);
        QCOMPARE(dialogs->asked[0].headings.value(1), QStringLiteral("印表機名稱"));
        QCOMPARE(w->textKXPrinter->text(), QString());
        QCOMPARE(KXPrinter(), QString());

        // The box is saved at every click. Toggling from whatever state it has keeps the test
        // independent of earlier runs; a new window shows the saved state.
        w->chkL2R->click();
        const bool on = w->chkL2R->isChecked();
        QCOMPARE(LeftToRight(), on);
        auto again = window();
        QCOMPARE(again->chkL2R->isChecked(), on);
        again->chkL2R->click();
        QCOMPARE(LeftToRight(), !on);
    }

    void setListAndIngredientForm()
    {
        auto w = window();
        shown = 0;
        // The set list goes to frmPrint::instance() in landscape, while the ingredient form below
        // uses blankInstance.
        w->cmdPrint->click();
        QCOMPARE(shown, 1);
        const QStringList list = frmPrint::instance().vsp()->pageTexts(1);
        for (const char *t : {"滿漢全席", "龍蝦沙拉", "魚翅", "北京烤鴨"})
            QVERIFY2(list.contains(QString::fromUtf8(t)), t);
        QCOMPARE(frmPrint::instance().vsp()->orientation(), PageDocument::Landscape);
        if (qEnvironmentVariableIsSet("QMP_SHOTS"))
            QVERIFY(frmPrint::instance().vsp()->exportPdf(qEnvironmentVariable("QMP_SHOTS") + QStringLiteral("/set-list.pdf")));

        w->cmdMatForm1->click();
        QCOMPARE(shown, 2);
        const QStringList form = frmPrint::blankInstance().vsp()->pageTexts(1);
        QVERIFY(form.contains(QStringLiteral("桌菜: 滿漢全席")));
        QVERIFY(form.contains(QStringLiteral("用料")));
        // The texts are joined, so the dish is found whether it stands alone or is part of a
        // longer text.
        QVERIFY(form.join(QLatin1Char(' ')).contains(QStringLiteral("魚翅")));   // the form keeps "t1" dishes
        if (qEnvironmentVariableIsSet("QMP_SHOTS"))
            QVERIFY(frmPrint::blankInstance().vsp()->exportPdf(qEnvironmentVariable("QMP_SHOTS") + QStringLiteral("/ingredient-form.pdf")));
    }

    // No card printer: the Word menu from its template, "t1" dishes left off.
    void wordMenu()
    {
        // An empty card printer makes cmdPrint8 produce the Word menu instead of the card.
        SaveKXPrinter(QString());
        const QString dat = gvProgDir + QStringLiteral("/../DAT/");
        // The template is a document of two paragraphs, saved under the name the window looks for
        // in DAT.
        QVERIFY(doctest::MakeDocx(doctest::P(QStringLiteral("TB_2")) + doctest::P(QStringLiteral("BM_I01"))).save(dat + QStringLiteral("訂席標準範本.docx")));
        auto w = window();
        // The order box was saved by printerChoiceAndOrderKept, so it is turned off to get the
        // dishes in list order.
        if (w->chkL2R->isChecked())
            w->chkL2R->click();
        opened.clear();
        w->cmdPrint8->click();
        // The menu is written beside the template and handed to the launcher.
        QCOMPARE(opened, QStringList{dat + QStringLiteral("標準桌菜.docx")});
        WordDocument doc;
        QVERIFY(doc.open(opened.first()));
        const QStringList paras = doc.paragraphTexts();
        // First paragraph: set name, ten spaces, set description. Then the two dishes not marked
        // t1, in their order.
        QCOMPARE(paras.value(0), QStringLiteral("滿漢全席") + QString(10, QLatin1Char(' ')) + QStringLiteral("十二道菜"));
        QCOMPARE(paras.mid(1, 2), (QStringList{QStringLiteral("龍蝦沙拉"), QStringLiteral("北京烤鴨")}));
    }
};

QTEST_MAIN(tst_CataloguePrints)
#include "tst_catalogueprints.moc"
