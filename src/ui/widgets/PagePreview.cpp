/*
 * Shows one page of a PageDocument inside a scroll area. A canvas widget is resized by relayout()
 * to the page at the shown zoom plus a grey margin and a shadow. Its paintEvent scales the painter
 * from twips to pixels and calls the document's renderPage. The document's changed signal drives
 * refresh(), which keeps the shown page in range and lays the canvas out again. Page navigation
 * goes through setPreviewPage(), and the print calls pass the shown page on to the document.
 */
#include "ui/widgets/PagePreview.h"
#include "ui/widgets/PageDocument.h"
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QtMath>
#include <algorithm>

namespace {
constexpr int kGap = 12;  // grey space around the page, pixels
}

// The page itself, drawn at the preview's zoom.
class PagePreviewCanvas : public QWidget
{
public:
    explicit PagePreviewCanvas(PagePreview *preview) : QWidget(preview), m_preview(preview)
    {
        // paintEvent fills the whole canvas itself, so Qt need not erase it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        const PageDocument *doc = m_preview->m_doc;
        // Pixels per twip at the shown zoom: at 100 % and 96 dpi this is 96/1440, so a page 11906
        // twips wide is about 794 pixels wide.
        const double scale = m_preview->shownZoom() / 100.0 * logicalDpiX() / 1440.0;
        const QRectF page(kGap, kGap, doc->pageWidth() * scale, doc->pageHeight() * scale);
        // The shadow is offset by 4 pixels, which is why relayout() and shownZoom() add 4 to the
        // size beyond the two gaps.
        p.fillRect(page.translated(4, 4), QColor(0x40, 0x40, 0x40));
        p.fillRect(page, Qt::white);
        // Outside the document's pages, for example when the document has no pages, only the blank
        // white sheet is drawn.
        if (m_preview->m_page >= 1 && m_preview->m_page <= doc->pageCount()) {
            p.setRenderHint(QPainter::TextAntialiasing, true);
            p.setClipRect(page);
            p.translate(page.topLeft());
            // After the translate and scale, renderPage draws in twips from the page's top-left
            // corner.
            p.scale(scale, scale);
            doc->renderPage(p, m_preview->m_page);
        }
    }

private:
    PagePreview *m_preview;
};

PagePreview::PagePreview(QWidget *parent) : QScrollArea(parent)
{
    m_ownDoc = new PageDocument(this);
    m_doc = m_ownDoc;
    m_canvas = new PagePreviewCanvas(this);
    setWidget(m_canvas);
    // The canvas keeps the size that relayout() gives it, and the scroll bars appear when it is
    // larger than the viewport.
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    connect(m_doc, &PageDocument::changed, this, &PagePreview::refresh);
    relayout();
}

PagePreview::~PagePreview() = default;

void PagePreview::setDocument(PageDocument *doc)
{
    // A null document falls back to the preview's own one. Setting the document already shown does
    // nothing, so the signal is never connected twice.
    if (!doc) doc = m_ownDoc;
    if (doc == m_doc) return;
    disconnect(m_doc, &PageDocument::changed, this, &PagePreview::refresh);
    m_doc = doc;
    connect(m_doc, &PageDocument::changed, this, &PagePreview::refresh);
    m_page = 1;
    refresh();
}

int PagePreview::pageCount() const { return m_doc->pageCount(); }

void PagePreview::setPreviewPage(int page)
{
    // The page is kept within 1 to the page count. With no pages, any request becomes page 1.
    page = std::clamp(page, 1, std::max(1, pageCount()));
    if (page == m_page) return;
    m_page = page;
    m_canvas->update();
    verticalScrollBar()->setValue(0);
    emit pageChanged(m_page);
}

void PagePreview::firstPage() { setPreviewPage(1); }
void PagePreview::previousPage() { setPreviewPage(m_page - 1); }
void PagePreview::nextPage() { setPreviewPage(m_page + 1); }
void PagePreview::lastPage() { setPreviewPage(pageCount()); }

void PagePreview::setZoom(int percent)
{
    // Setting a zoom also leaves the whole-page and page-width modes.
    m_zoom = std::clamp(percent, 10, 800);
    m_mode = ZoomPercent;
    relayout();
}

void PagePreview::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    relayout();
}

void PagePreview::toggleWholePage()
{
    setZoomMode(m_mode == ZoomWholePage ? ZoomPercent : ZoomWholePage);
}

double PagePreview::shownZoom() const
{
    if (m_mode == ZoomPercent) return m_zoom;
    const double pxPerTwip = logicalDpiX() / 1440.0;
    // This is the room left for the page once the gaps and the shadow are taken off.
    const QSize avail = viewport()->size() - QSize(2 * kGap + 4, 2 * kGap + 4);
    const double zw = avail.width() / (m_doc->pageWidth() * pxPerTwip);
    const double zh = avail.height() / (m_doc->pageHeight() * pxPerTwip);
    // For an 800×600 viewport at 96 dpi and an 11906×16838-twip page, zw ≈ 0.973 and zh ≈ 0.510.
    // Whole page gives about 51 %, and page width about 97 %.
    const double z = m_mode == ZoomWholePage ? std::min(zw, zh) : zw;
    // For a very small viewport the zoom would fall to zero or below, so it never goes under 5 %.
    return std::max(5.0, z * 100);
}

void PagePreview::relayout()
{
    const double scale = shownZoom() / 100.0 * logicalDpiX() / 1440.0;
    m_canvas->resize(qCeil(m_doc->pageWidth() * scale) + 2 * kGap + 4, qCeil(m_doc->pageHeight() * scale) + 2 * kGap + 4);
    m_canvas->update();
}

void PagePreview::refresh()
{
    const int n = pageCount();
    // While the document is still being written, every change brings the view back to page 1.
    if (m_doc->isOpen()) m_page = 1;  // a new document shows from its first page
    if (m_page > n) m_page = std::max(1, n);
    relayout();
    emit pageChanged(m_page);
}

void PagePreview::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // In per-cent mode the page size does not depend on the viewport, so only the fitted modes
    // need a new layout.
    if (m_mode != ZoomPercent) relayout();
}

bool PagePreview::printAll() { return m_doc->printDoc(1, -1); }
bool PagePreview::printCurrentPage() { return m_doc->printDoc(m_page, m_page); }
bool PagePreview::printRange(int from, int to) { return m_doc->printDoc(from, to); }
bool PagePreview::printWithDialog() { return m_doc->printWithDialog(this, m_page); }
