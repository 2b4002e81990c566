// PageDocument and PagePreview: tables from format strings across pages, page
// events, text columns, text placement, PDF output, page ranges, the preview's
// navigation and a screenshot of a previewed page.
#include "ui/widgets/PageDocument.h"
#include "ui/widgets/PagePreview.h"
#include "TestSupport.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

namespace {
// Number of page objects in a PDF file; -1 when it is not one.
int pdfPages(const QString &path)
{
    // An unreadable file and a file whose bytes do not begin with the PDF signature both give -1,
    // so a failed export is told apart from a PDF with zero pages.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pdf = f.readAll();
    if (!pdf.startsWith("%PDF")) return -1;
    int n = 0;
    // The negative lookahead keeps page-tree nodes (/Type /Pages) out of the count, so only the
    // leaf page objects are counted; being static, the pattern is built once for all calls.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    // Latin-1 maps each byte to one character, so binary streams inside the PDF cannot make the
    // conversion fail; each match adds one page.
    for (auto it = page.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next()) ++n;
    return n;
}

// Body of n rows "R0001|名稱1|1,000;" ...
QString bodyRows(int n, int first = 1)
{
    QString body;
    // Codes are zero-padded to four digits and amounts are i*1000 without grouping, so bodyRows(2,
    // 5) gives R0005|宴會名稱5|5000;R0006|宴會名稱6|6000; with the | and ; separators the tests set
    // through setTableSep.
    for (int i = first; i < first + n; ++i) body += QStringLiteral("R%1|宴會名稱%2|%3;").arg(i, 4, 10, QLatin1Char('0')).arg(i).arg(i * 1000);
    return body;
}
}

class tst_PageDocument : public QObject
{
    Q_OBJECT
private slots:
    // The same 150 rows are laid out once as a single table and once as one table plus 149
    // appended one-row tables, and both layouts must paginate alike.
    void longTableBreaksPagesAndRepeatsHeader_data()
    {
        QTest::addColumn<bool>("appendRows");
        QTest::newRow("one table of 150 rows") << false;
        QTest::newRow("150 appended one-row tables") << true;
    }
    void longTableBreaksPagesAndRepeatsHeader()
    {
        QFETCH(bool, appendRows);
        PageDocument doc;
        // All lengths are in twips; the top margin of 1000 is what the check on continued pages
        // below compares the header against.
        doc.setMargins(1000, 1000, 1000, 1000);
        doc.setTableSep(QStringLiteral("|;"));
        // Each format cell is an alignment mark (< left, ^ centre, > right) followed by the column
        // width in twips.
        const QString fmt = QStringLiteral("<1500|<4000|>1500;");
        const QString head = QStringLiteral("編號|名稱|金額;");
        doc.startDoc();
        doc.paragraph(QStringLiteral("訂席明細表"));
        if (appendRows) {
            // Only the first call opens the table with its header; the later calls pass true as
            // the last argument to continue it, so the header must still show once per page and
            // never once per appended row.
            doc.addTable(fmt, head, bodyRows(1), 0x00FFFF);
            for (int i = 2; i <= 150; ++i) doc.addTable(fmt, head, bodyRows(1, i), 0x00FFFF, PageDocument::NoColor, true);
        } else {
            doc.addTable(fmt, head, bodyRows(150), 0x00FFFF);
        }
        doc.endDoc();
        // At least three pages are needed so that more than one continued page is checked for the
        // repeated header.
        QVERIFY(doc.pageCount() >= 3);

        QStringList seen;
        for (int p = 1; p <= doc.pageCount(); ++p) {
            const auto items = doc.textItems(p);
            const QStringList texts = doc.pageTexts(p);
            // Exactly one header cell per page: zero would mean it was not repeated after a break,
            // two would mean an appended table wrote it again.
            QCOMPARE(texts.count(QStringLiteral("編號")), 1);
            // The same index is used in texts and in items, so pageTexts and textItems must list a
            // page's texts in the same order.
            const int headAt = int(texts.indexOf(QStringLiteral("編號")));
            // The header comes before every row of the page, at the top on continued pages.
            for (int i = 0; i < texts.size(); ++i)
                if (texts[i].startsWith(u'R')) QVERIFY(i > headAt);
            // On continued pages the header must sit within 100 twips of the top margin, that is,
            // directly at the top of the printable area.
            if (p > 1) QVERIFY(items[headAt].rect.top() < 1000 + 100);
            for (const auto &it : items) {
                // No item may reach below the bottom margin; the item's text is printed on failure
                // to show which row overflowed.
                QVERIFY2(it.rect.bottom() <= doc.pageHeight() - doc.marginBottom(), qPrintable(it.text));
                if (it.text.startsWith(u'R')) seen << it.text;
            }
        }
        // Every row once, in order.
        QCOMPARE(seen.size(), 150);
        // seen gathers rows page by page, so rows lost, repeated or reordered at a break all fail
        // here: index 0 must be R0001 and index 149 R0150.
        for (int i = 0; i < seen.size(); ++i) QCOMPARE(seen[i], QStringLiteral("R%1").arg(i + 1, 4, 10, QLatin1Char('0')));
    }

    void pageEvents()
    {
        PageDocument doc;
        doc.setMargins(1000, 1200, 1000, 1000);
        QList<int> started;
        // The handler records every page, the first included; on pages 2 and later it writes a
        // heading row before any flowed content reaches the page, which is what the ordering
        // checks below rely on.
        connect(&doc, &PageDocument::newPageStarted, this, [&](int page) {
            started << page;
            if (page >= 2) doc.addTable(QStringLiteral("<8000;"), QString(), QStringLiteral("續頁標題;"), PageDocument::NoColor, 0x00FFFF);
        });
        // When documentEnding fires, all pages exist, so pageCount is final and each footer can
        // show p/n; beginOverlay moves drawing onto an existing page, and the single endOverlay
        // after the loop closes the overlay pass.
        connect(&doc, &PageDocument::documentEnding, this, [&] {
            for (int p = 1; p <= doc.pageCount(); ++p) {
                doc.beginOverlay(p);
                doc.setFontSize(8);
                // The footer is placed 150 twips below the bottom margin, outside the area the
                // table flow may fill, so it cannot overlap rows.
                doc.textAt(doc.marginLeft(), doc.pageHeight() - doc.marginBottom() + 150, QStringLiteral("頁次:%1/%2").arg(p).arg(doc.pageCount()));
            }
            doc.endOverlay();
        });
        doc.startDoc();
        doc.setTableSep(QStringLiteral("|;"));
        doc.addTable(QStringLiteral("<2000|<3000|>2000;"), QStringLiteral("編號|名稱|金額;"), bodyRows(120));
        // An empty header together with the trailing true continues the preceding table, so the
        // totals row follows R0120 and the header is not written again.
        doc.addTable(QStringLiteral("<2000|<3000|>2000;"), QString(), QStringLiteral("合計||120;"), PageDocument::NoColor, PageDocument::NoColor, true);
        // The count is taken before endDoc; comparing it afterwards proves that the overlay pass
        // adds text but no pages.
        const int n = doc.pageCount();
        doc.endDoc();
        QCOMPARE(doc.pageCount(), n);
        QList<int> expected;
        for (int p = 1; p <= n; ++p) expected << p;
        // started must be exactly 1..n: each page announced once, in order, and no extra page
        // opened by the overlay.
        QCOMPARE(started, expected);
        for (int p = 1; p <= n; ++p) {
            const QStringList texts = doc.pageTexts(p);
            // The footer is the last text of every page because it is drawn after the flow has
            // finished.
            QCOMPARE(texts.last(), QStringLiteral("頁次:%1/%2").arg(p).arg(n));
            if (p == 1) {
                QVERIFY(!texts.contains(QStringLiteral("續頁標題")));
            } else {
                // The page heading of the event comes first, then the repeated header.
                QCOMPARE(texts.indexOf(QStringLiteral("續頁標題")), 0);
                QCOMPARE(texts.indexOf(QStringLiteral("編號")), 1);
            }
        }
        // The appended totals row continues the table; its header is not written again.
        const QStringList last = doc.pageTexts(n);
        QCOMPARE(last.count(QStringLiteral("編號")), 1);
        QVERIFY(last.indexOf(QStringLiteral("合計")) > last.indexOf(QStringLiteral("R0120")));
    }

    void tableFormats_data()
    {
        QTest::addColumn<QString>("seps");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QList<int>>("lefts");   // cell lefts from the margin
        QTest::addColumn<QList<int>>("aligns");  // 0 left, 1 centre, 2 right
        // With marks, each cell starts at the running sum of the widths before it: 0, 1000,
        // 1000+2000=3000.
        QTest::newRow("marks and widths") << "|;" << "<1000|^2000|>1500;" << "a|b|c;" << QList<int>{0, 1000, 3000} << QList<int>{0, 1, 2};
        // Without a mark a cell is left aligned; the first cell of the row is empty and yields no
        // item, so three items start at 1000, 1000+2500=3500 and 3500+3200=6700.
        QTest::newRow("no marks: left") << "|;" << "1000|2500|3200|3000;" << "|總桌數: 10|預估: 12|總金額: 5;" << QList<int>{1000, 3500, 6700} << QList<int>{0, 0, 0};
        // setTableSep takes the cell separator followed by the row separator, here # and ;.
        QTest::newRow("other separators") << "#;" << "^600#<2400;" << "1#炒飯;" << QList<int>{0, 600} << QList<int>{1, 0};
    }
    void tableFormats()
    {
        QFETCH(QString, seps);
        QFETCH(QString, format);
        QFETCH(QString, row);
        QFETCH(QList<int>, lefts);
        QFETCH(QList<int>, aligns);
        PageDocument doc;
        doc.setMargins(1000, 1000, 1000, 1000);
        doc.startDoc();
        doc.setTableSep(seps);
        doc.addTable(format, QString(), row);
        const auto items = doc.textItems(1);
        QCOMPARE(items.size(), lefts.size());
        const Qt::Alignment qa[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        for (int i = 0; i < items.size(); ++i) {
            // Each text must start within 100 twips of its cell's left edge and, by the next
            // check, strictly inside it, so some padding is required.
            QVERIFY2(qAbs(items[i].rect.left() - (1000 + lefts[i])) < 100, qPrintable(items[i].text));
            QVERIFY(items[i].rect.left() > 1000 + lefts[i]);  // padded inside the cell
            // qa maps the data's codes 0/1/2 to the Qt alignment flag that the item must carry.
            QVERIFY(items[i].flags & qa[aligns[i]]);
        }
    }

    void rowHeights()
    {
        PageDocument doc;
        doc.startDoc();
        doc.setTableSep(QStringLiteral("|;"));
        // A dish name followed by a line break makes a row two lines high; a text wider
        // than its column wraps inside it.
        doc.addTable(QStringLiteral("<2400|^2500;"), QString(), QStringLiteral("一般|x;紅燒獅子頭\r\n||;清蒸石斑|y;")
                     + QStringLiteral("佛跳牆佛跳牆佛跳牆佛跳牆佛跳牆佛跳牆佛跳牆|z;末列|w;"));
        const auto items = doc.textItems(1);
        // Returns the top of the first item beginning with t, or -1 if there is none; matching a
        // prefix still finds a wrapped cell whose first item holds only part of its text.
        auto top = [&](const QString &t) {
            for (const auto &it : items)
                if (it.text.startsWith(t)) return it.rect.top();
            return -1.0;
        };
        // one is the height of a plain one-line row, measured from the top of one row to the top
        // of the next.
        const double one = top(QStringLiteral("紅燒")) - top(QStringLiteral("一般"));
        const double two = top(QStringLiteral("清蒸")) - top(QStringLiteral("紅燒"));
        const double wrapped = top(QStringLiteral("末列")) - top(QStringLiteral("佛跳牆"));
        QVERIFY(one > 0);
        // The trailing \r\n makes its row exactly one line height taller than a plain row, within
        // 2 twips.
        QVERIFY2(qAbs(two - (one + doc.lineHeight())) < 2, qPrintable(QStringLiteral("%1 %2").arg(one).arg(two)));
        // The long text wraps in its 2400-twip column to at least two lines, so the next row
        // starts at least one line lower; the bound is a minimum because it may wrap to more
        // lines.
        QVERIFY(wrapped >= one + doc.lineHeight() - 2);
        // No item is wider than 2400 twips, the width of the column holding the long text.
        for (const auto &it : items) QVERIFY(it.rect.width() <= 2400);
    }

    void textColumns()
    {
        PageDocument doc;
        doc.setMargins(1000, 1000, 1000, 1000);
        doc.startDoc();
        doc.paragraph(QStringLiteral("標題"));
        // The y after the title is where the column band starts; the second column must begin at
        // the same height.
        const int bandTop = doc.currentY();
        doc.setColumns(2);
        doc.paragraph(QStringLiteral("左欄一\n左欄二\n左欄三"));
        // columnBreak moves to the next column and returns y to the band top, as the two checks
        // below require.
        doc.columnBreak();
        QCOMPARE(doc.column(), 1);
        QCOMPARE(doc.currentY(), bandTop);
        doc.paragraph(QStringLiteral("右欄一"));
        doc.setColumns(1);
        doc.paragraph(QStringLiteral("表格之前"));
        const auto items = doc.textItems(1);
        QHash<QString, QRectF> at;
        for (const auto &it : items) at.insert(it.text, it.rect);
        // Each column is half of the printable width minus one 360-twip gutter: on the 11906-twip
        // page with 1000 margins, (11906-2000-360)/2 = 4773.
        const double colW = (doc.pageWidth() - 2000 - 360) / 2.0;
        QCOMPARE(at[QStringLiteral("左欄一")].left(), 1000.0);
        QCOMPARE(at[QStringLiteral("右欄一")].left(), 1000 + colW + 360);
        QCOMPARE(at[QStringLiteral("右欄一")].top(), at[QStringLiteral("左欄一")].top());
        // Back to one column: below the longest column.
        QVERIFY(at[QStringLiteral("表格之前")].top() >= at[QStringLiteral("左欄三")].bottom() - 1);
        QCOMPARE(at[QStringLiteral("表格之前")].left(), 1000.0);

        // A full column flows into the next one, then onto a new page.
        doc.setColumns(2);
        const int pagesBefore = doc.pageCount();
        // Two hundred lines must overflow the left column, then the right one, and then the page.
        for (int i = 0; i < 200; ++i) doc.paragraph(QStringLiteral("行%1").arg(i));
        QVERIFY(doc.pageCount() > pagesBefore);
        bool rightColumnUsed = false;
        // A line to the right of the left column's edge on page 1 proves that the flow filled the
        // second column before it started a new page.
        for (const auto &it : doc.textItems(1))
            if (it.text.startsWith(u'行') && it.rect.left() > 1000 + colW) rightColumnUsed = true;
        QVERIFY(rightColumnUsed);
        // A column break in the last column starts a new page.
        PageDocument tickets;
        // setColumns is called here before startDoc, so the column setting must survive the start
        // of the document.
        tickets.setColumns(2);
        tickets.startDoc();
        for (int t = 1; t <= 5; ++t) {
            if (t > 1) tickets.columnBreak();
            tickets.paragraph(QStringLiteral("出品單%1").arg(t));
        }
        QCOMPARE(tickets.pageCount(), 3);
        QCOMPARE(tickets.pageTexts(3), QStringList{QStringLiteral("出品單5")});
    }

    void paragraphWrapsAndBreaks()
    {
        PageDocument doc;
        doc.setMargins(1440, 1440, 1440, 1440);
        doc.startDoc();
        doc.setFontSize(12);
        QString longText;
        // 400 repeats of a two-character word give one 800-character paragraph with no spaces to
        // break at.
        for (int i = 0; i < 400; ++i) longText += QStringLiteral("宴會");
        doc.paragraph(longText);
        int chars = 0;
        for (int p = 1; p <= doc.pageCount(); ++p)
            for (const auto &it : doc.textItems(p)) {
                // Each wrapped line must fit between the side margins; 2880 is the two 1440-twip
                // margins together.
                QVERIFY(doc.textWidth(it.text) <= doc.pageWidth() - 2880);
                QVERIFY(it.rect.bottom() <= doc.pageHeight() - 1440);
                chars += int(it.text.size());
            }
        // Wrapping splits the text without dropping or adding characters, so the item lengths add
        // up to 800.
        QCOMPARE(chars, int(longText.size()));
        // More than one item on page 1 shows that the text was split into lines and not drawn as
        // one item.
        QVERIFY(doc.textItems(1).size() > 1);
    }

    void textAtAlignment_data()
    {
        QTest::addColumn<int>("align");
        QTest::newRow("left starts at x") << int(PageDocument::AlignLeft);
        QTest::newRow("centre on x") << int(PageDocument::AlignCenter);
        QTest::newRow("right ends at x") << int(PageDocument::AlignRight);
    }
    void textAtAlignment()
    {
        QFETCH(int, align);
        PageDocument doc;
        doc.startDoc();
        doc.setFontSize(15);
        // textAt draws at an absolute position, so the flow position taken here must not change.
        const int y = doc.currentY();
        doc.textAt(5000, 700, QStringLiteral("訂席明細表"), PageDocument::Align(align));
        QCOMPARE(doc.currentY(), y);  // outside the flow
        const QRectF r = doc.textItems(1).first().rect;
        // The point compared with x depends on the alignment: the left edge, the horizontal centre
        // or the right edge.
        const double anchor = align == PageDocument::AlignLeft ? r.left() : align == PageDocument::AlignCenter ? r.center().x() : r.right();
        QVERIFY(qAbs(anchor - 5000) < 2);
        // The y passed to textAt becomes the item's top edge.
        QCOMPARE(r.top(), 700.0);
        // The width is textWidth in the current 15-point font, the same measure the alignment
        // offset is taken from.
        QCOMPARE(r.width(), double(doc.textWidth(QStringLiteral("訂席明細表"))));
    }

    void orientationAndMargins()
    {
        PageDocument doc;
        QCOMPARE(doc.pageWidth(), 11906);   // A4 in twips
        QCOMPARE(doc.pageHeight(), 16838);
        // Landscape swaps the two dimensions.
        doc.setOrientation(PageDocument::Landscape);
        QCOMPARE(doc.pageWidth(), 16838);
        QCOMPARE(doc.pageHeight(), 11906);
        doc.setMargins(1500, 1000, 1500, 1000);
        doc.startDoc();
        // startDoc puts the flow at the top margin.
        QCOMPARE(doc.currentY(), 1000);
        doc.addTable(QStringLiteral("<2500|^700;"), QString(), QStringLiteral("牡丹廳|喜宴;"));
        QVERIFY(doc.textItems(1).first().rect.left() > 1500);
    }

    void pdfAndPrinting()
    {
        PageDocument doc;
        doc.setOrientation(PageDocument::Landscape);
        doc.startDoc();
        doc.setFontName(QStringLiteral("標楷體"));
        doc.addTable(QStringLiteral("<2000|<4000;"), QStringLiteral("編號|名稱;"), bodyRows(80), 0x00FFFF);
        doc.endDoc();
        const int n = doc.pageCount();
        // Eighty rows in landscape must make at least three pages, so that the range 2 to 3
        // printed below exists.
        QVERIFY(n >= 3);
        const QString pdf = QDir(testdb::TempDir()).filePath(QStringLiteral("report.pdf"));
        QVERIFY2(doc.exportPdf(pdf), qPrintable(doc.lastError()));
        QVERIFY(QFile(pdf).size() > 1000);
        // The exported file has exactly one page object per document page.
        QCOMPARE(pdfPages(pdf), n);

        // Printing a page range on a (PDF) printer gives just those pages.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString printed = QDir(testdb::TempDir()).filePath(QStringLiteral("printed.pdf"));
        printer.setOutputFileName(printed);
        // print takes a first and a last page, both included, so 2..3 gives two pages; the
        // printer's layout also takes on the document's landscape orientation.
        QVERIFY(doc.print(printer, 2, 3));
        QCOMPARE(pdfPages(printed), 2);
        QVERIFY(printer.pageLayout().orientation() == QPageLayout::Landscape);

        // A printer that is not installed prints nothing.
        doc.setPrinterName(QStringLiteral("沒有這台印表機"));
        QVERIFY(!PageDocument::isPrinterInstalled(doc.printerName()));
        // printDoc goes to the named printer; when no such printer is found it returns false and
        // leaves a message in lastError.
        QVERIFY(!doc.printDoc());
        QVERIFY(!doc.lastError().isEmpty());
        // An empty document writes no file.
        PageDocument empty;
        // A document that was never started has no pages, and exportPdf returns false instead of
        // writing an empty file.
        QVERIFY(!empty.exportPdf(QDir(testdb::TempDir()).filePath(QStringLiteral("empty.pdf"))));
    }

    // Why a print or a PDF failed is told to the clerk in Chinese, with the printer or the
    // file it concerns (a Latin word left is a printer's or a file's name).
    void failuresToldInChinese_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("told");
        QTest::newRow("printer not installed") << "printer" << "找不到印表機: nosuchprinter";
        QTest::newRow("no pages to export") << "pdf empty" << "沒有可列印的頁面";
        QTest::newRow("folder that is not there") << "pdf nowhere" << "無法寫入檔案 /nonexistent/folder/report.pdf";
    }
    void failuresToldInChinese()
    {
        QFETCH(QString, action);
        QFETCH(QString, told);
        PageDocument doc;
        // Only the empty case skips building a document, so the other two cases fail because of
        // the printer or the path and not because pages are missing.
        if (!action.endsWith(u"empty")) {
            doc.startDoc();
            doc.addTable(QStringLiteral("<2000|<4000;"), QStringLiteral("編號|名稱;"), bodyRows(5), 0x00FFFF);
            doc.endDoc();
        }
        bool ok = true;
        if (action == u"printer") {
            doc.setPrinterName(QStringLiteral("nosuchprinter"));
            ok = doc.printDoc();
        } else {
            // A path inside a folder that does not exist cannot be opened for writing; the message
            // repeats the path as it was given.
            ok = doc.exportPdf(action == u"pdf empty" ? QDir(testdb::TempDir()).filePath(QStringLiteral("none.pdf"))
                                                       : QStringLiteral("/nonexistent/folder/report.pdf"));
        }
        QVERIFY(!ok);
        // The exact text is compared, so any change in the wording or in how the name is appended
        // breaks this test.
        QCOMPARE(doc.lastError(), told);
    }

    void previewNavigation_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("page");
        QTest::newRow("previous on page 1 stays") << "p" << 1;
        QTest::newRow("next, next") << "nn" << 3;
        QTest::newRow("last then next stays") << "ln" << 4;
        QTest::newRow("last, previous") << "lp" << 3;
        QTest::newRow("last, first") << "lf" << 1;
    }
    void previewNavigation()
    {
        QFETCH(QString, steps);
        QFETCH(int, page);
        PagePreview preview;
        // Pages added to the document returned by document() are the ones the preview counts and
        // shows once endDoc has run.
        PageDocument *doc = preview.document();
        doc->startDoc();
        // startDoc makes page 1, and three newPage calls add pages 2 to 4.
        for (int p = 2; p <= 4; ++p) doc->newPage();
        doc->endDoc();
        QCOMPARE(preview.pageCount(), 4);
        // Each letter drives one navigation call; a move past either end leaves the page
        // unchanged, as the p and ln rows expect.
        for (QChar s : steps) {
            if (s == u'p') preview.previousPage();
            else if (s == u'n') preview.nextPage();
            else if (s == u'l') preview.lastPage();
            else preview.firstPage();
        }
        QCOMPARE(preview.previewPage(), page);
        // A new document is shown from its first page.
        doc->startDoc();
        doc->newPage();
        doc->endDoc();
        QCOMPARE(preview.previewPage(), 1);
        QCOMPARE(preview.pageCount(), 2);
    }

    void previewZoom()
    {
        PagePreview preview;
        // At 80 % the page must be taller than this 500x600 window, as the last check requires,
        // while whole-page mode must fit into it.
        preview.resize(500, 600);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        preview.setZoom(80);
        // The 80 % set first is kept while whole-page mode is on, so the toggle below can return
        // to it.
        preview.setZoomMode(PagePreview::ZoomWholePage);
        // The whole page fits the window; the toggle returns to 80 %.
        const QSize canvas = preview.widget()->size();
        QVERIFY(canvas.width() <= preview.viewport()->width() && canvas.height() <= preview.viewport()->height());
        // Toggling out of whole-page mode goes back to percent mode with the earlier 80 %
        // restored.
        preview.toggleWholePage();
        QCOMPARE(preview.zoomMode(), PagePreview::ZoomPercent);
        QCOMPARE(preview.shownZoom(), 80.0);
        QVERIFY(preview.widget()->height() > preview.viewport()->height());
    }

    void previewScreenshot()
    {
        PagePreview preview;
        preview.resize(900, 700);
        PageDocument *doc = preview.document();
        doc->setOrientation(PageDocument::Landscape);
        doc->setMargins(1000, 1200, 1000, 1000);
        // On every page the overlay draws a centred line at the top, a bold title, a right-aligned
        // time above the top margin, the page footer and a frame around the printable area.
        connect(doc, &PageDocument::documentEnding, this, [doc] {
            for (int p = 1; p <= doc->pageCount(); ++p) {
                doc->beginOverlay(p);
                doc->setFontName(QStringLiteral("標楷體"));
                doc->setFontSize(12);
                doc->setFontBold(false);
                doc->textAt(doc->pageWidth() / 2, 400, QStringLiteral("示範大飯店"), PageDocument::AlignCenter);
                doc->setFontSize(15);
                doc->setFontBold(true);
                doc->textAt(doc->marginLeft(), 700, QStringLiteral("訂席保留明細表"));
                doc->setFontSize(8);
                doc->setFontBold(false);
                doc->textAt(doc->pageWidth() - doc->marginRight(), doc->marginTop() - 300, QStringLiteral("列印時間: 2024/05/01 10:00"), PageDocument::AlignRight);
                doc->textAt(doc->marginLeft(), doc->pageHeight() - doc->marginBottom() + 150, QStringLiteral("頁次:%1/%2").arg(p).arg(doc->pageCount()));
                // The frame starts 100 twips left of and above the margins and is 200 twips wider
                // and taller than the printable area, leaving 100 twips on each side.
                doc->drawBox(doc->marginLeft() - 100, doc->marginTop() - 100, doc->pageWidth() - doc->marginLeft() - doc->marginRight() + 200,
                             doc->pageHeight() - doc->marginTop() - doc->marginBottom() + 200);
            }
            doc->endOverlay();
        });
        doc->startDoc();
        doc->setFontName(QStringLiteral("標楷體"));
        doc->setFontSize(11);
        doc->setTableSep(QStringLiteral("|;"));
        // This one-row table has no header; its fifth argument gives the row the colour that the
        // pixel check below counts as yellow.
        doc->addTable(QStringLiteral("<1800|^1300|<2200|<4200|>900|>1500|<1400;"), QString(),
                      QStringLiteral("訂席編號|訂席日期|廳別|宴會名稱|桌數|總金額|狀態;"), PageDocument::NoColor, 0x00FFFF);
        const QStringList halls{QStringLiteral("牡丹廳"), QStringLiteral("國際宴會廳"), QStringLiteral("玫瑰廳")};
        QString body;
        // i%3 picks the hall, every fourth row (i%4 == 0) gets the long name so it wraps in the
        // 4200 column, odd rows get one status and even rows the other, and %L1 groups the total's
        // digits by locale.
        for (int i = 1; i <= 12; ++i)
            body += QStringLiteral("202405-%1|2024/05/%2|%3|%4|%5|%6|%7;").arg(i, 4, 10, QLatin1Char('0')).arg(i, 2, 10, QLatin1Char('0'))
                        .arg(halls[i % 3]).arg(i % 4 ? QStringLiteral("王府喜宴") : QStringLiteral("林陳聯姻暨親友聯誼餐會（含舞台佈置）"))
                        .arg(10 + i).arg(QStringLiteral("%L1").arg(120000 + i * 5000)).arg(i % 2 ? QStringLiteral("保留") : QStringLiteral("已確認"));
        doc->addTable(QStringLiteral("<1800|^1300|<2200|<4200|>900|>1500|<1400;"), QString(), body);
        doc->endDoc();
        // Whole-page mode is set before show, so the first paint already shows the entire page.
        preview.setZoomMode(PagePreview::ZoomWholePage);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        // Pending layout and paint events are handled before grab, so the image is not taken from
        // an unpainted widget.
        QApplication::processEvents();
        const QImage shot = preview.grab().toImage();
        const QString path = QDir(testdb::TempDir()).filePath(QStringLiteral("preview.png"));
        QVERIFY(shot.save(path));
        // A second copy goes to the folder named by the environment variable only when that
        // variable is set.
        if (!qEnvironmentVariableIsEmpty("QMP_SHOT_DIR")) shot.save(QDir(qEnvironmentVariable("QMP_SHOT_DIR")).filePath(QStringLiteral("preview.png")));

        // Not blank: white paper, the yellow header row and dark text and lines are all there.
        int white = 0, yellow = 0, dark = 0;
        // Each pixel counts in at most one class: exact white for paper, near-yellow for the
        // header fill, and grey below 90 for text and lines.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c == Qt::white) ++white;
                else if (c.red() > 240 && c.green() > 240 && c.blue() < 30) ++yellow;
                else if (qGray(c.rgb()) < 90) ++dark;
            }
        // White must cover more than a quarter of the image, yellow more than 500 pixels and dark
        // more than 1000.
        QVERIFY2(white > shot.width() * shot.height() / 4, qPrintable(QString::number(white)));
        QVERIFY2(yellow > 500, qPrintable(QString::number(yellow)));
        QVERIFY2(dark > 1000, qPrintable(QString::number(dark)));
    }
};

QTEST_MAIN(tst_PageDocument)
#include "tst_PageDocument.moc"
