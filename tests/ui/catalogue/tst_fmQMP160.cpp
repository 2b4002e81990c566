// The menu catalogue window offscreen: edits through the grids' editors, refusals,
// set and dish buttons with their confirmations, the picture file choice, the
// picture board, and pictures of both pages.
#include "core/data/DbConn.h"
#include "ui/widgets/FlexGrid.h"
#include "ui/widgets/FlexGridModel.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/catalogue/MenuCatalogue.h"
#include "TestSupport.h"
#include "ui/catalogue/fmQMP160.h"
#include "ui/catalogue/fmShowPic.h"
#include "ui/app/uiApplication.h"
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace qmp::catalogue;

namespace {
// Returns the record number that ADD_TRSET assigns, or -1 when the insert fails; seed treats any
// -1 as failure.
qint64 addSet(const QString &code, const QString &name, double price)
{
    TrSetRecord r;
    r.PriceCode = code;
    r.SetName = name;
    r.SetDscp = QStringLiteral("十二道菜");
    r.SetType = QStringLiteral("中式");
    r.Price = price;
    return ADD_TRSET(r, gvCnn) ? r.RNo : -1;
}

// Every seeded dish gets kitchen type K1. An empty image path means the dish has no picture.
qint64 addDish(const QString &code, int no, const QString &name, const QString &dscp = QString(), const QString &img = QString())
{
    TrSetItemRecord r;
    r.PriceCode = code;
    r.ItemNo = no;
    r.ItemName = name;
    r.DscpName = dscp;
    r.ImgFile = img;
    r.KPtype = QStringLiteral("K1");
    return ADD_TRSETITEM(r, gvCnn) ? r.RNo : -1;
}

// The table and column names are pasted into the SQL and only the record number is bound. The
// tests read an invalid result as the row being gone.
QVariant field(const QString &table, const QString &column, qint64 rno)
{
    return gvCnn.scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE RNo = ?"), {rno});
}

// Distinct colours of a picture: a blank grab has one or two.
int colours(const QImage &img)
{
    // Samples every third pixel both ways; more than about twenty distinct colours shows that
    // grids or pictures were really drawn.
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            seen.insert(img.pixel(x, y));
    return seen.size();
}

// Returns null when the grid refuses to edit, as read-only columns do. The model has no heading
// rows, so the grid row is shifted by fixedRows to find the editor widget.
QLineEdit *openEditor(FlexGrid *g, int row, int col)
{
    g->setCurrentCell(row, col);
    g->editCell();
    if (!g->isEditing())
        return nullptr;
    return qobject_cast<QLineEdit *>(g->view()->indexWidget(g->model()->index(row - g->fixedRows(), col)));
}

// Types Chinese as an input method does: one committed string.
void commitText(QWidget *w, const QString &text)
{
    // A commit string inserts text without key events, which QTest key clicks cannot produce for
    // Chinese.
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}
}

// Every test reseeds the same database of its kind and builds its own window; the stored record
// numbers are how tests find rows.
class tst_fmQMP160 : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;
    // Folder for screenshots; it comes from QMP_SHOTS or defaults to the temporary folder.
    QString shots;
    QString openKind;
    // Record numbers from the last seed; dishesA keeps A1's dishes in item order.
    qint64 setA = 0, setB = 0;
    QList<qint64> dishesA;

    // A database with two set menus; A1 has 20 dishes (the first two with pictures).
    bool seed(const QString &kind)
    {
        // One database per kind, emptied and filled again for every test.
        if (openKind != kind || !gvCnn.isOpen()) {
            // Reopened only when the kind changes or the connection is closed. addFailures clears
            // openKind so the next test starts on a new database.
            if (!testdb::OpenBookingDb(kind))
                return false;
            openKind = kind;
        }
        DbTransaction tx(gvCnn);   // one commit for the whole seed
        // Both tables are emptied so that row counts and record numbers come only from this seed.
        gvCnn.exec(QStringLiteral("DELETE FROM TRSET"));
        gvCnn.exec(QStringLiteral("DELETE FROM TRSETITEM"));
        setA = addSet(QStringLiteral("A1"), QStringLiteral("滿漢全席"), 12000);
        setB = addSet(QStringLiteral("B2"), QStringLiteral("喜宴桌菜"), 8800);
        dishesA.clear();
        const QStringList names{"龍蝦沙拉", "紅燒魚翅", "北京烤鴨", "清蒸石斑", "佛跳牆", "干貝芥菜", "蔥爆牛肉", "鮑魚海參", "炒飯", "甜湯",
                                "水果", "點心", "東坡肉", "麻油雞", "宮保雞丁", "乾煎蝦", "蟹黃豆腐", "杏仁豆腐", "芋泥", "紅豆湯"};
        for (int i = 0; i < names.size(); ++i)
            dishesA << addDish(QStringLiteral("A1"), i + 1, names[i], QStringLiteral("說明") + QString::number(i + 1),
                               i == 0 ? QStringLiteral("fish/lobster.jpg") : i == 1 ? QStringLiteral("soup.jpg") : QString());
        addDish(QStringLiteral("B2"), 1, QStringLiteral("喜餅"));
        tx.commit();
        // Fails the seed if any insert failed.
        return setA > 0 && setB > 0 && !dishesA.contains(-1);
    }

    // Shown so that grabs, mouse clicks and focus work offscreen.
    std::unique_ptr<fmQMP160> openWindow()
    {
        auto w = std::make_unique<fmQMP160>();
        w->InitForm();
        w->resize(1180, 760);
        w->show();
        return w;
    }

    // Finds the grid row whose column 0, the record number, matches.
    int setRow(fmQMP160 &w, qint64 rno) { return w.fg0->findRow(QString::number(rno), 1, 0); }

    // The dish page shows the dishes of the set current when it is entered, so the set row is
    // chosen on tab 0 first.
    void toDishes(fmQMP160 &w, qint64 set)
    {
        w.tabMain->setCurrentIndex(0);
        w.fg0->setCurrentCell(setRow(w, set), 1);
        w.tabMain->setCurrentIndex(1);
    }

private slots:
    void initTestCase()
    {
        qmp::SetupUiApplication(*qApp);
        dialogs = InstallScriptedDialogs();
        const QString dir = testdb::TempDir();
        shots = qEnvironmentVariable("QMP_SHOTS", dir + QStringLiteral("/shots"));
        QVERIFY(QDir().mkpath(shots));
        gvProgDir = dir + QStringLiteral("/prog");
        gvErrFile = dir + QStringLiteral("/QMP160.ERR");
        gvLogFile = dir + QStringLiteral("/QMP160.LOG");
        // The user name is what the status label shows, as loadAndLayout checks.
        gvUserID = QStringLiteral("chef1");
        // Two single-colour pictures, one in a subfolder, so that stored paths can be relative to
        // the picture folder.
        QVERIFY(QDir().mkpath(PictureFolder() + QStringLiteral("fish")));
        QImage img(160, 120, QImage::Format_RGB32);
        img.fill(QColor(200, 80, 40));
        QVERIFY(img.save(PictureFolder() + QStringLiteral("fish/lobster.jpg")));
        img.fill(QColor(40, 120, 200));
        QVERIFY(img.save(PictureFolder() + QStringLiteral("soup.jpg")));
    }
    void init()
    {
        dialogs->asked.clear();
        dialogs->sureAnswers.clear();
        // A file-choice hook left from pictureFileChoice must not answer for later tests.
        fmQMP160::pickFileHook() = nullptr;
    }

    void loadAndLayout()
    {
        QVERIFY(seed(QStringLiteral("sqlite")));
        auto w = openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(w->windowTitle(), QStringLiteral("訂席菜單設定"));
        QCOMPARE(w->tabMain->count(), 3);
        QCOMPARE(w->tabMain->tabText(0), QStringLiteral("MENU類別"));
        QCOMPARE(w->tabMain->tabText(1), QStringLiteral("菜式項目設定"));
        QCOMPARE(w->tabMain->tabText(2), QStringLiteral("印表機設定"));
        QCOMPARE(w->fg0->textMatrix(0, 2), QStringLiteral("桌菜名稱"));
        QCOMPARE(w->fg1->textMatrix(0, 12), QStringLiteral("修改日期"));
        // One heading row plus the two seeded sets.
        QCOMPARE(w->fg0->rows(), 3);
        QCOMPARE(w->fg0->textMatrix(1, 1), QStringLiteral("A1"));
        QCOMPARE(w->fg0->textMatrix(2, 2), QStringLiteral("喜宴桌菜"));
        // The status shows "V." and the application's version, or 1.0.0 when none is set.
        QCOMPARE(w->statusMessage(), QStringLiteral("V.") + (QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral("1.0.0") : QCoreApplication::applicationVersion()));
        QCOMPARE(w->lblStatus->text(), QStringLiteral("chef1"));
        w->fg0->setCurrentCell(1, 2);
        // Waits until painting has finished before the grab that is saved.
        QTRY_VERIFY(colours(w->grab().toImage()) > 20);
        const QImage sets = w->grab().toImage();
        QVERIFY(sets.save(shots + QStringLiteral("/fmQMP160_sets.png")));
        QVERIFY(colours(sets) > 20);

        toDishes(*w, setA);
        // One heading row plus A1's twenty dishes.
        QCOMPARE(w->fg1->rows(), 21);
        QCOMPARE(w->fg1->textMatrix(1, 3), QStringLiteral("龍蝦沙拉"));
        QCOMPARE(w->fg1->textMatrix(20, 2), QStringLiteral("20"));
        QTRY_VERIFY(colours(w->grab().toImage()) > 20);
        const QImage dishes = w->grab().toImage();
        QVERIFY(dishes.save(shots + QStringLiteral("/fmQMP160_dishes.png")));
        QVERIFY(colours(dishes) > 20);
        // Exit hides the window and clears the message.
        w->cmdExit->click();
        QVERIFY(w->isHidden());
        QCOMPARE(w->statusMessage(), QString());
    }

    // EditMenu runs the window modally, so the zero-time timer fires inside its loop. It checks
    // modality and presses Exit, which ends EditMenu with true.
    void editMenuIsModalUntilExit()
    {
        QVERIFY(seed(QStringLiteral("sqlite")));
        fmQMP160 w;
        w.InitForm();
        QVERIFY(!w.editing());
        bool wasModal = false;
        QTimer::singleShot(0, &w, [&] {
            wasModal = w.isVisible() && w.isModal();
            w.cmdExit->click();
        });
        QVERIFY(w.EditMenu());
        QVERIFY(wasModal);
        QVERIFY(w.editing());
        QVERIFY(w.isHidden());
    }

    // One row per database kind and case. Each gives the grid, the column, the typed text, whether
    // it is accepted, the cell text afterwards and the stored value. For example, "13,500" shows
    // with its comma but is stored as 13500, and "k3" is stored as K3.
    void editThroughGrid_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dishGrid");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        for (const QString &k : testdb::Kinds()) {
            // Row names are the kind and the case, such as "sqlite/set price".
            auto row = [&](const char *n) { return &QTest::newRow(qPrintable(k + QLatin1Char('/') + QLatin1String(n))); };
            *row("set name") << k << false << 2 << QStringLiteral("國宴's 套餐") << true << QStringLiteral("國宴's 套餐") << QStringLiteral("國宴's 套餐");
            *row("set price") << k << false << 5 << QStringLiteral("13,500") << true << QStringLiteral("13,500") << QStringLiteral("13500");
            *row("set price refused") << k << false << 5 << QStringLiteral("一萬") << false << QStringLiteral("12000") << QStringLiteral("12000");
            *row("set code too long") << k << false << 1 << QString(21, QLatin1Char('Z')) << false << QStringLiteral("A1") << QStringLiteral("A1");
            *row("dish kitchen") << k << true << 8 << QStringLiteral("k3") << true << QStringLiteral("K3") << QStringLiteral("K3");
            *row("dish position refused") << k << true << 2 << QStringLiteral("x1") << false << QStringLiteral("1") << QStringLiteral("1");
            *row("dish picture refused") << k << true << 5 << QStringLiteral("../../x.jpg") << false << QStringLiteral("fish/lobster.jpg") << QStringLiteral("fish/lobster.jpg");
        }
    }
    void editThroughGrid()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dishGrid);
        QFETCH(int, col);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QVERIFY(seed(kind));
        auto w = openWindow();
        FlexGrid *g = w->fg0;
        qint64 rno = setA;
        QString table = QStringLiteral("TRSET");
        if (dishGrid) {
            toDishes(*w, setA);
            g = w->fg1;
            rno = dishesA[0];
            table = QStringLiteral("TRSETITEM");
        }
        const int row = g->findRow(QString::number(rno), 1, 0);
        QVERIFY(row > 0);
        QLineEdit *editor = openEditor(g, row, col);
        QVERIFY(editor);
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        // The database column behind the grid column comes from the sheet's column table.
        const QString column = QString::fromLatin1(Columns(dishGrid ? Sheet::Dishes : Sheet::Sets)[col].field);
        QCOMPARE(qmp::CellText(field(table, column, rno)), stored);
        // Seeded rows have no UpdDate, so a filled UpdDate shows that the edit was saved and an
        // empty one that it was refused.
        QCOMPARE(field(table, QStringLiteral("UpdDate"), rno).isNull(), !accepted);
        if (accepted) {
            QTRY_VERIFY(!g->isEditing());
            QCOMPARE(g->textMatrix(row, col), shown);
        } else {
            // The editor stays with the refused text; the cell and the database keep the old value.
            QVERIFY(g->isEditing());
            QVERIFY(!w->statusMessage().isEmpty());
            QCOMPARE(g->textMatrix(row, col), shown);
            // Escape gives up the refused text.
            QTest::keyClick(editor, Qt::Key_Escape);
            QTRY_VERIFY(!g->isEditing());
            QVERIFY(w->isVisible());   // Escape leaves the cell, not the window
        }
    }

    void chineseTypedAndReadOnlyColumns()
    {
        QVERIFY(seed(QStringLiteral("sqlite")));
        auto w = openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Read-only columns refuse the editor with the status message.
        QVERIFY(!openEditor(w->fg0, 1, 7));
        QCOMPARE(w->statusMessage(), QStringLiteral("本欄位不能修改"));
        toDishes(*w, setA);
        QVERIFY(!openEditor(w->fg1, 1, 12));
        QCOMPARE(w->statusMessage(), QStringLiteral("本欄位不能修改"));
        // A dish name typed through the input method.
        QLineEdit *editor = openEditor(w->fg1, 1, 3);
        QVERIFY(editor);
        // Everything is selected so the committed text replaces the old name.
        editor->selectAll();
        commitText(editor, QStringLiteral("焗烤龍蝦"));
        QCOMPARE(editor->text(), QStringLiteral("焗烤龍蝦"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!w->fg1->isEditing());
        QCOMPARE(field(QStringLiteral("TRSETITEM"), QStringLiteral("ItemName"), dishesA[0]).toString(), QStringLiteral("焗烤龍蝦"));
        // Enter moves on; past the last editable column to column 1 of the next row.
        w->fg1->setCurrentCell(1, 10);
        QTest::keyClick(w->fg1->view(), Qt::Key_Return);
        QCOMPARE(w->fg1->row(), 2);
        QCOMPARE(w->fg1->col(), 1);
        // Tab moves as Enter does.
        QTest::keyClick(w->fg1->view(), Qt::Key_Tab);
        QCOMPARE(w->fg1->row(), 2);
        QCOMPARE(w->fg1->col(), 2);
        w->fg1->setCurrentCell(2, 10);
        QTest::keyClick(w->fg1->view(), Qt::Key_Tab);
        QCOMPARE(w->fg1->row(), 3);
        QCOMPARE(w->fg1->col(), 1);
        // On the last row Enter past the last editable column stays put.
        w->fg1->setCurrentCell(w->fg1->rows() - 1, 10);
        QTest::keyClick(w->fg1->view(), Qt::Key_Return);
        QCOMPARE(w->fg1->row(), w->fg1->rows() - 1);
        QCOMPARE(w->fg1->col(), 10);
    }

    void priceCodeChangeReloadsDishes_data() { testdb::AddKindRows(); }
    // After set B2's code becomes c3, the dish page lists B2's dish under c3. So the dish rows
    // follow the new code, and the code keeps its lower case.
    void priceCodeChangeReloadsDishes()
    {
        QFETCH(QString, kind);
        QVERIFY(seed(kind));
        auto w = openWindow();
        const int row = setRow(*w, setB);
        QLineEdit *editor = openEditor(w->fg0, row, 1);
        QVERIFY(editor);
        editor->setText(QStringLiteral("c3"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!w->fg0->isEditing());
        w->tabMain->setCurrentIndex(1);
        QCOMPARE(w->fg1->rows(), 2);
        QCOMPARE(w->fg1->textMatrix(1, 1), QStringLiteral("c3"));
        QCOMPARE(w->fg1->textMatrix(1, 3), QStringLiteral("喜餅"));
    }

    void addAndDeleteSets()
    {
        QVERIFY(seed(QStringLiteral("sqlite")));
        auto w = openWindow();
        // A new set gets code AA and the description 每席特價, is saved at once and becomes current at
        // its code column.
        w->cmdAddNew->click();
        QCOMPARE(w->fg0->rows(), 4);
        const int added = w->fg0->rows() - 1;
        QCOMPARE(w->fg0->row(), added);
        QCOMPARE(w->fg0->col(), 1);
        QCOMPARE(w->fg0->textMatrix(added, 1), QStringLiteral("AA"));
        QCOMPARE(w->fg0->textMatrix(added, 3), QStringLiteral("每席特價"));
        const qint64 rno = w->fg0->textMatrix(added, 0).toLongLong();
        QCOMPARE(field(QStringLiteral("TRSET"), QStringLiteral("SetDscp"), rno).toString(), QStringLiteral("每席特價"));

        // Delete set A1: cancelled first, then confirmed; its dishes stay.
        w->fg0->setRow(setRow(*w, setA));
        // The first confirmation is answered no and the second yes.
        dialogs->sureAnswers = {false, true};
        w->cmdDelete->click();
        QCOMPARE(w->fg0->rows(), 4);
        QVERIFY(field(QStringLiteral("TRSET"), QStringLiteral("RNo"), setA).isValid());
        w->cmdDelete->click();
        const auto asked = dialogs->askedOf(QStringLiteral("sure"));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[1].sure.msg, QStringLiteral("確定要刪除?"));
        QCOMPARE(asked[1].sure.title, QStringLiteral("訊息視窗"));
        QCOMPARE(w->fg0->rows(), 3);
        // After a delete the first data row is current. The set's dishes stay in TRSETITEM.
        QCOMPARE(w->fg0->row(), 1);
        QVERIFY(!field(QStringLiteral("TRSET"), QStringLiteral("RNo"), setA).isValid());
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM TRSETITEM WHERE PriceCode = ?"), {QStringLiteral("A1")}).toInt(), 20);
    }

    // Opening the window changes no table: widening the item code is the start-up upgrade's work.
    void loadingAltersNothing()
    {
        // Runs only against a PostgreSQL server. The item code column is narrowed to 8 and must
        // still be 8 after the window opens.
        if (!testdb::PgWanted())
            QSKIP("no PostgreSQL test server");
        QVERIFY(seed(QStringLiteral("pg")));
        gvCnn.exec(QStringLiteral("ALTER TABLE TRSETITEM ALTER COLUMN ITEMCODE TYPE varchar(8)"));
        auto w = openWindow();
        QCOMPARE(w->fg0->rows(), 3);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns WHERE "
                                             "table_schema = current_schema() AND table_name = 'trsetitem' AND column_name = 'itemcode'"))
                     .toInt(),
                 8);
        // The width is set back to 12 for later tests on the same database.
        gvCnn.exec(QStringLiteral("ALTER TABLE TRSETITEM ALTER COLUMN ITEMCODE TYPE varchar(12)"));
    }

    // An edit of a row deleted meanwhile is not shown as saved: the cell keeps the stored text
    // and the reason is on the status panel.
    void editOfAGoneRow()
    {
        QVERIFY(seed(QStringLiteral("sqlite")));
        auto w = openWindow();
        const int row = setRow(*w, setB);
        // The row is deleted behind the window's back, so the grid still shows it.
        gvCnn.exec(QStringLiteral("DELETE FROM TRSET WHERE RNo = ?"), {setB});
        QLineEdit *editor = openEditor(w->fg0, row, 2);
        QVERIFY(editor);
        editor->setText(QStringLiteral("改名"));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        QVERIFY(w->statusMessage().contains(QString::number(setB)));
        QCOMPARE(w->fg0->textMatrix(row, 2), QStringLiteral("喜宴桌菜"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(!w->fg0->isEditing());
        // Deleting it tells the same and leaves the list as it is.
        w->fg0->setRow(row);
        dialogs->sureAnswers = {true};
        w->cmdDelete->click();
        QCOMPARE(w->fg0->rows(), 3);
        QVERIFY(w->statusMessage().contains(QString::number(setB)));
    }

    void addFailures()
    {
        QVERIFY(seed(QStringLiteral("sqlite")));
        auto w = openWindow();
        toDishes(*w, setB);
        QMP_REQUIRE_THROWAWAY(gvCnn);
        // With both tables dropped every insert fails.
        gvCnn.exec(QStringLiteral("DROP TABLE TRSETITEM"));
        gvCnn.exec(QStringLiteral("DROP TABLE TRSET"));
        openKind.clear();   // the next test starts on a new database
        dialogs->asked.clear();
        w->cmdAddMenuItem->click();
        // A failed dish insert only sets the status message and adds no row.
        QCOMPARE(w->statusMessage(), QStringLiteral("無法新增菜式"));
        QCOMPARE(w->fg1->rows(), 2);
        w->tabMain->setCurrentIndex(0);
        dialogs->asked.clear();
        w->cmdAddNew->click();
        // A failed set insert is reported in a confirmation window and adds no row.
        const auto sure = dialogs->askedOf(QStringLiteral("sure"));
        QCOMPARE(sure.size(), 1);
        QCOMPARE(sure[0].sure.msg, QStringLiteral("無法新增菜式類別"));
        QCOMPARE(sure[0].sure.title, QStringLiteral("訊息視窗"));
        QCOMPARE(w->fg0->rows(), 3);
    }

    void addAndDeleteDishes_data() { testdb::AddKindRows(); }
    void addAndDeleteDishes()
    {
        QFETCH(QString, kind);
        QVERIFY(seed(kind));
        auto w = openWindow();
        toDishes(*w, setB);
        w->cmdAddMenuItem->click();
        // The new dish follows B2's single dish as item 2. It becomes current at the name column,
        // with kitchen type K1 and column 11 filled.
        QCOMPARE(w->fg1->rows(), 3);
        QCOMPARE(w->fg1->row(), 2);
        QCOMPARE(w->fg1->col(), 3);
        QCOMPARE(w->fg1->textMatrix(2, 1), QStringLiteral("B2"));
        QCOMPARE(w->fg1->textMatrix(2, 2), QStringLiteral("2"));
        QCOMPARE(w->fg1->textMatrix(2, 8), QStringLiteral("K1"));
        QVERIFY(!w->fg1->textMatrix(2, 11).isEmpty());
        const qint64 rno = w->fg1->textMatrix(2, 0).toLongLong();
        QCOMPARE(qmp::Val(field(QStringLiteral("TRSETITEM"), QStringLiteral("ItemNo"), rno)), 2.0);

        // One yes answers the delete confirmation; the row leaves both grid and table, and the
        // first row becomes current.
        dialogs->sureAnswers = {true};
        w->cmdDelMenuItem->click();
        QCOMPARE(w->fg1->rows(), 2);
        QCOMPARE(w->fg1->row(), 1);
        QVERIFY(!field(QStringLiteral("TRSETITEM"), QStringLiteral("RNo"), rno).isValid());
    }

    void pictureFileChoice()
    {
        QVERIFY(seed(QStringLiteral("sqlite")));
        auto w = openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        toDishes(*w, setA);
        QString offeredFolder, offeredFilter;
        QString answer = PictureFolder() + QStringLiteral("fish/lobster.jpg");
        // The hook stands in for the file dialog, recording the folder and filter offered and
        // returning the scripted answer.
        fmQMP160::pickFileHook() = [&](QWidget *, const QString &folder, const QString &filter) {
            offeredFolder = folder;
            offeredFilter = filter;
            return answer;
        };
        // A right-button click on the third dish row.
        QTableView *view = w->fg1->view();
        // Model row 2 is grid row 3, since the heading row is not in the model, so the click picks
        // the picture for dishesA[2].
        const QRect cell = view->visualRect(w->fg1->model()->index(2, 3));
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, cell.center());
        QCOMPARE(offeredFolder, PictureFolder());
        QVERIFY(offeredFilter.contains(QStringLiteral("*.jpg")));
        QCOMPARE(w->fg1->textMatrix(3, 5), QStringLiteral("fish/lobster.jpg"));
        QCOMPARE(field(QStringLiteral("TRSETITEM"), QStringLiteral("ImgFile"), dishesA[2]).toString(), QStringLiteral("fish/lobster.jpg"));
        // Chosen elsewhere: the file name alone.
        answer = QStringLiteral("/home/chef/Pictures/rice.jpg");
        w->PickPicture(4);
        QCOMPARE(field(QStringLiteral("TRSETITEM"), QStringLiteral("ImgFile"), dishesA[3]).toString(), QStringLiteral("rice.jpg"));
        // Cancelled: nothing changes.
        answer.clear();
        w->PickPicture(4);
        QCOMPARE(w->fg1->textMatrix(4, 5), QStringLiteral("rice.jpg"));
        QVERIFY(dialogs->asked.isEmpty());
    }

    void pictureBoard()
    {
        QVERIFY(seed(QStringLiteral("sqlite")));
        auto w = openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        toDishes(*w, setA);
        QVERIFY(!w->boardShown());
        // The board replaces the dish grid, and the button then offers to return to the list.
        w->cmdImage->click();
        QVERIFY(w->boardShown());
        QVERIFY(w->fg1->isHidden());
        QCOMPARE(w->cmdImage->text(), QStringLiteral("菜式列表"));
        // 20 dishes: the first 18 on the board.
        for (int k = 0; k < BoardSize; ++k) {
            QCOMPARE(w->lblItemName[k]->text(), w->fg1->textMatrix(k + 1, 3));
            QVERIFY(!w->imgItem[k]->isHidden());
        }
        // A name label carries the dish description as its tag, and a picture frame carries the
        // picture's full path.
        QCOMPARE(w->lblItemName[0]->property("tag").toString(), QStringLiteral("說明1"));
        QCOMPARE(w->imgItem[0]->property("tag").toString(), PictureFolder() + QStringLiteral("fish/lobster.jpg"));
        QVERIFY(!w->imgItem[1]->pixmap().isNull());
        // The third dish has no picture, so its frame stays empty.
        QVERIFY(w->imgItem[2]->pixmap().isNull());
        QTRY_VERIFY(colours(w->grab().toImage()) > 20);
        const QImage board = w->grab().toImage();
        QVERIFY(board.save(shots + QStringLiteral("/fmQMP160_board.png")));
        QVERIFY(colours(board) > 20);
        // Back to the list; entering the page again also shows the list.
        w->cmdImage->click();
        QVERIFY(!w->boardShown());
        QCOMPARE(w->cmdImage->text(), QStringLiteral("菜式圖檔"));
        // F8 on the grid also opens the board. Leaving the page and entering it again returns to
        // the list.
        QTest::keyClick(w->fg1->view(), Qt::Key_F8);
        QVERIFY(w->boardShown());
        w->tabMain->setCurrentIndex(0);
        w->tabMain->setCurrentIndex(1);
        QVERIFY(!w->boardShown());

        // A set with one dish: one frame, the others hidden; a set without dishes: no board.
        toDishes(*w, setB);
        w->cmdImage->click();
        QVERIFY(!w->imgItem[0]->isHidden());
        QVERIFY(w->imgItem[1]->isHidden());
        QVERIFY(w->lblItemName[17]->isHidden());
        w->cmdImage->click();
        // With B2's dishes deleted, the dish grid keeps only its heading and the board does not
        // open.
        gvCnn.exec(QStringLiteral("DELETE FROM TRSETITEM WHERE PriceCode = ?"), {QStringLiteral("B2")});
        toDishes(*w, setB);
        QCOMPARE(w->fg1->rows(), 1);
        w->cmdImage->click();
        QVERIFY(!w->boardShown());
    }

    void dishPictureWindow()
    {
        fmShowPic missing;
        // A missing file makes Prepare return false after a critical message box.
        QVERIFY(!missing.Prepare(PictureFolder() + QStringLiteral("none.jpg"), QStringLiteral("魚"), QString()));
        const auto boxes = dialogs->askedOf(QStringLiteral("box"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral(" File Not Found "));
        QCOMPARE(boxes[0].icon, DialogService::Icon::Critical);

        fmShowPic w;
        QVERIFY(w.Prepare(PictureFolder() + QStringLiteral("fish/lobster.jpg"), QStringLiteral("龍蝦沙拉"), QStringLiteral("鮮甜龍蝦佐沙拉醬")));
        QCOMPARE(w.lblName->text(), QStringLiteral("龍蝦沙拉"));
        // The dish name is shown bold at 15.75 points.
        QCOMPARE(w.lblName->font().pointSizeF(), 15.75);
        QVERIFY(w.lblName->font().bold());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage shot = w.grab().toImage();
        QVERIFY(shot.save(shots + QStringLiteral("/fmShowPic.png")));
        QVERIFY(colours(shot) > 10);
        // A click on the picture closes the window.
        QTest::mouseClick(w.imgPic, Qt::LeftButton);
        QVERIFY(w.isHidden());
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(tst_fmQMP160)
#include "tst_fmQMP160.moc"
