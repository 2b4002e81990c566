// The shared modal windows: the confirmation window (buttons, transposed record,
// sizes), the timed message (ticks, beeps, closing on key or click), the month
// calendar (weeks, month steps clamped to the month's end, picking) and the
// keypad; their wiring into the windowed dialog service; screenshots with
// Chinese text.
#include "core/data/DbConn.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "ui/app/QtDialogService.h"
#include "core/app/Startup.h"
#include "ModalRun.h"
#include "TestSupport.h"
#include "ui/dialogs/frmFgDate.h"
#include "ui/dialogs/frmMsg.h"
#include "ui/dialogs/frmNumKey.h"
#include "ui/dialogs/frmSure.h"
#include "ui/app/uiApplication.h"
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {
// Converts twips to pixels at the widget's vertical logical DPI, with 1440 twips to the inch; at
// 96 DPI, 4200 twips is 4200 × 96 / 1440 = 280 px and 5910 twips is 394 px.
int px(const QWidget *w, int twips) { return qRound(twips * w->logicalDpiY() / 1440.0); }

// True when the modal window that open brings up was played by body and closed in time.
bool modalDone(const std::function<void()> &open, const std::function<void(QWidget *)> &body)
{
    // runModal reports stuck when the window was still open after the body ran, so a true result
    // means the body's clicks or keys did close it.
    return !runModal(open, body).stuck;
}

// Sends one keypad token to the keypad: a key ("1", "Back", "Del", "KP.", "Enter", "Esc"), typed text ("type:ab")
// or a button ("btn:5", "btn:00", "btn:back", "btn:del", "btn:enter", "btn:exit").
void sendToken(frmNumKey *k, const QString &t)
{
    // Keys go to the focused widget when it sits inside the keypad, as a real keyboard would send
    // them, and otherwise to the keypad window itself.
    QWidget *target = QApplication::focusWidget() && k->isAncestorOf(QApplication::focusWidget()) ? QApplication::focusWidget() : k;
    if (t.startsWith(u"btn:")) {
        const QString b = t.mid(4);
        // "00" is the eleventh entry of cmdNum, and any other unnamed token is taken as a digit
        // index, so "btn:5" clicks cmdNum[5].
        QPushButton *button = b == u"00" ? k->cmdNum[10] : b == u"back" ? k->cmdBack : b == u"del" ? k->cmdDel
                            : b == u"enter" ? k->cmdEnter : b == u"exit" ? k->cmdExit : k->cmdNum[b.toInt()];
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (t.startsWith(u"type:")) {
        QTest::keyClicks(target, t.mid(5));
    } else if (t == u"Back") {
        QTest::keyClick(target, Qt::Key_Backspace);
    } else if (t == u"Del") {
        QTest::keyClick(target, Qt::Key_Delete);
    } else if (t == u"KP.") {
        QTest::keyClick(target, Qt::Key_Period, Qt::KeypadModifier);
    } else if (t == u"Enter") {
        QTest::keyClick(target, Qt::Key_Return);
    } else if (t == u"Esc") {
        QTest::keyClick(target, Qt::Key_Escape);
    } else {
        // Any other token is read as a single digit; Qt::Key_0 to Qt::Key_9 are consecutive, so
        // "7" becomes Key_0 + 7 = Key_7.
        QTest::keyClick(target, Qt::Key(Qt::Key_0 + t.toInt()));
    }
}

// Clicks a cell of a grid by its grid row (a heading row is clicked in the heading).
void clickCell(FlexGrid *grid, int row, int col)
{
    QTableView *v = grid->view();
    // Every fixed row is clicked at the same point, the middle of the column's section in the
    // horizontal header, because heading rows are not rows of the view's model.
    if (row < grid->fixedRows()) {
        QHeaderView *h = v->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2));
        return;
    }
    // Data rows are shifted by the fixed-row count: with one heading row, grid row 3 is model row
    // 2.
    const QRect r = v->visualRect(v->model()->index(row - grid->fixedRows(), col));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
}

// The text of the current cell of a grid.
QString currentText(const FlexGrid *grid) { return grid->textMatrix(grid->row(), grid->col()); }
}

// Each private slot is one test; init resets the shared globals and the scripted service's records
// before each one, so tests that change them do not leak into the next.
class tst_dialogs : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;

    SureRequest bookingQuestion()
    {
        // A two-record, four-field record set behind a delete question; the first record's Remark
        // is a null QVariant, so the tests can see how a NULL value is shown.
        SureRequest r;
        r.msg = QStringLiteral("確定要刪除這筆訂席資料嗎？\n刪除後無法復原。");
        r.title = QStringLiteral("刪除訂席");
        r.rst = DlgRecordSet{{QStringLiteral("RsvCode"), QStringLiteral("TblName"), QStringLiteral("Amt"), QStringLiteral("Remark")},
                             {{QStringLiteral("202401-0001"), QStringLiteral("國際廳"), 12800, QVariant()},
                              {QStringLiteral("202401-0002"), QStringLiteral("金龍廳"), 16800, QStringLiteral("主桌加高")}}};
        return r;
    }

    // Shows w, grabs it, keeps the picture in the test folder (and in $QMP_SHOT_DIR when set)
    // and checks that it is not blank and that text renders in a Traditional Chinese font.
    void checkShot(QWidget *w, const QString &name, QWidget *textWidget, const QString &chinese)
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The shot is taken after the window is exposed, so layout and fonts have been applied to
        // what is grabbed.
        const QImage img = w->grab().toImage();
        QVERIFY(!img.isNull());
        const QString file = testdb::TempDir() + QLatin1Char('/') + name + QStringLiteral(".png");
        QVERIFY(img.save(file));
        if (!qEnvironmentVariableIsEmpty("QMP_SHOT_DIR"))
            img.save(qEnvironmentVariable("QMP_SHOT_DIR") + QLatin1Char('/') + name + QStringLiteral(".png"));
        QSet<QRgb> colours;
        // Samples every second pixel in both directions; more than 20 distinct colours rules out a
        // blank or single-colour window.
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                colours.insert(img.pixel(x, y));
        QVERIFY2(colours.size() > 20, qPrintable(name));
        // Dark text pixels inside the text widget.
        const QRect area(textWidget->mapTo(w, QPoint(0, 0)), textWidget->size());
        int dark = 0;
        for (int y = area.top(); y <= area.bottom() && y < img.height(); ++y)
            for (int x = area.left(); x <= area.right() && x < img.width(); ++x)
                dark += qGray(img.pixel(x, y)) < 110;
        QVERIFY2(dark > 50, qPrintable(name + QStringLiteral(": no text drawn")));
        const QString family = QFontInfo(textWidget->font()).family();
        // Accepts a font family containing "CJK TC" or one starting with "AR PL", and prints the
        // family found when neither matches.
        QVERIFY2(family.contains(QLatin1String("CJK TC")) || family.startsWith(QLatin1String("AR PL")), qPrintable(family));
        const QFontMetrics fm(textWidget->font());
        // Spaces are skipped because they have no glyph to check; each other character must exist
        // in the widget's font, not in a fallback font.
        for (QChar c : chinese)
            if (!c.isSpace())
                QVERIFY2(fm.inFont(c), qPrintable(name + QStringLiteral(": no glyph for ") + c));
        w->hide();
    }

private slots:
    // The scripted dialog service is installed once here, and its pointer is kept so tests can
    // read its asked list and beep count.
    void initTestCase()
    {
        qmp::SetupUiApplication(*qApp);
        dialogs = InstallScriptedDialogs();
        qmp::SetProgramLocation(testdb::TempDir(), QStringLiteral("QMP460"));
    }
    // Tests such as calendarPick change gvCalendar, so the date form, separator and customer name
    // are restored before every test, and the scripted service's records are cleared.
    void init()
    {
        gvCalendar = QStringLiteral("YYYY/MM/DD");
        gvDateSep = QStringLiteral("/");
        gvCustName = QStringLiteral("晴川國際大飯店");
        dialogs->asked.clear();
        dialogs->beeps = 0;
    }

    // ---- frmSure ---------------------------------------------------------------------------

    void sureButtons_data()
    {
        QTest::addColumn<QString>("pvReturn");
        QTest::addColumn<bool>("okOnly");
        // Only a lone "n" or "N" makes the window OK-only; "No", "Y" and the empty string all show
        // both buttons.
        QTest::newRow("n") << "n" << true;
        QTest::newRow("N") << "N" << true;
        QTest::newRow("Y") << "Y" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("No") << "No" << false;
    }
    void sureButtons()
    {
        QFETCH(QString, pvReturn);
        QFETCH(bool, okOnly);
        frmSure w;
        SureRequest r;
        r.msg = QStringLiteral("確定存檔？");
        r.pvReturn = pvReturn;
        // OK-only rows leave okTitle empty so the OK button must fall back to its default label,
        // which is checked below.
        r.okTitle = okOnly ? QString() : QStringLiteral("是，存檔");
        w.Prepare(r);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int panel = w.elaSure->width();
        const QRect ok = w.cmdOK->geometry();
        // Both buttons must lie inside the elaSure panel, measured in the panel's own coordinates.
        QVERIFY(w.elaSure->rect().contains(ok));
        QCOMPARE(w.cmdCancel->isHidden(), okOnly);
        if (okOnly) {
            QCOMPARE(w.cmdOK->text(), QStringLiteral("確定"));
            // With one button, its centre sits at half the panel width, within 1 px for rounding.
            QVERIFY(qAbs(ok.center().x() - panel / 2) <= 1);
        } else {
            QCOMPARE(w.cmdOK->text(), QStringLiteral("是，存檔"));
            QCOMPARE(w.cmdCancel->text(), QStringLiteral("取消"));
            const QRect cancel = w.cmdCancel->geometry();
            QVERIFY(w.elaSure->rect().contains(cancel));
            // OK at a third of the free width, and as much again between the buttons.
            QVERIFY(ok.left() > 0);
            // The free width is split in three: for a 300 px panel and two 80 px buttons, OK
            // starts at (300 − 160) / 3 = 46 and the gap before Cancel is also 46.
            QCOMPARE(ok.left(), (panel - ok.width() - cancel.width()) / 3);
            QCOMPARE(cancel.left() - ok.left() - ok.width(), ok.left());
        }
    }

    void sureRecordTransposed()
    {
        frmSure w;
        SureRequest r = bookingQuestion();
        // A message of only spaces counts as no message, so the message area is hidden and only
        // the list shows.
        r.msg = QStringLiteral("   ");
        w.Prepare(r);
        QVERIFY(w.msgArea->isHidden());
        QVERIFY(!w.elaList->isHidden());
        QCOMPARE(w.fgList->rows(), 4);      // one row per field
        QCOMPARE(w.fgList->cols(), 3);   // field names, then one column per record
        QCOMPARE(w.fgList->textMatrix(0, 0), QStringLiteral("RsvCode"));
        QCOMPARE(w.fgList->textMatrix(3, 0), QStringLiteral("Remark"));
        QCOMPARE(w.fgList->textMatrix(0, 2), QStringLiteral("202401-0002"));
        QCOMPARE(w.fgList->textMatrix(1, 1), QStringLiteral("國際廳"));
        QCOMPARE(w.fgList->textMatrix(2, 1), QStringLiteral("12800"));
        QCOMPARE(w.fgList->textMatrix(3, 1), QString());   // NULL
        QCOMPARE(w.fgList->textMatrix(3, 2), QStringLiteral("主桌加高"));
        QVERIFY(w.fgList->cellAlignment(1, 1) <= FlexGrid::AlignLeftBottom);   // the left group
        QCOMPARE(w.fgList->fixedCols(), 1);   // the field names are the fixed column, not data cells
        QVERIFY(w.fgList->view()->columnWidth(1) >= w.fgList->view()->fontMetrics().horizontalAdvance(QStringLiteral("202401-0001")));

        // A record set without records leaves only the names: no list.
        r.msg = QStringLiteral("沒有資料");
        // Clearing the records while keeping the field names must hide the list and bring the
        // message back.
        r.rst->records.clear();
        w.Prepare(r);
        QVERIFY(w.elaList->isHidden());
        QVERIFY(!w.msgArea->isHidden());
        // Without a record set the list is emptied from the last call.
        r.rst.reset();
        w.Prepare(r);
        // Without this reset check, the four rows from the earlier Prepare would still be showing.
        QCOMPARE(w.fgList->rows(), 0);
    }

    void sureRecordFromQuery()
    {
        DbConn c(QStringLiteral("rs"));
        QVERIFY(c.open(QStringLiteral("Provider=SQLite;Data Source=") + testdb::TempDir() + QStringLiteral("/rs.db"), true));
        c.exec(QStringLiteral("CREATE TABLE t (RsvCode TEXT, TblName TEXT, Remark TEXT)"));
        c.exec(QStringLiteral("INSERT INTO t VALUES ('202401-0001', '國際廳', NULL)"));
        // The query's column names become the record set's field names, in SELECT order.
        QSqlQuery q = c.query(QStringLiteral("SELECT RsvCode, TblName, Remark FROM t"));
        SureRequest r;
        r.rst = DlgRecordSet::fromQuery(q);
        QCOMPARE(r.rst->fields, (QStringList{QStringLiteral("RsvCode"), QStringLiteral("TblName"), QStringLiteral("Remark")}));
        QCOMPARE(r.rst->records.size(), 1);
        frmSure w;
        w.Prepare(r);
        QCOMPARE(w.fgList->textMatrix(1, 1), QStringLiteral("國際廳"));
        // The SQL NULL in Remark, the third field and so grid row 2, is shown as an empty cell, as
        // a null QVariant is in sureRecordTransposed.
        QCOMPARE(w.fgList->textMatrix(2, 1), QString());
        QVERIFY(!w.elaList->isHidden());
    }

    void sureHeight_data()
    {
        QTest::addColumn<bool>("shortSize");
        QTest::addColumn<bool>("withRecord");
        QTest::addColumn<int>("twips");
        // Expected heights are in twips: the short window is 4200, but a record list forces the
        // full 5910, the same as a full window without a record.
        QTest::newRow("short, no record") << true << false << 4200;
        QTest::newRow("short, record") << true << true << 5910;
        QTest::newRow("full, no record") << false << false << 5910;
    }
    void sureHeight()
    {
        QFETCH(bool, shortSize);
        QFETCH(bool, withRecord);
        QFETCH(int, twips);
        frmSure w;
        SureRequest r = bookingQuestion();
        // Dropping the record set leaves a message-only window, which is what the short size
        // applies to.
        if (!withRecord)
            r.rst.reset();
        r.shortSize = shortSize;
        w.Prepare(r);
        // Compares in pixels at the window's own DPI, so the expected values hold on screens of
        // any resolution.
        QCOMPARE(w.height(), px(&w, twips));
    }

    void sureAnswers_data()
    {
        QTest::addColumn<QString>("pvReturn");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("answer");
        QTest::newRow("OK") << "Y" << "ok" << true;
        QTest::newRow("Cancel") << "Y" << "cancel" << false;
        QTest::newRow("Escape") << "Y" << "esc" << false;
        QTest::newRow("Enter = OK") << "Y" << "enter" << true;
        // In an OK-only window, Escape still answers yes, since there is no Cancel to choose.
        QTest::newRow("Escape, OK only") << "N" << "esc" << true;
    }
    void sureAnswers()
    {
        QFETCH(QString, pvReturn);
        QFETCH(QString, action);
        QFETCH(bool, answer);
        frmSure w;
        SureRequest r = bookingQuestion();
        r.pvReturn = pvReturn;
        // Starts from the opposite of the expected answer, so a ShowMsg that never assigns the
        // result fails the comparison.
        bool result = !answer;
        QVERIFY(modalDone([&] { result = w.ShowMsg(r); }, [&](QWidget *) {
            if (action == u"ok") QTest::mouseClick(w.cmdOK, Qt::LeftButton);
            else if (action == u"cancel") QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
            else if (action == u"esc") QTest::keyClick(&w, Qt::Key_Escape);
            else QTest::keyClick(&w, Qt::Key_Return);
        }));
        QCOMPARE(result, answer);
        // The answer is also kept on the window after it closes, and it must match what ShowMsg
        // returned.
        QCOMPARE(w.answer(), answer);
        QVERIFY(w.isHidden());
    }

    // ---- frmMsg ----------------------------------------------------------------------------

    void msgTicks_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("beeps");
        // The window beeps on every tick before the last: with 3 seconds, ticks 1 and 2 beep and
        // tick 3 closes it, so 2 beeps; with 1 second the first tick closes it with none.
        QTest::newRow("3 seconds: two beeps") << 3 << 2;
        QTest::newRow("1 second: no beep") << 1 << 0;
        QTest::newRow("5 seconds") << 5 << 4;
    }
    void msgTicks()
    {
        QFETCH(int, seconds);
        QFETCH(int, beeps);
        frmMsg w;
        w.Prepare(QStringLiteral("訂席資料已存檔"), seconds);
        w.show();
        // The timer slot is called directly instead of waiting for real seconds; the window must
        // survive every tick before the count is reached.
        for (int tick = 1; tick < seconds; ++tick) {
            w.Timer1_Timer();
            QVERIFY2(w.isVisible(), qPrintable(QStringLiteral("closed at tick %1").arg(tick)));
        }
        // The tick that reaches the given seconds closes the window.
        w.Timer1_Timer();
        QVERIFY(!w.isVisible());
        QCOMPARE(dialogs->beeps, beeps);
        // One tick per second: the timer's interval stays at 1000 ms.
        QCOMPARE(w.Timer1->interval(), 1000);
    }

    void msgLooks()
    {
        frmMsg w;
        w.Prepare(QStringLiteral("請注意"));
        // Prepare without a duration uses 3 seconds, and the name label comes from gvCustName, set
        // in init.
        QCOMPARE(w.seconds(), 3);   // the default
        QCOMPARE(w.lblCustName->text(), QStringLiteral("晴川國際大飯店"));
        QVERIFY(w.txtMsg->isReadOnly());
        QVERIFY(w.txtMsg->font().bold());
        QCOMPARE(w.txtMsg->palette().color(QPalette::Text), QColor(128, 0, 0));
        QCOMPARE(w.txtMsg->palette().color(QPalette::Base), QColor(255, 255, 192));
        QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    }

    void msgClosesAtOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("key") << "key";
        QTest::newRow("Escape") << "esc";
        QTest::newRow("click on the text") << "text";
        QTest::newRow("click on the frame") << "frame";
    }
    void msgClosesAtOnce()
    {
        QFETCH(QString, how);
        frmMsg w;
        // 30 seconds is far longer than the test runs, so only the key or click can close the
        // window.
        QVERIFY(modalDone([&] { w.ShowMsg(QStringLiteral("按任意鍵關閉"), 30); }, [&](QWidget *) {
            if (how == u"key") QTest::keyClick(&w, Qt::Key_A);
            else if (how == u"esc") QTest::keyClick(&w, Qt::Key_Escape);
            else if (how == u"text") QTest::mouseClick(w.txtMsg->viewport(), Qt::LeftButton);
            else QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(2, 2));
        }));
        QVERIFY(w.isHidden());
        QVERIFY(!w.Timer1->isActive());
        // A zero counter shows the window closed before any timer tick, not by running out of
        // time.
        QCOMPARE(w.counter(), 0);
    }

    void msgClosesByItself()
    {
        frmMsg w;
        // The body does nothing, so only the one-second timer can close the window; the counter
        // then stands at its single tick.
        QVERIFY(modalDone([&] { w.ShowMsg(QStringLiteral("一秒後關閉"), 1); }, [](QWidget *) {}));
        QCOMPARE(w.counter(), 1);
        QVERIFY(w.isHidden());
    }

    // ---- frmFgDate -------------------------------------------------------------------------

    void calendarWeeks_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("weeks");
        QTest::addColumn<int>("firstColumn");
        QTest::addColumn<int>("lastRow");
        QTest::addColumn<int>("lastColumn");
        // A 31-day month whose 1st is a Saturday needs six week rows: day 1 in column 6, days 2–8
        // on row 2, then 9–15, 16–22 and 23–29, and 30 and 31 in columns 0 and 1 of row 6.
        QTest::newRow("1st a Saturday, 31 days") << QDate(2022, 10, 15) << 6 << 6 << 6 << 1;
        QTest::newRow("1st a Friday, 31 days") << QDate(2024, 3, 1) << 6 << 5 << 6 << 0;
        QTest::newRow("1st a Friday, 30 days") << QDate(2023, 9, 30) << 5 << 5 << 5 << 6;
        QTest::newRow("four-week February") << QDate(2015, 2, 10) << 5 << 0 << 4 << 6;
        QTest::newRow("leap February") << QDate(2024, 2, 29) << 5 << 4 << 5 << 4;
    }
    void calendarWeeks()
    {
        QFETCH(QDate, date);
        QFETCH(int, weeks);
        QFETCH(int, firstColumn);
        QFETCH(int, lastRow);
        QFETCH(int, lastColumn);
        frmFgDate w;
        w.Prepare(date.toString(QStringLiteral("yyyy/MM/dd")));
        QCOMPARE(w.weekRows(), weeks);
        QCOMPARE(w.fgCal->cols(), 7);
        QCOMPARE(w.fgCal->textMatrix(0, 0), QStringLiteral("週日"));
        QCOMPARE(w.fgCal->textMatrix(0, 6), QStringLiteral("週六"));
        QCOMPARE(w.fgCal->textMatrix(1, firstColumn), QStringLiteral("1"));
        if (firstColumn > 0)
            QCOMPARE(w.fgCal->textMatrix(1, firstColumn - 1), QString());
        // The last day's cell is found by its row and column, and its text must equal the month's
        // day count, which checks the whole layout.
        QCOMPARE(w.fgCal->textMatrix(lastRow, lastColumn), QString::number(date.daysInMonth()));
        QCOMPARE(w.gridTag(), date.toString(QStringLiteral("yyyy/MM")));
        QCOMPARE(w.Label1->text(), QStringLiteral("%1年 %2月").arg(date.year()).arg(date.month()));
        QCOMPARE(w.lblDate->text(), date.toString(QStringLiteral("yyyy/MM/dd")));
        QCOMPARE(currentText(w.fgCal), QString::number(date.day()));
        // Seven equal columns; the week rows share the height below the heading.
        QTableView *v = w.fgCal->view();
        const int inner = v->width() - 2 * v->frameWidth();
        // Columns may each lose up to 1 px to rounding, so seven column widths must come within 7
        // px of the view's inner width.
        QVERIFY(qAbs(v->columnWidth(0) * 7 - inner) < 7);
        int rows = 0;
        for (int r = 1; r <= weeks; ++r)
            rows += v->rowHeight(r - 1);
        // The week rows plus the header must fill the view's inner height, allowing 1 px of
        // rounding per week row.
        QVERIFY(qAbs(v->horizontalHeader()->height() + rows - (v->height() - 2 * v->frameWidth())) <= weeks);
    }

    void calendarMonthSteps_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("steps");   // '+' next month, '-' previous month
        QTest::addColumn<QDate>("shown");
        QTest::newRow("31 January, leap year") << QDate(2024, 1, 31) << "+" << QDate(2024, 2, 29);
        QTest::newRow("31 January") << QDate(2023, 1, 31) << "+" << QDate(2023, 2, 28);
        // The clamped day carries forward: from day 31, one step lands on a 29-day February at 29,
        // and the second step keeps 29 in March rather than going back to 31.
        QTest::newRow("and on to March") << QDate(2024, 1, 31) << "++" << QDate(2024, 3, 29);
        QTest::newRow("31 March back") << QDate(2024, 3, 31) << "-" << QDate(2024, 2, 29);
        QTest::newRow("over the year end") << QDate(2024, 12, 31) << "+" << QDate(2025, 1, 31);
        QTest::newRow("back over the year start") << QDate(2025, 1, 15) << "-" << QDate(2024, 12, 15);
    }
    void calendarMonthSteps()
    {
        QFETCH(QDate, start);
        QFETCH(QString, steps);
        QFETCH(QDate, shown);
        frmFgDate w;
        w.Prepare(start.toString(QStringLiteral("yyyy/MM/dd")));
        w.show();
        for (QChar s : steps)
            QTest::mouseClick(s == u'+' ? w.imgNext : w.imgPrev, Qt::LeftButton);
        QCOMPARE(w.lblDate->text(), shown.toString(QStringLiteral("yyyy/MM/dd")));
        QCOMPARE(w.gridTag(), shown.toString(QStringLiteral("yyyy/MM")));
        QCOMPARE(currentText(w.fgCal), QString::number(shown.day()));
        QVERIFY(w.isVisible());   // moving between months picks nothing
        // An empty tag means no date was picked.
        QVERIFY(w.tag().isEmpty());
    }

    void calendarEmptyCells()
    {
        frmFgDate w;
        w.Prepare(QStringLiteral("2022/10/15"));   // the 1st is a Saturday: row 1 is empty up to column 6
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Column 0 of week row 1 is blank because the month starts on a Saturday, and row 6 column
        // 6 is blank because day 31 falls in column 1.
        clickCell(w.fgCal, 1, 0);
        // None of the three clicks may close the window or move the shown date.
        clickCell(w.fgCal, 6, 6);
        clickCell(w.fgCal, 0, 3);   // heading
        QVERIFY(w.isVisible());
        QVERIFY(w.tag().isEmpty());
        QCOMPARE(w.lblDate->text(), QStringLiteral("2022/10/15"));
    }

    void calendarPick_data()
    {
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("action");   // "day N", "exit", "esc", "enter"
        QTest::addColumn<bool>("picked");
        QTest::addColumn<QString>("datePicked");
        QTest::newRow("click a day") << "YYYY/MM/DD" << "2024/01/31" << "day 15" << true << "2024/01/15";
        // The picked date comes back in the form set by gvCalendar, the same form the start date
        // was given in.
        QTest::newRow("ROC display form") << "CC/MM/DD" << "113/01/31" << "day 5" << true << "113/01/05";
        QTest::newRow("Enter picks the selected day") << "YYYY/MM/DD" << "2024/02/29" << "enter" << true << "2024/02/29";
        QTest::newRow("離開") << "YYYY/MM/DD" << "2024/01/31" << "exit" << false << "";
        QTest::newRow("Escape") << "YYYY/MM/DD" << "2024/01/31" << "esc" << false << "";
    }
    void calendarPick()
    {
        QFETCH(QString, calendar);
        QFETCH(QString, start);
        QFETCH(QString, action);
        QFETCH(bool, picked);
        QFETCH(QString, datePicked);
        gvCalendar = calendar;
        frmFgDate w;
        bool result = !picked;
        QVERIFY(modalDone([&] { result = w.PickDate(start); }, [&](QWidget *) {
            if (action.startsWith(u"day ")) {
                QList<QPoint> cells;   // (column, row) of the cells holding the day
                for (int r = 0; r < w.fgCal->rows(); ++r)
                    for (int c = 0; c < w.fgCal->cols(); ++c)
                        if (w.fgCal->textMatrix(r, c) == action.mid(4))
                            cells << QPoint(c, r);
                // Each day label must appear exactly once; blank cells and the heading never match
                // a day number.
                QCOMPARE(cells.size(), 1);
                clickCell(w.fgCal, cells[0].y(), cells[0].x());
            } else if (action == u"exit") {
                QTest::mouseClick(w.cmdExit, Qt::LeftButton);
            } else if (action == u"esc") {
                QTest::keyClick(&w, Qt::Key_Escape);
            } else {
                // Return on the grid picks the cell already current, which Prepare set to the
                // start day.
                QTest::keyClick(w.fgCal->view(), Qt::Key_Return);
            }
        }));
        QCOMPARE(result, picked);
        // DATEPICKED stays empty when the window is left without picking.
        QCOMPARE(w.DATEPICKED, datePicked);
    }

    void calendarStartsToday()
    {
        frmFgDate w;
        // Text that cannot be read as a date makes the calendar open on the current month.
        w.Prepare(QStringLiteral("not a date"));
        QCOMPARE(w.gridTag(), QDate::currentDate().toString(QStringLiteral("yyyy/MM")));
    }

    // ---- frmNumKey -------------------------------------------------------------------------

    void keypad_data()
    {
        QTest::addColumn<bool>("mask");
        QTest::addColumn<QString>("pvDefault");
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("result");
        QTest::newRow("digits, Enter") << false << "" << QStringList{"1", "2", "3", "Enter"} << true << "123";
        QTest::newRow("Escape after digits") << false << "" << QStringList{"1", "2", "Esc"} << false << "keep";
        QTest::newRow("離開 after digits") << false << "" << QStringList{"1", "btn:exit"} << false << "keep";
        QTest::newRow("Backspace") << false << "" << QStringList{"1", "2", "3", "Back", "Enter"} << true << "12";
        QTest::newRow("Backspace on empty") << false << "" << QStringList{"Back", "Enter"} << true << "";
        // Delete clears the box rather than removing one character: "12" then Delete then "4"
        // leaves "4".
        QTest::newRow("Delete clears") << false << "" << QStringList{"1", "2", "Del", "4", "Enter"} << true << "4";
        QTest::newRow("keypad point clears") << false << "" << QStringList{"1", "KP.", "5", "Enter"} << true << "5";
        // Traced: "1", then 00 gives "100", back gives "10", then 7 gives "107".
        QTest::newRow("buttons and 00") << false << "" << QStringList{"btn:1", "btn:00", "btn:back", "btn:7", "btn:enter"} << true << "107";
        QTest::newRow("清除 button") << false << "" << QStringList{"9", "btn:del", "btn:enter"} << true << "";
        // The default is the starting text, and typed digits are added after it: "42" then "1"
        // gives "421".
        QTest::newRow("default extended") << false << "42" << QStringList{"1", "Enter"} << true << "421";
        QTest::newRow("password") << true << "" << QStringList{"4", "btn:6", "0", "Enter"} << true << "460";
        QTest::newRow("password left") << true << "" << QStringList{"4", "Esc"} << false << "keep";
        // The supervisor's password takes every character the keyboard gives; the keypad adds digits.
        QTest::newRow("password with letters") << true << "" << QStringList{"type:admin", "btn:4", "btn:6", "0", "Enter"} << true << "admin460";
        QTest::newRow("password with signs, Backspace") << true << "" << QStringList{"type:Ab-#x", "Back", "btn:enter"} << true << "Ab-#";
        QTest::newRow("password 清除 then typed") << true << "" << QStringList{"type:zz", "btn:del", "type:q1", "Enter"} << true << "q1";
        QTest::newRow("number ignores letters") << false << "" << QStringList{"type:a1b", "Enter"} << true << "1";
    }
    void keypad()
    {
        QFETCH(bool, mask);
        QFETCH(QString, pvDefault);
        QFETCH(QStringList, tokens);
        QFETCH(bool, confirmed);
        QFETCH(QString, result);
        frmNumKey k;
        QString text = QStringLiteral("keep");
        // Seeded opposite to the expected flag, so a call that never assigns it fails the
        // comparison; text starts as "keep" to show that a cancel leaves the caller's string
        // alone.
        bool ok = !confirmed;
        QString shownBeforeLast;
        QVERIFY(modalDone([&] { ok = mask ? k.EnterPWD(text, pvDefault) : k.ShowInput(text, pvDefault); }, [&](QWidget *) {
            for (int i = 0; i < tokens.size(); ++i) {
                // The text is captured just before the last token, which in confirmed rows is the
                // Enter that closes the window, so it holds the full value entered.
                if (i == tokens.size() - 1)
                    shownBeforeLast = k.txtDisp->text();
                sendToken(&k, tokens[i]);
            }
        }));
        QCOMPARE(ok, confirmed);
        QCOMPARE(text, result);
        if (mask) {
            // Masked, captioned, and what is shown is never the password itself.
            QCOMPARE(k.txtDisp->echoMode(), QLineEdit::Password);
            QVERIFY(k.lblCaption->isVisibleTo(&k));
            QCOMPARE(k.lblCaption->text(), QStringLiteral("主管密碼"));
            QCOMPARE(k.windowTitle(), QStringLiteral("主管密碼"));
            if (confirmed) {
                QCOMPARE(shownBeforeLast, result);   // the box's text is the password ...
                QVERIFY(!k.txtDisp->displayText().contains(result.right(1)));   // ... shown masked
            }
        } else {
            QVERIFY(!k.lblCaption->isVisibleTo(&k));
        }
        QVERIFY(k.isHidden());
    }

    void keypadLayout()
    {
        frmNumKey k;
        // The first argument selects the masked password mode, as in EnterPWD, so false here gives
        // the plain number keypad with "12" already entered.
        k.Prepare(false, QStringLiteral("12"));
        k.show();
        QVERIFY(QTest::qWaitForWindowExposed(&k));
        QCOMPARE(k.txtDisp->text(), QStringLiteral("12"));
        QVERIFY(k.txtDisp->isReadOnly());
        QVERIFY(k.txtDisp->alignment() & Qt::AlignRight);
        QVERIFY(k.cmdEnter->isDefault());
        QCOMPARE(k.elaStatus->text(), QStringLiteral("數字輸入視窗"));
        // At the bottom-right corner of the screen.
        const QRect screen = k.screen()->geometry();
        // The right edge of the frame is on the screen's right edge, while the bottom stays above
        // the screen's bottom.
        QCOMPARE(k.frameGeometry().right(), screen.right());
        QVERIFY(k.frameGeometry().bottom() < screen.bottom());
        // After a digit button the focus goes back to 確定.
        QApplication::setActiveWindow(&k);
        QTest::mouseClick(k.cmdNum[3], Qt::LeftButton);
        QCOMPARE(k.text(), QStringLiteral("123"));
        // The focus check runs only when the window did become active; without activation the
        // focus widget says nothing about the keypad.
        if (QApplication::activeWindow() == &k)
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(k.cmdEnter));
    }

    // ---- the windowed service shows these windows --------------------------------------------

    void windowedService()
    {
        // Replaces the global dialog service with the windowed one, so the calls below open the
        // real windows; they are found by object name.
        SetDialogService(std::make_unique<QtDialogService>());
        DialogService &s = Dialogs();
        SureRequest r = bookingQuestion();
        bool answer = false;
        QVERIFY(modalDone([&] { answer = s.sureShowMsg(r); }, [](QWidget *w) {
            QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
        }));
        QVERIFY(answer);
        QString date;
        // From day 31, the next-month step clamps to 29 in February, and Return picks that day, so
        // the string is set to the clamped date.
        QVERIFY(modalDone([&] { answer = s.pickDate(QStringLiteral("2024/01/31"), date); }, [](QWidget *w) {
            QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("imgNext")), Qt::LeftButton);
            QTest::keyClick(w->findChild<FlexGrid *>(QStringLiteral("fgCal"))->view(), Qt::Key_Return);
        }));
        QVERIFY(answer);
        QCOMPARE(date, QStringLiteral("2024/02/29"));
        QString typed = QStringLiteral("keep");
        // A digit followed by Escape cancels, so enterPWD returns false and the string keeps its
        // old value.
        QVERIFY(modalDone([&] { answer = s.enterPWD(typed); }, [](QWidget *w) {
            QTest::keyClick(w, Qt::Key_7);
            QTest::keyClick(w, Qt::Key_Escape);
        }));
        QVERIFY(!answer);
        QCOMPARE(typed, QStringLiteral("keep"));
        QVERIFY(modalDone([&] { s.msgShowMsg(QStringLiteral("完成"), 10); }, [](QWidget *w) { QTest::keyClick(w, Qt::Key_Space); }));
        // The scripted service must be put back and the pointer refreshed, because init reads
        // dialogs before every later test.
        dialogs = InstallScriptedDialogs();
    }

    // Enter on a message box presses its default button: the first one unless the question
    // names another; the console service answers the same button.
    void messageBoxDefaultButton_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("answer");
        // A requested button of 0 names no default, so the first button of the set, Yes, is
        // pressed by Enter.
        QTest::newRow("yes/no, first") << int(DialogService::Buttons::YesNo) << 0 << int(DialogService::Yes);
        QTest::newRow("yes/no, no") << int(DialogService::Buttons::YesNo) << int(DialogService::No) << int(DialogService::No);
        QTest::newRow("ok/cancel, cancel") << int(DialogService::Buttons::OkCancel) << int(DialogService::Cancel)
                                           << int(DialogService::Cancel);
        // A requested default that is not in the set is ignored and the first button, Ok, answers.
        QTest::newRow("ok/cancel, a button not in the set") << int(DialogService::Buttons::OkCancel) << int(DialogService::No)
                                                            << int(DialogService::Ok);
        QTest::newRow("ok") << int(DialogService::Buttons::Ok) << int(DialogService::Cancel) << int(DialogService::Ok);
    }
    void messageBoxDefaultButton()
    {
        QFETCH(int, buttons);
        QFETCH(int, requested);
        QFETCH(int, answer);
        const auto set = DialogService::Buttons(buttons);
        const auto def = DialogService::Button(requested);
        QtDialogService windowed;
        int got = -1;
        QString shown;
        QVERIFY(modalDone([&] { got = windowed.messageBox(DialogService::Icon::Question, QStringLiteral("QMP460"),
                                                         QStringLiteral("是否要選擇列印欄位?"), set, def); },
                         [&](QWidget *w) {
                             // The message box's text label is found by its object name, so the
                             // test can check that the question text was shown.
                             if (auto *label = w->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
                                 shown = label->text();
                             if (qEnvironmentVariableIsSet("QMP_SHOTS"))
                                 w->grab().save(qEnvironmentVariable("QMP_SHOTS") + QStringLiteral("/msgbox-%1-%2.png").arg(buttons).arg(requested));
                             QTest::keyClick(w, Qt::Key_Return);
                         }));
        QCOMPARE(got, answer);
        QCOMPARE(shown, QStringLiteral("是否要選擇列印欄位?"));
        ConsoleDialogService console;
        // The console service opens no window but must answer the same button as Enter on the
        // windowed box.
        QCOMPARE(console.messageBox(DialogService::Icon::Question, QString(), QStringLiteral("?"), set, def), answer);
        // A scripted box with no answer left takes the default too, and records it.
        auto *scripted = InstallScriptedDialogs();
        QCOMPARE(Dialogs().messageBox(DialogService::Icon::Question, QString(), QStringLiteral("?"), set, def), answer);
        // The scripted box, with no answers queued, returns the default and records it in the
        // defaultButton of its last asked entry.
        QCOMPARE(scripted->asked.last().defaultButton, answer);
        // The pointer is refreshed because the scripted service installed just above replaced the
        // one init uses.
        dialogs = InstallScriptedDialogs();
    }

    // ---- screenshots ---------------------------------------------------------------------------

    void screenshots()
    {
        {
            frmSure w;
            SureRequest r = bookingQuestion();
            w.Prepare(r);
            // The same window is shot twice, checking first the message panel and then the record
            // list.
            checkShot(&w, QStringLiteral("frmSure"), w.elaMsg, r.msg);
            checkShot(&w, QStringLiteral("frmSure_list"), w.fgList, QStringLiteral("國際廳金龍廳主桌加高"));
            r.msg = QStringLiteral("資料已更新完成。");
            r.rst.reset();
            // Re-prepared as a short, OK-only window without a record, to shoot the smaller
            // layout.
            r.pvReturn = QStringLiteral("N");
            r.shortSize = true;
            w.Prepare(r);
            checkShot(&w, QStringLiteral("frmSure_short"), w.elaMsg, r.msg);
        }
        {
            frmMsg w;
            const QString msg = QStringLiteral("訂席資料已存檔，請記得列印宴會通知單。");
            w.Prepare(msg);
            checkShot(&w, QStringLiteral("frmMsg"), w.txtMsg, msg);
        }
        {
            frmFgDate w;
            w.Prepare(QStringLiteral("2024/02/14"));
            checkShot(&w, QStringLiteral("frmFgDate"), w.fgCal, QStringLiteral("週日週一週二週三週四週五週六"));
        }
        {
            frmNumKey k;
            k.Prepare(false, QStringLiteral("1234"));
            checkShot(&k, QStringLiteral("frmNumKey"), k.elaStatus, QStringLiteral("數字輸入視窗"));
        }
        {
            frmNumKey k;
            // Masked mode shows the caption label, so the caption is the text widget checked here
            // rather than the status line.
            k.Prepare(true, QStringLiteral("admin"));
            checkShot(&k, QStringLiteral("frmNumKey_pwd"), k.lblCaption, QStringLiteral("主管密碼"));
        }
    }
};

// QTEST_MAIN builds the application object and runs every private slot in declaration order, with
// init before each one.
QTEST_MAIN(tst_dialogs)
#include "tst_dialogs.moc"
