/*
 * Builds the report preview window: a button bar above a page preview whose document the report
 * code fills, plus a hidden grid that collects the same table rows for CSV export. ResetPage
 * readies the document and the grid for a new report, AddFGLine and AddFGCells add the CSV rows,
 * and ShowModal shows the finished document. In the framed kind, the document's ending signal runs
 * drawPageFrame, which overlays the logo, header, title, print time and page numbers on every
 * page. instance and blankInstance each keep one window for the program's life, so fvHeader and
 * the logo carry over from one report to the next.
 */
#include "ui/dialogs/frmPrint.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Logs.h"
#include "ui/widgets/PageDocument.h"
#include "ui/widgets/PagePreview.h"
#include "core/app/Startup.h"
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

frmPrint::frmPrint(Kind kind, QWidget *parent) : QDialog(parent), m_kind(kind)
{
    // The object name tells the two kinds apart.
    setObjectName(kind == Kind::Framed ? QStringLiteral("frmPrint") : QStringLiteral("frmVSPBlank"));
    setWindowTitle(QStringLiteral("報表預覽畫面"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    auto *v = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // autoDefault is off, so no bar button becomes the dialog's default button when it takes
    // focus.
    auto add = [&](const char *name, const QString &caption, const QString &tip, void (frmPrint::*slot)()) {
        auto *b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    add("cmdSetupPrinter", QStringLiteral("指定印表機"), QString(), &frmPrint::cmdSetupPrinter_Click);
    // The page arrows are narrow, so that the whole bar fits an 800-pixel screen.
    for (QPushButton *arrow : {add("cmdFirst", QStringLiteral("|◀"), QStringLiteral("第一頁"), &frmPrint::cmdFirst_Click),
                               add("cmdPrevious", QStringLiteral("◀"), QStringLiteral("上一頁"), &frmPrint::cmdPrevious_Click),
                               add("cmdNext", QStringLiteral("▶"), QStringLiteral("下一頁"), &frmPrint::cmdNext_Click),
                               add("cmdLast", QStringLiteral("▶|"), QStringLiteral("最後一頁"), &frmPrint::cmdLast_Click)})
        arrow->setMaximumWidth(arrow->fontMetrics().horizontalAdvance(QStringLiteral("▶|")) + 24);
    m_pageLabel = new QLabel;
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setToolTip(QStringLiteral("按一下切換整頁/80%"));
    m_pageLabel->setMinimumWidth(80);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_pageLabel);
    m_cmdSaveDoc = add("cmdSaveDoc", QStringLiteral("存檔"), QString(), &frmPrint::cmdSaveDoc_Click);
    add("cmdPdf", QStringLiteral("PDF"), QStringLiteral("存成 PDF 檔"), &frmPrint::cmdPdf_Click);
    add("cmdPrintPage", QStringLiteral("列印本頁"), QString(), &frmPrint::cmdPrintPage_Click);
    m_cmdPrint = add("cmdPrint", QStringLiteral("&P 列印"), QString(), &frmPrint::cmdPrint_Click);
    bar->addStretch();
    auto *exit = new QPushButton(QStringLiteral("離開"));
    exit->setObjectName(QStringLiteral("cmdExit"));
    exit->setAutoDefault(false);
    // 離開 only hides the window; hiding a dialog also ends the exec() that ShowModal is waiting in.
    connect(exit, &QPushButton::clicked, this, &QDialog::hide);
    bar->addWidget(exit);
    v->addLayout(bar);

    m_preview = new PagePreview;
    m_preview->setObjectName(QStringLiteral("vsp"));
    // The document belongs to the preview; m_doc only points at it.
    m_doc = m_preview->document();
    v->addWidget(m_preview, 1);
    connect(m_preview, &PagePreview::pageChanged, this, [this](int p) {
        m_pageLabel->setText(QStringLiteral("%1 / %2").arg(p).arg(m_doc->pageCount()));
    });
    // A click on the page number toggles whole page and 80 %.
    m_pageLabel->installEventFilter(this);
    // A child that is never shown; it only holds the rows that SaveCsv writes.
    m_fgList = new FlexGrid(this);
    m_fgList->setObjectName(QStringLiteral("fgList"));
    m_fgList->hide();
    // Only the framed kind draws the page frame when a document ends.
    if (m_kind == Kind::Framed)
        connect(m_doc, &PageDocument::documentEnding, this, &frmPrint::drawPageFrame);
    // ResetPage runs last because it uses m_cmdSaveDoc, m_preview and m_fgList, which must exist
    // first.
    ResetPage();
    resize(1000, 760);
}

frmPrint &frmPrint::instance()
{
    // Created with new on first call and never deleted, so the window and its document last until
    // the program ends.
    static frmPrint *w = new frmPrint(Kind::Framed);
    return *w;
}

frmPrint &frmPrint::blankInstance()
{
    // A separate window from instance(), so a blank report does not reset the framed one.
    static frmVSPBlank *w = new frmVSPBlank;
    return *w;
}

std::function<void(frmPrint &)> &frmPrint::showHook()
{
    // Empty by default; ShowModal shows the window itself unless something is assigned here.
    static std::function<void(frmPrint &)> hook;
    return hook;
}

void frmPrint::loadLogo()
{
    // Read at start; read again when the site's setting names another file.
    if (!m_imgLogo.isNull() && m_logoFile == gvLogoFile)
        return;
    m_logoFile = gvLogoFile;
    m_imgLogo = !gvLogoFile.isEmpty() && QFileInfo::exists(gvLogoFile) ? QImage(gvLogoFile) : QImage();
}

void frmPrint::ResetPage(int csvColumns)
{
    const bool framed = m_kind == Kind::Framed;
    // While gvLogoFile names a file that cannot be read, m_imgLogo stays null and the read is
    // tried again on every ResetPage.
    loadLogo();
    m_doc->clear();
    // Orientation, margins, text columns, colours and borders of the last report go too.
    m_doc->resetSetup();
    // The two kinds use different table separators; AddFGLine later splits rows by the document's
    // rowSep and colSep.
    m_doc->setTableSep(framed ? QStringLiteral("#;") : QStringLiteral("|;"));
    // The framed top margin of 1200 twips leaves room for the frame: logo at 500, title at 700 and
    // print time at 1200 - 300 = 900.
    m_doc->setMarginTop(framed ? 1200 : 200);
    m_doc->setMarginBottom(1000);
    m_doc->setFontName(framed ? QStringLiteral("標楷體") : QStringLiteral("細明體"));
    m_doc->setFontSize(10);
    m_doc->setFontBold(false);
    m_preview->setZoom(80);
    m_preview->setZoomMode(PagePreview::ZoomWholePage);
    m_fgList->setRows(0);
    m_fgList->setFixedRows(0);
    // Without a CSV column count, the grid starts with 100 columns; AddFGLine and AddFGCells widen
    // it when a row has more cells.
    m_fgList->setCols(csvColumns >= 0 ? csvColumns : 100);
    // 存檔 shows only when the report asked for CSV rows.
    m_cmdSaveDoc->setVisible(csvColumns >= 0);
}

void frmPrint::AddFGLine(const QString &line)
{
    QString text = line;
    // A trailing row separator is removed before splitting, so the last cell does not carry it.
    if (text.endsWith(m_doc->rowSep()))
        text.chop(1);
    const QStringList cells = text.split(m_doc->colSep());
    // Columns only grow, for example from 100 to 120 for a 120-cell row; they never shrink within
    // one report.
    if (cells.size() > m_fgList->cols())
        m_fgList->setCols(int(cells.size()));
    m_fgList->appendRows({cells});
}

void frmPrint::AddFGCells(const QStringList &cells)
{
    // The cells are not split, so they may contain the document's separators.
    if (cells.size() > m_fgList->cols())
        m_fgList->setCols(int(cells.size()));
    m_fgList->appendRows({cells});
}

void frmPrint::drawPageFrame()
{
    QString header;
    QString custApp;
    getParamValue(QStringLiteral("CUSTAPP"), custApp);
    // The ReportHeader parameter wins over gvCustName; the result is upper-cased, and one
    // particular CUSTAPP setting blanks it.
    if (!getParamValue(QStringLiteral("ReportHeader"), header))
        header = gvCustName;
    header = header.toUpper();
    if (custApp.toUpper() == u"HOLMWAY1")
        header.clear();
    const QString printed = QStringLiteral("列印時間: ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    // n is read once and gives the total in every page's footer.
    const int n = m_doc->pageCount();
    // The report's font is saved here and restored after the loop, so the frame's fonts do not
    // leak into the report.
    const QString font = m_doc->fontName();
    const double size = m_doc->fontSize();
    const bool bold = m_doc->fontBold();
    // The logo at (800, 500) twips in its own size, made smaller where it would reach the
    // title at the left margin or the top margin.
    QSizeF logo;
    if (!m_imgLogo.isNull()) {
        // A missing resolution falls back to 96 dpi (about 3780 dots per metre); at 96 dpi a
        // 300-pixel-wide logo is 300 × 1440 / 96 = 4500 twips.
        const double dpmX = m_imgLogo.dotsPerMeterX() > 0 ? m_imgLogo.dotsPerMeterX() : 96 / 0.0254;
        const double dpmY = m_imgLogo.dotsPerMeterY() > 0 ? m_imgLogo.dotsPerMeterY() : 96 / 0.0254;
        logo = QSizeF(m_imgLogo.width() * 1440 / (dpmX * 0.0254), m_imgLogo.height() * 1440 / (dpmY * 0.0254));
        // The room is the margin past the logo's corner minus a 60-twip gap; for example, a 1200
        // top margin leaves 1200 - 500 - 60 = 640. It is clamped at 0, which scales the logo to
        // nothing, and the check below then skips it.
        const QSizeF room(std::max(0, m_doc->marginLeft() - 800 - 60), std::max(0, m_doc->marginTop() - 500 - 60));
        if (logo.width() > room.width() || logo.height() > room.height())
            logo = logo.scaled(room, Qt::KeepAspectRatio);
    }
    for (int p = 1; p <= n; ++p) {
        m_doc->beginOverlay(p);
        if (logo.width() >= 1 && logo.height() >= 1)
            m_doc->drawPicture(m_imgLogo, 800, 500, qRound(logo.width()), qRound(logo.height()));
        m_doc->setFontName(QStringLiteral("標楷體"));
        m_doc->setFontSize(12);
        m_doc->setFontBold(false);
        // The header is centred at y 400, the title fvHeader sits at the left margin at y 700, and
        // the footer is 150 twips below the bottom margin line.
        m_doc->textAt(m_doc->pageWidth() / 2, 400, header, PageDocument::AlignCenter);
        m_doc->setFontSize(15);
        m_doc->setFontBold(true);
        m_doc->textAt(m_doc->marginLeft(), 700, fvHeader);
        m_doc->setFontSize(8);
        m_doc->setFontBold(false);
        m_doc->textAt(m_doc->pageWidth() - m_doc->marginRight(), m_doc->marginTop() - 300, printed, PageDocument::AlignRight);
        m_doc->textAt(m_doc->marginLeft(), m_doc->pageHeight() - m_doc->marginBottom() + 150,
                      QStringLiteral("頁次:%1/%2").arg(p).arg(n));
        m_doc->endOverlay();
    }
    m_doc->setFontName(font);
    m_doc->setFontSize(size);
    m_doc->setFontBold(bold);
}

void frmPrint::ShowModal()
{
    // Page 1 and its label are set before the hook, so a replaced show sees the same state.
    m_preview->setPreviewPage(1);
    m_pageLabel->setText(QStringLiteral("%1 / %2").arg(1).arg(m_doc->pageCount()));
    if (showHook()) {
        showHook()(*this);
        return;
    }
    // The preview is made modal before it is shown, over the window that opened it. A window
    // that is already visible when exec() runs never becomes the top modal window, so an
    // opener that is itself modal (the status grids) would go on blocking every button of it.
    QWidget *opener = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    if (isVisible())
        hide();   // left open beside the desk by a cost sheet or a menu print
    setWindowModality(Qt::ApplicationModal);
    if (opener && opener != this) {
        // winId() creates the native window, so windowHandle() is not null for setTransientParent.
        winId();
        if (QWindow *top = opener->window()->windowHandle())
            windowHandle()->setTransientParent(top);
    }
    // Never larger than the screen, also where the window cannot be maximised.
    if (const QScreen *sc = (opener ? opener->screen() : screen()))
        resize(size().boundedTo(sc->availableGeometry().size() - (frameGeometry().size() - size())));
    showMaximized();
    exec();
    setWindowModality(Qt::NonModal);   // the same window also opens beside the desk
}

QString frmPrint::DefaultCsvName() const
{
    // Without a report title, the name is the program name followed by 報表輸出.
    return fvHeader.isEmpty() ? gvExeName + QStringLiteral("報表輸出") : fvHeader;
}

bool frmPrint::SaveCsv(const QString &path) const
{
    return qmp::Guard(QStringLiteral("frmPrint_SaveCsv"), Reporter::MsgBox, [&] {
        // A failed open throws with the path appended, for Guard to report in a message box.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw QmpError(75, f.errorString() + QStringLiteral(": ") + path);
        // Spreadsheet programs recognise UTF-8 by its byte-order mark.
        QByteArray out("\xEF\xBB\xBF");
        for (int r = 0; r < m_fgList->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < m_fgList->cols(); ++c) {
                QString t = m_fgList->textMatrix(r, c);
                // A cell with a comma, quote or line break is quoted, so it stays one cell.
                if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r')))
                    t = QLatin1Char('"') + t.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
                // For example, the cell a"b,c is written as "a""b,c".
                cells << t;
            }
            // Trailing empty cells are dropped, so a row A,B in the 100-column grid is written as
            // A,B and not followed by 98 commas.
            while (!cells.isEmpty() && cells.back().isEmpty())
                cells.removeLast();
            out += cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
        }
        // A short write counts as a failure and throws.
        if (f.write(out) != out.size())
            throw QmpError(61, f.errorString());
        return true;
    });
}

bool frmPrint::IsPrinterInstalled(const QString &name)
{
    return PageDocument::isPrinterInstalled(name);
}

bool frmPrint::eventFilter(QObject *watched, QEvent *event)
{
    // The press still goes on to QDialog::eventFilter; the filter only adds the toggle.
    if (watched == m_pageLabel && event->type() == QEvent::MouseButtonPress)
        m_preview->toggleWholePage();
    return QDialog::eventFilter(watched, event);
}

void frmPrint::cmdFirst_Click() { m_preview->firstPage(); }
void frmPrint::cmdPrevious_Click() { m_preview->previousPage(); }
void frmPrint::cmdNext_Click() { m_preview->nextPage(); }
void frmPrint::cmdLast_Click() { m_preview->lastPage(); }

void frmPrint::cmdPrint_Click()
{
    qmp::Guard(QStringLiteral("frmPrint_cmdPrint_Click"), Reporter::MsgBox, [&] {
        // The print button stays disabled while printing, so a second click cannot start another
        // print.
        m_cmdPrint->setEnabled(false);
        Dialogs().setBusy(true);
        const bool ok = m_preview->printAll();
        Dialogs().setBusy(false);
        m_cmdPrint->setEnabled(true);
        if (!ok)
            Dialogs().messageBox(DialogService::Icon::Warning, windowTitle(), QStringLiteral("列印失敗: ") + m_doc->lastError());
        return ok;
    });
}

void frmPrint::cmdPrintPage_Click()
{
    qmp::Guard(QStringLiteral("frmPrint_cmdPrintPage_Click"), Reporter::MsgBox, [&] {
        if (!m_preview->printCurrentPage())
            Dialogs().messageBox(DialogService::Icon::Warning, windowTitle(), QStringLiteral("列印失敗: ") + m_doc->lastError());
        return true;
    });
}

void frmPrint::cmdSetupPrinter_Click()
{
    // The printer-choice dialog opens only when the document has pages.
    if (m_doc->pageCount() > 0)
        m_preview->printWithDialog();
}

void frmPrint::cmdSaveDoc_Click()
{
    const QString file = Dialogs().saveFileName(QStringLiteral("存檔"), DefaultCsvName() + QStringLiteral(".csv"),
                                                QStringLiteral("csv檔案(*.csv);;所有檔案(*)"));
    // A returned name without '/' is ignored.
    if (!file.isEmpty() && file.contains(QLatin1Char('/')))
        SaveCsv(file);
}

void frmPrint::cmdPdf_Click()
{
    const QString file = Dialogs().saveFileName(QStringLiteral("存成 PDF"), DefaultCsvName() + QStringLiteral(".pdf"),
                                                QStringLiteral("PDF 檔案(*.pdf)"));
    // An empty name writes nothing; a failed export shows the document's last error.
    if (!file.isEmpty() && !m_doc->exportPdf(file))
        Dialogs().messageBox(DialogService::Icon::Warning, windowTitle(), QStringLiteral("無法寫入 PDF: ") + m_doc->lastError());
}
