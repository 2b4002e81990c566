#pragma once
// PagePreview: shows one page of a PageDocument at a zoom, with page navigation,
// and prints or exports the document it shows. Every report window holds one;
// the preview owns its document unless another one is set.
//
//   the page shown (1-based)        previewPage(), setPreviewPage(), firstPage() .. lastPage()
//   zoom in per cent                zoom(), setZoom(); whole page: setZoomMode(ZoomWholePage)
//   printing                        printAll(), printCurrentPage(), printRange(), printWithDialog()
#include <QScrollArea>

class PageDocument;

class PagePreview : public QScrollArea
{
    Q_OBJECT
public:
    enum ZoomMode { ZoomPercent, ZoomWholePage, ZoomPageWidth };

    explicit PagePreview(QWidget *parent = nullptr);
    ~PagePreview() override;

    PageDocument *document() const { return m_doc; }
    void setDocument(PageDocument *doc);   // not owned; nullptr returns to the preview's own document

    int previewPage() const { return m_page; }
    void setPreviewPage(int page);
    int pageCount() const;

    int zoom() const { return m_zoom; }              // the zoom of ZoomPercent
    void setZoom(int percent);                       // also switches to ZoomPercent
    ZoomMode zoomMode() const { return m_mode; }
    void setZoomMode(ZoomMode mode);
    void toggleWholePage();                          // whole page <-> the per-cent zoom
    double shownZoom() const;                        // the zoom the page is drawn at, in per cent

    bool printAll();
    bool printCurrentPage();
    bool printRange(int from, int to);
    bool printWithDialog();

public slots:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void refresh();

signals:
    void pageChanged(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class PagePreviewCanvas;
    void relayout();

    PageDocument *m_ownDoc = nullptr;
    PageDocument *m_doc = nullptr;
    class PagePreviewCanvas *m_canvas = nullptr;
    int m_page = 1;
    int m_zoom = 100;
    ZoomMode m_mode = ZoomPercent;
};
