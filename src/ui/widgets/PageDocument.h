#pragma once
// PageDocument: the page document of every printed report. A report starts a
// document, writes positioned text, paragraphs and tables built from format
// strings, and ends it; the document breaks pages (and text columns) itself,
// repeats a table's header row on every page the table continues on, and
// announces every new page and the end of the document so that reports can add
// their page headings and page frames. The same drawing code renders a page on
// the screen (PagePreview), into a PDF file and on a printer.
//
// Units: positions, sizes and margins are twips (1/1440 inch), font sizes points,
// colours 0xBBGGRR values.
//
// Names of the page component's properties and operations here:
//   StartDoc / EndDoc / NewPage / PageCount   startDoc(), endDoc(), newPage(), pageCount()
//   Orientation, margins, page size           setOrientation(), setMargins(), setMarginLeft() .., pageWidth(), pageHeight()
//   Columns, column break                     setColumns(), columnBreak(), setColumnSpacing()
//   Font name / size / bold, text colour      setFontName(), setFontSize(), setFontBold(), setTextColor()
//   CurrentX / CurrentY                       currentX(), setCurrentX(), currentY(), setCurrentY(), moveDown()
//   Paragraph, text at a position             paragraph(), textAt(), setTextAlign()
//   TableSep ("|;"), AddTable, TableBorder    setTableSep(), addTable(), setTableBorder()
//   Picture, lines, boxes                     drawPicture(), drawLine(), drawBox()
//   Drawing over a finished page              beginOverlay(), endOverlay()
//   Printer by name, printer dialog, print    setPrinterName(), installedPrinters(), printDoc(), printWithDialog(), print()
//   PDF file                                  exportPdf()
// Events: newPageStarted(page) after a page (the first one too) has started;
// documentEnding() inside endDoc(), when the page count is final.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPageSize>
#include <QRectF>
#include <QStringList>
#include <QVector>

class QPainter;
class QPrinter;
class QWidget;

class PageDocument : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 NoColor = 0xFFFFFFFFu;
    enum Orientation { Portrait, Landscape };
    enum Align { AlignLeft, AlignCenter, AlignRight };
    enum TableBorder { BorderNone, BorderAll, BorderRows };

    explicit PageDocument(QObject *parent = nullptr);
    ~PageDocument() override;

    // Page setup (applies to the whole document; set it before startDoc)
    Orientation orientation() const { return m_orientation; }
    void setOrientation(Orientation o) { m_orientation = o; }
    void setPaperSize(QPageSize::PageSizeId id) { m_paper = id; }
    QPageSize::PageSizeId paperSize() const { return m_paper; }
    int pageWidth() const;
    int pageHeight() const;
    void setMargins(int left, int top, int right, int bottom);
    int marginLeft() const { return m_marginLeft; }
    int marginTop() const { return m_marginTop; }
    int marginRight() const { return m_marginRight; }
    int marginBottom() const { return m_marginBottom; }
    void setMarginLeft(int t) { m_marginLeft = t; }
    void setMarginTop(int t) { m_marginTop = t; }
    void setMarginRight(int t) { m_marginRight = t; }
    void setMarginBottom(int t) { m_marginBottom = t; }

    // Text columns of the page. Changing the count starts a new band of columns
    // below everything written so far on the page.
    int columns() const { return m_columns; }
    void setColumns(int n);
    void setColumnSpacing(int twips) { m_columnSpacing = twips; }
    void columnBreak();          // the next column, or a new page after the last one
    int column() const { return m_column; }

    // Document
    void startDoc();
    void endDoc();
    void newPage();
    int pageCount() const { return int(m_pages.size()); }
    int currentPage() const { return m_page + 1; }
    bool isOpen() const { return m_open; }
    void clear();
    // Page setup back to that of a new document: portrait A4, margins of 1440 twips, one text
    // column, black left-aligned "細明體" 10 pt, table separators "|;", full table borders.
    // The chosen printer stays. A report that starts from here inherits nothing of the last one.
    void resetSetup();

    // Font and text
    QString fontName() const { return m_fontName; }
    void setFontName(const QString &name);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double pt);
    bool fontBold() const { return m_fontBold; }
    void setFontBold(bool on);
    quint32 textColor() const { return m_textColor; }
    void setTextColor(quint32 bgr) { m_textColor = bgr; }
    Align textAlign() const { return m_textAlign; }
    void setTextAlign(Align a) { m_textAlign = a; }
    // Height of one line of the current font (twips).
    int lineHeight() const;
    int textWidth(const QString &text) const;

    int currentX() const { return qRound(m_x); }
    void setCurrentX(int twips) { m_x = twips; }
    int currentY() const { return qRound(m_y); }
    void setCurrentY(int twips);
    void moveDown(int twips) { setCurrentY(qRound(m_y) + twips); }

    // A paragraph at the current position: wrapped to the column, continued on the
    // next column or page when it does not fit; afterwards the position is at the
    // start of the line below it. Line breaks ("\n", CR LF) start new lines.
    void paragraph(const QString &text);
    // One text at a position, outside the flow: align left = starts at x, centre =
    // centred on x, right = ends at x. y is the top of the text.
    void textAt(int x, int y, const QString &text, Align align = AlignLeft);
    void drawPicture(const QImage &image, int x, int y, int widthTwips = -1, int heightTwips = -1);
    void drawLine(int x1, int y1, int x2, int y2, int penTwips = 10, quint32 bgr = 0);
    void drawBox(int x, int y, int w, int h, quint32 fill = NoColor, int penTwips = 10, quint32 bgr = 0);

    // Tables. tableSep holds the column separator and the row separator ("|;").
    QString tableSep() const { return QString(m_colSep) + m_rowSep; }
    void setTableSep(const QString &seps);
    QChar colSep() const { return m_colSep; }
    QChar rowSep() const { return m_rowSep; }
    TableBorder tableBorder() const { return m_border; }
    void setTableBorder(TableBorder b) { m_border = b; }
    // Adds a table. format: per column an alignment mark "<", "^" or ">" and a width in
    // twips, columns separated by the column separator, ended by the row separator. header
    // and body: rows ended by the row separator, cells separated by the column separator;
    // a cell may hold line breaks. The header repeats wherever the table continues on a
    // new page or column. append: the body continues the previous table (its header is
    // not written again; a non-empty header here replaces the one that repeats).
    void addTable(const QString &format, const QString &header, const QString &body,
                  quint32 headerShade = NoColor, quint32 bodyShade = NoColor, bool append = false);
    // The same table with its header and body rows given as cells: a cell's text is printed as
    // it stands, separator characters ("|", ";") and all. Reports of user data use this one.
    void addTableCells(const QString &format, const QVector<QStringList> &header, const QVector<QStringList> &body,
                       quint32 headerShade = NoColor, quint32 bodyShade = NoColor, bool append = false);

    // Drawing on a page that already exists (the page frame after the document ends).
    void beginOverlay(int page);
    void endOverlay();

    // The texts of a page in the order they were written, with their boxes (twips).
    struct TextItem { QString text; QRectF rect; int flags = 0; };
    QVector<TextItem> textItems(int page) const;
    QStringList pageTexts(int page) const;
    // The boxes (twips) of the pictures drawn on a page, in drawing order.
    QVector<QRectF> pictureRects(int page) const;

    // Output
    void renderPage(QPainter &painter, int page) const;  // painter units: twips
    bool exportPdf(const QString &path);
    QString printerName() const { return m_printerName; }
    void setPrinterName(const QString &name) { m_printerName = name; }
    static QStringList installedPrinters();
    static bool isPrinterInstalled(const QString &name);
    // Prints pages from..to (1-based; to < 0: the last) on the named printer, or the default one.
    bool printDoc(int from = 1, int to = -1);
    // Printer dialog: prints the range chosen there (currentPage for "current page"); false when cancelled.
    bool printWithDialog(QWidget *parent, int currentPage = 1);
    // Prints pages from..to on a prepared printer (also a PDF printer).
    bool print(QPrinter &printer, int from = 1, int to = -1);
    QString lastError() const { return m_lastError; }

    // "標楷體" and "細明體" map to the installed Traditional Chinese fonts.
    static void installFontSubstitutions();
    static QFont pageFont(const QString &name, double pt, bool bold);

signals:
    void newPageStarted(int page);
    void documentEnding();
    void changed();

private:
    struct Item
    {
        enum Kind : quint8 { Text, Fill, Line, Frame, Image } kind = Text;
        QRectF rect;            // twips; a line runs from topLeft to bottomRight
        QString text;
        int font = -1;
        int flags = 0;
        quint32 color = 0;
        int image = -1;
        float pen = 0;
    };
    struct Page { QVector<Item> items; };
    struct Column { int width = 0; int align = 0; };
    struct Table
    {
        bool valid = false;
        QVector<Column> cols;
        QVector<QStringList> header;
        quint32 headerShade = NoColor;
        quint32 bodyShade = NoColor;
    };
    struct Flow
    {
        int page = -1;
        double x = 0, y = 0;
        int column = 0;
        double sectionTop = 0, sectionMaxY = 0;
    };

    void ensurePage();
    void startPage();
    void breakFlow();
    void advanceTo(double y);
    double colLeft(int column) const;
    double colWidth() const;
    double bottomLimit() const { return pageHeight() - m_marginBottom; }
    int fontIndex();
    const QFont &measureFont() const;
    void addItem(Item &&item);
    QVector<Column> parseFormat(const QString &format, double available) const;
    QVector<QStringList> splitRows(const QString &text) const;
    double rowHeight(const QVector<Column> &cols, const QStringList &cells) const;
    void drawRow(const QVector<Column> &cols, const QStringList &cells, double height, quint32 shade);
    void drawHeader(const Table &t);

    QVector<Page> m_pages;
    QVector<QFont> m_fonts;
    QHash<QString, int> m_fontKeys;
    QVector<QImage> m_images;
    Orientation m_orientation = Portrait;
    QPageSize::PageSizeId m_paper = QPageSize::A4;
    int m_marginLeft = 1440, m_marginTop = 1440, m_marginRight = 1440, m_marginBottom = 1440;
    int m_columns = 1;
    int m_columnSpacing = 360;
    int m_column = 0;
    int m_page = -1;
    double m_x = 0, m_y = 0;
    double m_sectionTop = 0, m_sectionMaxY = 0;
    bool m_open = false;
    int m_eventDepth = 0;
    bool m_overlay = false;
    Flow m_saved;
    QString m_fontName = QStringLiteral("細明體");
    double m_fontSize = 10;
    bool m_fontBold = false;
    quint32 m_textColor = 0;
    Align m_textAlign = AlignLeft;
    mutable QFont m_measure;
    mutable bool m_measureValid = false;
    QChar m_colSep = u'|';
    QChar m_rowSep = u';';
    TableBorder m_border = BorderAll;
    Table m_table;
    QString m_printerName;
    QString m_lastError;
};
