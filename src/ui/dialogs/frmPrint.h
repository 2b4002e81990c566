#pragma once
// The report preview window: a page document in a preview with page
// navigation, printing (all, this page, a printer and range of the user's
// choice), PDF and CSV export of the report's table rows. frmPrint draws the
// page frame (company, title, print time, page numbers); frmVSPBlank is the
// plain variant without it.
#include <QDialog>
#include <QImage>
#include <functional>

class FlexGrid;
class PageDocument;
class PagePreview;
class QPushButton;
class QLabel;

class frmPrint : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { Framed, Blank };
    explicit frmPrint(Kind kind = Kind::Framed, QWidget *parent = nullptr);

    // The shared windows, created on first use and kept.
    static frmPrint &instance();
    static frmPrint &blankInstance();

    // Page setup of the kind; with csvColumns >= 0 the CSV rows get that many columns and "存檔" shows.
    void ResetPage(int csvColumns = -1);
    // One table row also kept for the CSV export (cells split at the document's column separator).
    void AddFGLine(const QString &line);
    // One table row of the CSV export given as its cells, which may hold any character.
    void AddFGCells(const QStringList &cells);
    // Shows the preview modally (tests replace the way it is shown).
    void ShowModal();
    static std::function<void(frmPrint &)> &showHook();

    // Writes the collected rows as comma-separated text (UTF-8 with BOM, CR LF).
    bool SaveCsv(const QString &path) const;
    QString DefaultCsvName() const;
    // True when the name is one of the installed printers.
    static bool IsPrinterInstalled(const QString &name);

    QString fvHeader;
    PageDocument *vsp() const { return m_doc; }
    PagePreview *preview() const { return m_preview; }
    FlexGrid *fgList() const { return m_fgList; }
    // imgLogo: the site's logo file (gvLogoFile), drawn on every page of the framed window;
    // null when the setting is empty or the file cannot be read.
    const QImage &imgLogo() const { return m_imgLogo; }

    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void cmdPrint_Click();
    void cmdPrintPage_Click();
    void cmdSetupPrinter_Click();
    void cmdSaveDoc_Click();
    void cmdPdf_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void drawPageFrame();
    void loadLogo();
    Kind m_kind;
    PageDocument *m_doc = nullptr;
    PagePreview *m_preview = nullptr;
    FlexGrid *m_fgList = nullptr;
    QPushButton *m_cmdSaveDoc = nullptr;
    QPushButton *m_cmdPrint = nullptr;
    QLabel *m_pageLabel = nullptr;
    QImage m_imgLogo;
    QString m_logoFile;   // the file m_imgLogo was read from
};

class frmVSPBlank : public frmPrint
{
public:
    explicit frmVSPBlank(QWidget *parent = nullptr) : frmPrint(Kind::Blank, parent) {}
};
