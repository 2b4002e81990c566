/*
 * Draws the schedule's page furniture on the print preview while the document is built. The
 * constructor ties the page document's new-page signal to pageStarted, which repeats the
 * day-number row. It ties the end-of-document signal to drawFrame, which overlays the frame on
 * every page once the page count is known. Pages started while fvHeadLine is empty get no repeated
 * row.
 */
#include "ui/queries/fmPrintSchedule.h"
#include "core/base/Globals.h"
#include "ui/widgets/PageDocument.h"
#include <QDateTime>

fmPrintSchedule::fmPrintSchedule(QWidget *parent) : frmPrint(Kind::Blank, parent)
{
    setObjectName(QStringLiteral("fmPrintSchedule"));
    connect(vsp(), &PageDocument::newPageStarted, this, &fmPrintSchedule::pageStarted);
    connect(vsp(), &PageDocument::documentEnding, this, &fmPrintSchedule::drawFrame);
}

void fmPrintSchedule::ResetSchedulePage()
{
    ResetPage();
    PageDocument *doc = vsp();
    doc->setOrientation(PageDocument::Landscape);
    doc->setTableSep(QStringLiteral("|;"));
    doc->setFontName(QStringLiteral("標楷體"));
    // 1500 + 31 x 450 twips of columns fit across the landscape page between these margins.
    doc->setMarginLeft(600);
    doc->setMarginRight(600);
    doc->setMarginTop(1200);
    doc->setMarginBottom(1000);
}

void fmPrintSchedule::pageStarted(int page)
{
    // Page 1 is skipped, and so is any page started while no heading line is set.
    if (page < 2 || fvHeadLine.isEmpty())
        return;
    PageDocument *doc = vsp();
    const double size = doc->fontSize();
    // The row is written at 8 points, and the caller's font size is put back afterwards.
    doc->setFontSize(8);
    doc->addTableCells(fvHeadFmt, {}, {fvHeadLine.split(doc->colSep())}, PageDocument::NoColor, 0x00FFFF);
    doc->setFontSize(size);
}

void fmPrintSchedule::drawFrame()
{
    PageDocument *doc = vsp();
    const int n = doc->pageCount();
    // One print time is taken for all pages.
    const QString printed = QStringLiteral("列印時間: ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    const QString font = doc->fontName();
    const double size = doc->fontSize();
    const bool bold = doc->fontBold();
    // The overlays are drawn after the body, so each page can show its number against the total.
    // The font settings are saved before the loop and restored after it.
    for (int p = 1; p <= n; ++p) {
        doc->beginOverlay(p);
        if (!imgLogo().isNull())
            doc->drawPicture(imgLogo(), 800, 500);
        doc->setFontName(QStringLiteral("標楷體"));
        doc->setFontSize(12);
        doc->setFontBold(false);
        doc->textAt(doc->pageWidth() / 2, 400, gvCustName, PageDocument::AlignCenter);
        doc->setFontSize(15);
        doc->setFontBold(true);
        doc->textAt(doc->marginLeft(), 700, fvHeader);
        doc->setFontSize(8);
        doc->setFontBold(false);
        doc->textAt(doc->pageWidth() - doc->marginRight(), doc->marginTop() - 300, printed, PageDocument::AlignRight);
        doc->setFontBold(true);
        const int y = doc->pageHeight() - doc->marginBottom() + 150;
        doc->textAt(doc->marginLeft(), y, QStringLiteral("程式編號:") + fvProgID);
        doc->textAt(doc->pageWidth() / 2, y, gvCustName, PageDocument::AlignCenter);
        doc->textAt(doc->pageWidth() - doc->marginRight(), y, QStringLiteral("頁次:%1/%2").arg(p).arg(n), PageDocument::AlignRight);
        doc->endOverlay();
    }
    doc->setFontName(font);
    doc->setFontSize(size);
    doc->setFontBold(bold);
}
