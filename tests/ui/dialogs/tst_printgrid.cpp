// Report printing of a grid and the preview window: column marks, layouts,
// landscape switch, totals line, page frame, navigation, CSV export.
#include "core/data/DbConn.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "ui/widgets/PageDocument.h"
#include "ui/widgets/PagePreview.h"
#include "core/app/Startup.h"
#include "TestSupport.h"
#include "ui/dialogs/frmPrint.h"
#include "ui/app/uiApplication.h"
#include "ui/dialogs/uiPrintGrid.h"
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QTest>

// Qt Test runs the private slots below in the order they are declared, all against the frmPrint
// windows. shown counts how often the preview was asked to appear, through the hook that
// initTestCase installs.
class tst_printgrid : public QObject
{
    Q_OBJECT
    int shown = 0;

    // Row 0 is the fixed heading row, holding 欄0, 欄1 and so on. Rows 1 to 3 hold cells named by
    // row and column, so makeGrid(4, 1000) gives r1c0 through r3c3 under four columns each 1000
    // wide.
    std::unique_ptr<FlexGrid> makeGrid(int cols, int width)
    {
        auto g = std::make_unique<FlexGrid>();
        g->setCols(cols);
        g->setFixedRows(1);
        g->setRows(1);
        for (int c = 0; c < cols; ++c) {
            g->setTextMatrix(0, c, QStringLiteral("欄%1").arg(c));
            g->setColWidth(c, width);
        }
        g->setColAlignment(2, FlexGrid::AlignRightCenter);
        for (int r = 1; r <= 3; ++r) {
            QStringList cells;
            for (int c = 0; c < cols; ++c) cells << QStringLiteral("r%1c%2").arg(r).arg(c);
            // Each appendRows call here adds one row, so the data rows are numbered 1 to 3 after
            // the heading.
            g->appendRows({cells});
        }
        return g;
    }
    // Page 1 of the document as a picture, for a person to look at.
    static bool savePage(PageDocument *doc, const QString &name)
    {
        // The scale maps the document's whole page onto the fixed 850 x 1200 picture, so a
        // landscape page is squeezed into the same portrait-shaped image.
        QImage page(850, 1200, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            painter.scale(850.0 / doc->pageWidth(), 1200.0 / doc->pageHeight());
            doc->renderPage(painter, 1);
        }
        // Pictures go to the folder named in QMP_SHOTS, or to the test's temp folder when that
        // variable is unset. The save result is returned for the caller to check.
        return page.save(qEnvironmentVariable("QMP_SHOTS", testdb::TempDir()) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // Reads row r of the list grid that the print window fills alongside the page. Trailing empty
    // cells are dropped, so a row whose last cells are blank compares equal to a shorter expected
    // list.
    QStringList csvRow(int r)
    {
        FlexGrid *l = frmPrint::instance().fgList();
        QStringList out;
        for (int c = 0; c < l->cols(); ++c) out << l->textMatrix(r, c);
        while (!out.isEmpty() && out.back().isEmpty()) out.removeLast();
        return out;
    }

private slots:
    // The show hook only counts, so PrintGrid never opens a window during the run. The program
    // name QMP460 later appears in the default title 查詢報表QMP460 and in the CSV name QMP460報表輸出,
    // and the customer name is looked for on the printed page.
    void initTestCase()
    {
        qmp::SetupUiApplication(*qApp);
        InstallScriptedDialogs();
        frmPrint::showHook() = [this](frmPrint &) { ++shown; };
        qmp::SetProgramLocation(testdb::TempDir(), QStringLiteral("QMP460"));
        gvErrFile = testdb::TempDir() + QStringLiteral("/p.ERR");
        gvCustName = QStringLiteral("晴川國際大飯店");
        QMP_OPEN_DB(QStringLiteral("sqlite"));
    }

    // SetPrintField toggles one column: the first call marks column 1 with the data RPT and a blue
    // heading, and the second call removes the mark. Passing true marks every column whatever the
    // index, and ReturnPrintField clears all marks.
    void marks()
    {
        auto g = makeGrid(4, 1000);
        SetPrintField(g.get(), 1);
        QCOMPARE(g->colData(1).toString(), QStringLiteral("RPT"));
        QCOMPARE(g->cellForeColor(0, 1), quint32(0x0000FF));
        SetPrintField(g.get(), 1);
        QVERIFY(g->colData(1).toString().isEmpty());
        SetPrintField(g.get(), 0, true);
        for (int c = 0; c < 4; ++c) QCOMPARE(g->colData(c).toString(), QStringLiteral("RPT"));
        ReturnPrintField(g.get());
        for (int c = 0; c < 4; ++c) QVERIFY(g->colData(c).toString().isEmpty());
    }

    // Columns are marked in the order 5, 1, 3 but printed in grid order 1, 3, 5. Hidden column 0
    // and unmarked columns such as 2 stay off both the page and the list.
    void layoutColumnsInOrder()
    {
        auto g = makeGrid(8, 1000);
        g->setColHidden(0, true);
        for (int c : {5, 1, 3}) SetPrintField(g.get(), c);
        const int before = shown;
        // The last argument carries the totals: table count, estimated count, amount, and whether
        // the amount is shown. Here true adds the amount cell; the next test passes false and the
        // amount is left off.
        QVERIFY(PrintGrid(g.get(), QStringLiteral("業務簡表"), QString(), 9, {"10", "12", "128,000", true}));
        QCOMPARE(shown, before + 1);
        frmPrint &w = frmPrint::instance();
        // The list holds the heading in row 0, the three data rows in rows 1 to 3, and the totals
        // in row 4, whose first cell is a single space.
        QCOMPARE(csvRow(0), (QStringList{"欄1", "欄3", "欄5"}));
        QCOMPARE(csvRow(1), (QStringList{"r1c1", "r1c3", "r1c5"}));
        QCOMPARE(csvRow(4), (QStringList{" ", "總桌數: 10", "   預估總桌數: 12", "   總金額 : 128,000"}));
        QCOMPARE(w.vsp()->orientation(), PageDocument::Portrait);
        const QStringList texts = w.vsp()->pageTexts(1);
        QVERIFY(texts.contains(QStringLiteral("業務簡表")));
        QVERIFY(texts.contains(QStringLiteral("晴川國際大飯店")));
        QVERIFY(texts.contains(QStringLiteral("頁次:1/1")));
        QVERIFY(!texts.contains(QStringLiteral("r1c2")));
        // fvHeader keeps the title, which DefaultCsvName later uses as the CSV file name.
        QCOMPARE(w.fvHeader, QStringLiteral("業務簡表"));
    }

    // With no title, the page carries 查詢報表 followed by the program name, and the condition text is
    // printed as given.
    void wideGoesLandscapeAndTotalsWithoutAmount()
    {
        auto g = makeGrid(12, 1500); // 18,000 twips: wider than a portrait page
        SetPrintField(g.get(), 0, true);
        QVERIFY(PrintGrid(g.get(), QString(), QStringLiteral("條件: 全部"), 11, {"5", "6", "1", false}));
        frmPrint &w = frmPrint::instance();
        QCOMPARE(w.vsp()->orientation(), PageDocument::Landscape);
        QCOMPARE(csvRow(4), (QStringList{" ", "總桌數: 5", "   預估總桌數: 6"}));
        QVERIFY(w.vsp()->pageTexts(1).contains(QStringLiteral("查詢報表QMP460")));
        QVERIFY(w.vsp()->pageTexts(1).contains(QStringLiteral("條件: 全部")));
        // No printed column: title and totals only.
        ReturnPrintField(g.get());
        QVERIFY(PrintGrid(g.get(), QStringLiteral("空"), QString(), 10, {"0", "0", "0", true}));
        // With no printed column, the list keeps a single row.
        QCOMPARE(w.fgList()->rows(), 1);
    }

    // addItem splits each string at its tabs, so each of the 200 extra rows holds a,"b" then 中文
    // then x, which is enough for at least three pages.
    void previewNavigationAndCsv()
    {
        auto g = makeGrid(3, 1200);
        for (int r = 0; r < 200; ++r) g->addItem(QStringLiteral("a,\"b\"\t中文\tx"));
        SetPrintField(g.get(), 0, true);
        QVERIFY(PrintGrid(g.get(), QString(), QString(), 10, {"1", "2", "3", true}));
        frmPrint &w = frmPrint::instance();
        const int pages = w.vsp()->pageCount();
        QVERIFY(pages >= 3);
        QVERIFY(w.vsp()->pageTexts(pages).contains(QStringLiteral("頁次:%1/%1").arg(pages)));
        // Navigation is clamped at both ends: Previous on the first page stays on page 1, and Next
        // on the last page stays there.
        w.cmdPrevious_Click();
        QCOMPARE(w.preview()->previewPage(), 1);
        w.cmdLast_Click();
        QCOMPARE(w.preview()->previewPage(), pages);
        w.cmdNext_Click();
        QCOMPARE(w.preview()->previewPage(), pages);
        // With an empty title, the default CSV name is the program name followed by 報表輸出; once
        // fvHeader holds a title, that title is used instead.
        QCOMPARE(w.DefaultCsvName(), QStringLiteral("QMP460報表輸出"));
        const QString path = testdb::TempDir() + QStringLiteral("/out.csv");
        QVERIFY(w.SaveCsv(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray csv = f.readAll();
        // The file starts with the UTF-8 byte order mark and ends its lines with CR LF. A cell
        // containing a comma or quotes is wrapped in quotes, with each inner quote doubled.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF" "欄0,欄1,欄2\r\n"));
        QVERIFY(csv.contains("\"a,\"\"b\"\"\",中文,x\r\n"));
        w.fvHeader = QStringLiteral("訂席保留明細表");
        QCOMPARE(w.DefaultCsvName(), QStringLiteral("訂席保留明細表"));
        // "存檔" and "PDF" ask for the file through the dialog service.
        auto *dialogs = InstallScriptedDialogs();
        const QString viaButton = testdb::TempDir() + QStringLiteral("/button.csv");
        const QString pdf = testdb::TempDir() + QStringLiteral("/report.pdf");
        // The scripted dialogs hand out fileAnswers in order, so the CSV button gets button.csv
        // and the PDF button gets report.pdf. Both requests go through the save question, and the
        // first one is offered 訂席保留明細表.csv.
        dialogs->fileAnswers << viaButton << pdf;
        w.cmdSaveDoc_Click();
        w.cmdPdf_Click();
        QCOMPARE(dialogs->askedOf("save").size(), 2);
        QCOMPARE(dialogs->askedOf("save")[0].defaultText, QStringLiteral("訂席保留明細表.csv"));
        QVERIFY(QFile(viaButton).size() > 100);
        QFile pdfFile(pdf);
        QVERIFY(pdfFile.open(QIODevice::ReadOnly));
        // A PDF file begins with %PDF-, which shows the export wrote a PDF document.
        QVERIFY(pdfFile.read(5) == "%PDF-");
    }

    // Separator characters typed into a booking print as text on the page and stay inside
    // their cell in the CSV rows.
    void separatorsInCellsStayText()
    {
        auto g = makeGrid(3, 1500);
        // The characters | and ; also appear in the table separator strings that ResetPage sets.
        // These cells check that typed text is not split at them.
        g->setTextMatrix(1, 0, QStringLiteral("王|陳"));
        g->setTextMatrix(1, 1, QStringLiteral("素食;無蛋"));
        g->setTextMatrix(1, 2, QStringLiteral("a|b;c"));
        g->setTextMatrix(0, 1, QStringLiteral("備註;說明"));
        SetPrintField(g.get(), 0, true);
        QVERIFY(PrintGrid(g.get(), QStringLiteral("分隔"), QString(), 10, {"1", "2", "3", true}));
        frmPrint &w = frmPrint::instance();
        QCOMPARE(csvRow(0), (QStringList{"欄0", "備註;說明", "欄2"}));
        QCOMPARE(csvRow(1), (QStringList{"王|陳", "素食;無蛋", "a|b;c"}));
        QCOMPARE(csvRow(2), (QStringList{"r2c0", "r2c1", "r2c2"}));
        QCOMPARE(w.fgList()->rows(), 5);   // heading, three rows, totals
        const QStringList texts = w.vsp()->pageTexts(1);
        for (const char *cell : {"王|陳", "素食;無蛋", "a|b;c", "備註;說明", "r2c0"})
            QVERIFY2(texts.contains(QString::fromUtf8(cell)), cell);
        // Had ; split the cell, 無蛋 would stand alone among the page texts.
        QVERIFY(!texts.contains(QStringLiteral("無蛋")));
        QVERIFY(savePage(w.vsp(), QStringLiteral("frmPrint-separators")));
        const QString path = testdb::TempDir() + QStringLiteral("/seps.csv");
        QVERIFY(w.SaveCsv(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("王|陳,素食;無蛋,a|b;c\r\n")));
    }

    // The site's logo is read from the settings and drawn on every page at (800, 500) twips,
    // no larger than the room left of the title and above the top margin.
    void logoOnEveryPage()
    {
        QImage logo(60, 30, QImage::Format_RGB32);   // 96 dpi: 900 x 450 twips
        logo.fill(Qt::red);
        logo.setDotsPerMeterX(3780);
        logo.setDotsPerMeterY(3780);
        const QString file = testdb::TempDir() + QStringLiteral("/logo.png");
        QVERIFY(logo.save(file));
        // Each PrintGrid call reads gvLogoFile again, as the second call without it shows.
        gvLogoFile = file;
        auto g = makeGrid(3, 1200);
        // 120 more rows push the report to at least two pages, so the per-page check covers more
        // than the first page.
        for (int r = 0; r < 120; ++r) g->addItem(QStringLiteral("a\tb\tc"));
        SetPrintField(g.get(), 0, true);
        QVERIFY(PrintGrid(g.get(), QStringLiteral("標誌"), QString(), 10, {"1", "2", "3", true}));
        frmPrint &w = frmPrint::instance();
        QVERIFY(!w.imgLogo().isNull());
        const int pages = w.vsp()->pageCount();
        QVERIFY(pages >= 2);
        for (int p = 1; p <= pages; ++p) {
            const QVector<QRectF> pictures = w.vsp()->pictureRects(p);
            QCOMPARE(pictures.size(), 1);
            QCOMPARE(pictures[0].topLeft(), QPointF(800, 500));
            // If the left margin is the 1440 that ResetPage sets, a 900-wide logo at x 800 would
            // end at 1700. It must therefore shrink to at most 640 wide and, keeping its 2:1
            // shape, 320 high.
            QVERIFY(pictures[0].right() <= w.vsp()->marginLeft());
            QVERIFY(pictures[0].bottom() <= w.vsp()->marginTop());
            QCOMPARE(qRound(pictures[0].width() / pictures[0].height()), 2);   // the shape kept
        }
        QVERIFY(savePage(w.vsp(), QStringLiteral("frmPrint-logo")));
        // Without a logo file nothing is drawn.
        gvLogoFile.clear();
        // Printing again without a logo file leaves imgLogo empty and puts no picture on page 1.
        QVERIFY(PrintGrid(g.get(), QStringLiteral("標誌"), QString(), 10, {"1", "2", "3", true}));
        QVERIFY(w.imgLogo().isNull());
        QVERIFY(w.vsp()->pictureRects(1).isEmpty());
    }

    // ResetPage starts a report afresh: nothing of the last report's page setup is kept.
    void resetPageForgetsLastReport()
    {
        // Both the main and the blank print windows are checked. Each gets non-default settings
        // that ResetPage must undo, and both end with 1440 side margins and a 1000 bottom margin.
        for (frmPrint *w : {&frmPrint::instance(), &frmPrint::blankInstance()}) {
            PageDocument *doc = w->vsp();
            doc->setOrientation(PageDocument::Landscape);
            doc->setColumns(3);
            doc->setTextColor(0x0000FF);
            doc->setTableBorder(PageDocument::BorderNone);
            doc->setTextAlign(PageDocument::AlignRight);
            doc->setMargins(200, 300, 400, 500);
            doc->setFontBold(true);
            w->ResetPage();
            QCOMPARE(doc->orientation(), PageDocument::Portrait);
            QCOMPARE(doc->columns(), 1);
            QCOMPARE(doc->textColor(), quint32(0));
            QCOMPARE(doc->tableBorder(), PageDocument::BorderAll);
            QCOMPARE(doc->textAlign(), PageDocument::AlignLeft);
            QCOMPARE(doc->marginLeft(), 1440);
            QCOMPARE(doc->marginRight(), 1440);
            QVERIFY(!doc->fontBold());
            const bool framed = w == &frmPrint::instance();
            // The main window gets the #; separator, a 1200 top margin and 標楷體; the blank window
            // gets |;, 200 and 細明體.
            QCOMPARE(doc->tableSep(), framed ? QStringLiteral("#;") : QStringLiteral("|;"));
            QCOMPARE(doc->marginTop(), framed ? 1200 : 200);
            QCOMPARE(doc->marginBottom(), 1000);
            QCOMPARE(doc->fontName(), framed ? QStringLiteral("標楷體") : QStringLiteral("細明體"));
        }
    }

    // The window is shown at 900 x 700, and processEvents runs so it is laid out and painted
    // before grab captures it. It is hidden again afterwards.
    void pictureOfPreview()
    {
        frmPrint &w = frmPrint::instance();
        w.resize(900, 700);
        w.show();
        QApplication::processEvents();
        const QImage img = w.grab().toImage();
        const QString shots = qEnvironmentVariable("QMP_SHOTS", testdb::TempDir());
        QVERIFY(img.save(shots + QStringLiteral("/frmPrint.png")));
        w.hide();
    }
};

// QTEST_MAIN supplies main with a QApplication, which initTestCase reaches through qApp. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_printgrid)
#include "tst_printgrid.moc"
