// qmpbench report --rows N [--out FILE.pdf]
// Lays out an N-row table report the way the booking list is printed (title, header
// row shaded yellow, one table row per booking, totals line, page frame with the
// page numbers drawn when the document ends) and writes it as PDF.
#include "CommandRegistry.h"
#include "ui/widgets/PageDocument.h"
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

// --rows defaults to 2000. Text that is not a number, or a negative value, is refused with exit
// code 64; 0 gives a report with only the header and the totals line.
static int runReport(const QStringList &args)
{
    bool ok = false;
    const int rows = qmp::OptionValue(args, QStringLiteral("--rows"), QStringLiteral("2000")).toInt(&ok);
    if (!ok || rows < 0) {
        std::fprintf(stderr, "qmpbench report: --rows takes a number\n");
        return 64;
    }
    // Without --out, the PDF goes to the system temporary directory.
    const QString out = qmp::OptionValue(args, QStringLiteral("--out"), QDir::temp().filePath(QStringLiteral("qmpbench_report.pdf")));

    // Sample values are picked by row index modulo the array size, so they repeat every 6, 6 and 4
    // rows.
    static const char *const halls[] = {"牡丹廳", "玫瑰廳", "蘭花廳", "國際宴會廳", "貴賓室A", "貴賓室B"};
    static const char *const titles[] = {"王府喜宴", "林陳聯姻", "公司尾牙", "謝師宴", "壽宴", "春酒聯歡"};
    static const char *const status[] = {"已確認", "保留", "確認", "候補"};

    QElapsedTimer total;
    total.start();
    PageDocument doc;
    doc.setOrientation(PageDocument::Landscape);
    doc.setMargins(1000, 1200, 1000, 1000);
    doc.setFontName(QStringLiteral("標楷體"));
    const QString printTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    // Runs when the document ends, when pageCount is final, so each page can carry "page p/n". It
    // overlays the hotel line, the report title, the print time and the page footer on every page.
    // The lambda captures doc and printTime by reference; both live until runReport returns, after
    // endDoc.
    QObject::connect(&doc, &PageDocument::documentEnding, [&doc, &printTime] {
        const int n = doc.pageCount();
        for (int p = 1; p <= n; ++p) {
            doc.beginOverlay(p);
            // The font is set again on each page, because the body may have left any font, weight
            // or size active.
            doc.setFontName(QStringLiteral("標楷體"));
            doc.setFontBold(false);
            doc.setFontSize(12);
            doc.textAt(doc.pageWidth() / 2, 400, QStringLiteral("示範大飯店"), PageDocument::AlignCenter);
            doc.setFontSize(15);
            doc.setFontBold(true);
            doc.textAt(doc.marginLeft(), 700, QStringLiteral("訂席明細表"));
            doc.setFontBold(false);
            doc.setFontSize(8);
            // The print time is right-aligned at the right margin, 300 units above the top margin;
            // the page footer sits 150 below the bottom margin.
            doc.textAt(doc.pageWidth() - doc.marginRight(), doc.marginTop() - 300, QStringLiteral("列印時間: ") + printTime, PageDocument::AlignRight);
            doc.textAt(doc.marginLeft(), doc.pageHeight() - doc.marginBottom() + 150,
                       QStringLiteral("頁次:%1/%2").arg(p).arg(n));
        }
        doc.endOverlay();
    });

    doc.startDoc();
    doc.setFontSize(14);
    doc.setFontBold(true);
    doc.paragraph(QStringLiteral("查詢報表 訂席登錄作業"));
    doc.setFontSize(10);
    doc.setFontBold(false);
    doc.setTableSep(QStringLiteral("|;"));
    // The format, the header and each data line all have eleven cells, separated by "|" and ended
    // by ";" as setTableSep declares.
    const QString fmt = QStringLiteral("<1400|^1200|^700|^700|<1800|<3200|>800|>800|>1500|<1200|<2000;");
    const QString head = QStringLiteral("訂席編號|訂席日期|時間起|時間迄|廳別|宴會名稱|保證|預估|總金額|狀態|客戶名稱;");
    // The header table is drawn once with the shaded background. Each data row below passes the
    // header text and the same colour again.
    doc.addTable(fmt, QString(), head, PageDocument::NoColor, 0x00FFFF);
    qint64 sum = 0;
    for (int i = 0; i < rows; ++i) {
        // Tables range from 10 to 49 and the price per table from 12000 to 18000. For example, i =
        // 8 gives 18 tables and an amount of 18 * 13000 = 234000.
        const int tables = 10 + i % 40;
        const qint64 amount = qint64(tables) * (12000 + (i % 7) * 1000);
        sum += amount;
        // The booking code is 202400 + (i/300)%12 + 1, a dash, and i%10000 zero-padded to four
        // digits; for example, i = 8 gives "202401-0008". Every eleventh row gets a much longer
        // banquet title.
        const QString line = QStringLiteral("%1-%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12;")
            .arg(202400 + (i / 300) % 12 + 1).arg(i % 10000, 4, 10, QLatin1Char('0'))
            .arg(QDate(2024, 1, 1).addDays(i % 366).toString(QStringLiteral("yyyy/MM/dd")))
            .arg(i % 2 ? QStringLiteral("18:00") : QStringLiteral("11:30"))
            .arg(i % 2 ? QStringLiteral("21:30") : QStringLiteral("14:00"))
            .arg(QString::fromUtf8(halls[i % 6]))
            .arg(QString::fromUtf8(titles[i % 6]) + (i % 11 == 0 ? QStringLiteral("暨親友聯誼餐會（含舞台佈置與攝影）") : QString()))
            .arg(tables).arg(tables + 2)
            .arg(QLocale(QLocale::English).toString(amount))
            .arg(QString::fromUtf8(status[i % 4]))
            .arg(QStringLiteral("客戶%1").arg(i % 500));
        doc.addTable(fmt, head, line, 0x00FFFF, PageDocument::NoColor, true);
    }
    // In the totals line the first cell is empty. The amount sum is printed with English thousands
    // separators, for example 234000 as "234,000".
    doc.addTable(QStringLiteral("1000|2500|3200|3000;"), QString(),
                 QStringLiteral("|總桌數: %1|   預估總桌數: %2|   總金額 : %3;").arg(rows * 30).arg(rows * 32)
                     .arg(QLocale(QLocale::English).toString(sum)));
    doc.endDoc();
    // Layout time includes endDoc, and with it the page overlay drawn by the documentEnding
    // handler.
    const qint64 layoutMs = total.elapsed();

    QElapsedTimer pdfTimer;
    pdfTimer.start();
    // PDF export is timed on its own, while the total timer keeps running over both layout and
    // export.
    if (!doc.exportPdf(out)) {
        std::fprintf(stderr, "qmpbench report: %s\n", qUtf8Printable(doc.lastError()));
        return 1;
    }
    const qint64 pdfMs = pdfTimer.elapsed();
    std::printf("report rows=%d pages=%d layout=%lld ms pdf=%lld ms total=%lld ms size=%lld bytes file=%s\n",
                rows, doc.pageCount(), layoutMs, pdfMs, total.elapsed(), QFileInfo(out).size(), qUtf8Printable(out));
    return 0;
}

static const qmp::RegisterCommand reg("report", "--rows N [--out FILE.pdf]", runReport);
