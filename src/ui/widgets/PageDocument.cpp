/*
 * Builds a paged document in twips, then paints it to a PDF file or a printer. Each drawing call
 * appends an Item (text, fill, line, frame or image) to the current page, with fonts and images
 * kept in shared lists and referred to by index. renderPage replays the items once its caller has
 * scaled the painter from twips to device units. Flowing text and tables move a cursor down the
 * current column, and breakFlow sends it to the next column of the band or to a new page. An
 * overlay saves that cursor and sends drawing to an existing page until endOverlay.
 */
#include "ui/widgets/PageDocument.h"
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>
#include <algorithm>

namespace {
constexpr double kPadX = 60;   // cell padding left and right (twips)
constexpr double kPadY = 30;   // cell padding top and bottom
constexpr float kLinePen = 10; // table lines: half a point

// Red sits in the low byte, green in the next, blue in the third; the top byte is ignored.
QColor toColor(quint32 bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

Qt::Alignment hAlign(int a)
{
    // Any value other than centre or right, unknown ones included, gives left alignment.
    return a == PageDocument::AlignCenter ? Qt::AlignHCenter : a == PageDocument::AlignRight ? Qt::AlignRight : Qt::AlignLeft;
}

// The paper size in twips from its defining size (A4 is 210 x 297 mm exactly).
QSizeF paperTwips(QPageSize::PageSizeId id)
{
    // The defining size times twips per unit: A4 in millimetres gives 210 * 1440 / 25.4 = 11905.5
    // by 297 * 1440 / 25.4 = 16837.8 twips. The default factor of 20 is twips per point.
    const QPageSize ps(id);
    const QSizeF d = ps.definitionSize();
    double f = 20;  // points
    switch (ps.definitionUnits()) {
    case QPageSize::Millimeter: f = 1440 / 25.4; break;
    case QPageSize::Inch: f = 1440; break;
    case QPageSize::Pica: f = 240; break;
    case QPageSize::Didot: f = 20 * 1.07; break;
    case QPageSize::Cicero: f = 20 * 12.84; break;
    default: break;
    }
    return d * f;
}

QString normaliseBreaks(QString s)
{
    // The pair is replaced first so that "a\r\nb" becomes "a\nb"; replacing the lone \r first
    // would give an extra empty line.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}
}

PageDocument::PageDocument(QObject *parent) : QObject(parent) { installFontSubstitutions(); }
PageDocument::~PageDocument() = default;

void PageDocument::installFontSubstitutions()
{
    // The flag is static, so the substitutions are installed once for the process, however many
    // documents are made.
    static bool done = false;
    if (done) return;
    done = true;
    // Each family gets its own list of substitutes, tried in order by pageFont.
    const QStringList kai{QStringLiteral("AR PL UKai TW"), QStringLiteral("AR PL UKai TW MBE"), QStringLiteral("Noto Serif CJK TC")};
    const QStringList ming{QStringLiteral("AR PL UMing TW"), QStringLiteral("AR PL UMing TW MBE"), QStringLiteral("Noto Serif CJK TC")};
    QFont::insertSubstitutions(QStringLiteral("標楷體"), kai);
    QFont::insertSubstitutions(QStringLiteral("細明體"), ming);
    QFont::insertSubstitutions(QStringLiteral("新細明體"), ming);
}

QFont PageDocument::pageFont(const QString &name, double pt, bool bold)
{
    installFontSubstitutions();
    // A family that is not installed ("標楷體" on Linux) is replaced by its first installed substitute.
    static QHash<QString, QString> resolved;
    // An empty name falls back to the same default family that resetSetup sets.
    const QString wanted = name.isEmpty() ? QStringLiteral("細明體") : name;
    auto it = resolved.constFind(wanted);
    if (it == resolved.constEnd()) {
        QString family = wanted;
        // When neither the family nor any substitute is installed, the wanted name is kept as it
        // is.
        if (!QFontDatabase::hasFamily(wanted)) {
            for (const QString &sub : QFont::substitutes(wanted))
                if (QFontDatabase::hasFamily(sub)) {
                    family = sub;
                    break;
                }
        }
        it = resolved.insert(wanted, family);
    }
    QFont f;
    // Traditional Chinese fonts after the named one, so that no glyph falls to a Japanese form.
    f.setFamilies({*it, QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Sans CJK TC")});
    // One pixel of this font is one twip: layout and drawing work in twips on every device.
    f.setPixelSize(std::max(1, qRound(pt * 20)));
    f.setBold(bold);
    f.setKerning(false);
    return f;
}

// ---- page setup ------------------------------------------------------------------

int PageDocument::pageWidth() const
{
    const QSizeF s = paperTwips(m_paper);
    const int w = qRound(s.width()), h = qRound(s.height());
    // The orientation decides which side is the width, whatever the paper's defining orientation:
    // A4 landscape is 16838 twips wide.
    return m_orientation == Landscape ? std::max(w, h) : std::min(w, h);
}

int PageDocument::pageHeight() const
{
    const QSizeF s = paperTwips(m_paper);
    const int w = qRound(s.width()), h = qRound(s.height());
    return m_orientation == Landscape ? std::min(w, h) : std::max(w, h);
}

void PageDocument::setMargins(int left, int top, int right, int bottom)
{
    m_marginLeft = left;
    m_marginTop = top;
    m_marginRight = right;
    m_marginBottom = bottom;
}

double PageDocument::colWidth() const
{
    const double area = pageWidth() - m_marginLeft - m_marginRight;
    // The area between the margins, less the gaps, shared by the columns. For A4 portrait with
    // 1440 margins and two columns 360 apart: (11906 - 2880 - 360) / 2 = 4333. The floor of 1
    // keeps widths positive when the margins leave no room.
    return std::max(1.0, (area - (m_columns - 1) * double(m_columnSpacing)) / m_columns);
}

double PageDocument::colLeft(int column) const
{
    return m_marginLeft + column * (colWidth() + m_columnSpacing);
}

void PageDocument::setColumns(int n)
{
    n = std::max(1, n);
    // The same count returns at once, so the flow position is not moved.
    if (n == m_columns) return;
    // With a page open, the new band starts below everything written so far. Before the first
    // page, startPage sets the position later anyway.
    if (m_page >= 0) {
        // The new band starts below the lowest point of the columns written so far.
        const double top = std::max(m_y, m_sectionMaxY);
        m_sectionTop = m_sectionMaxY = top;
        m_y = top;
    }
    m_columns = n;
    // The new layout always starts in its first column.
    m_column = 0;
    m_x = colLeft(0);
}

void PageDocument::columnBreak()
{
    ensurePage();
    // Goes to the top of the band's next column, or to a new page after the last column.
    breakFlow();
}

// ---- document and flow -------------------------------------------------------------

void PageDocument::resetSetup()
{
    // Only the setup and font and table settings are reset; pages and the flow position stay as
    // they are.
    m_orientation = Portrait;
    m_paper = QPageSize::A4;
    m_marginLeft = m_marginTop = m_marginRight = m_marginBottom = 1440;
    m_columns = 1;
    m_columnSpacing = 360;
    m_column = 0;
    m_fontName = QStringLiteral("細明體");
    m_fontSize = 10;
    m_fontBold = false;
    m_measureValid = false;
    m_textColor = 0;
    m_textAlign = AlignLeft;
    m_colSep = u'|';
    m_rowSep = u';';
    m_border = BorderAll;
}

void PageDocument::clear()
{
    // m_page of -1 means no page. The next drawing call opens one through ensurePage. The running
    // table is dropped so that a later append starts a new one.
    m_pages.clear();
    m_fonts.clear();
    m_fontKeys.clear();
    m_images.clear();
    m_page = -1;
    m_open = false;
    m_overlay = false;
    m_table = Table();
    m_column = 0;
}

void PageDocument::startDoc()
{
    clear();
    m_open = true;
    startPage();
    emit changed();
}

void PageDocument::endDoc()
{
    // With no page there is nothing to end, and no signal is sent.
    if (m_page < 0) return;
    // An open overlay is closed first, so the documentEnding handler writes in the normal flow.
    if (m_overlay) endOverlay();
    m_open = false;
    // The depth counter also limits newPageStarted, which startPage sends only below depth 4.
    ++m_eventDepth;
    emit documentEnding();
    --m_eventDepth;
    // An overlay opened by the handler is closed again, so the flow is back where it was when the
    // document ended.
    if (m_overlay) endOverlay();
    emit changed();
}

void PageDocument::newPage()
{
    // New pages are not made while drawing on an overlay page.
    if (m_overlay) return;
    if (m_page < 0) m_open = true;
    startPage();
}

void PageDocument::ensurePage()
{
    if (m_page < 0) {
        m_open = true;
        startPage();
    }
}

void PageDocument::startPage()
{
    // Pages are only appended, so the new page is always the last one and its index is size - 1.
    m_pages.append(Page());
    m_page = int(m_pages.size()) - 1;
    m_column = 0;
    m_sectionTop = m_sectionMaxY = m_marginTop;
    m_y = m_marginTop;
    m_x = colLeft(0);
    // A handler that itself fills pages triggers nested starts. Past depth 4 pages are still added
    // but the event is not sent, so the nesting ends.
    if (m_eventDepth < 4) {
        // A page heading written by the handler must not become the table that continues.
        const Table running = m_table;
        ++m_eventDepth;
        emit newPageStarted(m_page + 1);
        --m_eventDepth;
        m_table = running;
    }
}

void PageDocument::breakFlow()
{
    // The lowest point is recorded before the move, so setColumns can later start its band below
    // every column.
    m_sectionMaxY = std::max(m_sectionMaxY, m_y);
    if (m_column + 1 < m_columns) {
        ++m_column;
        m_y = m_sectionTop;
        m_x = colLeft(m_column);
        return;
    }
    startPage();
}

void PageDocument::advanceTo(double y)
{
    m_y = y;
    m_sectionMaxY = std::max(m_sectionMaxY, y);
}

void PageDocument::setCurrentY(int twips)
{
    m_y = twips;
    // Positions set while on an overlay page leave the band's lowest point alone.
    if (m_page >= 0 && !m_overlay) m_sectionMaxY = std::max(m_sectionMaxY, m_y);
}

void PageDocument::beginOverlay(int page)
{
    // Pages are numbered from 1. A number outside the range is ignored, and the current mode stays
    // as it is.
    if (page < 1 || page > m_pages.size()) return;
    // Only the first call saves the flow. Further calls just switch pages, so endOverlay always
    // returns to the position from before the first.
    if (!m_overlay) {
        m_saved = Flow{m_page, m_x, m_y, m_column, m_sectionTop, m_sectionMaxY};
        m_overlay = true;
    }
    // Only the page changes; overlay drawing uses explicit positions.
    m_page = page - 1;
}

void PageDocument::endOverlay()
{
    if (!m_overlay) return;
    m_overlay = false;
    m_page = m_saved.page;
    m_x = m_saved.x;
    m_y = m_saved.y;
    m_column = m_saved.column;
    m_sectionTop = m_saved.sectionTop;
    m_sectionMaxY = m_saved.sectionMaxY;
}

// ---- fonts and text ----------------------------------------------------------------

void PageDocument::setFontName(const QString &name)
{
    m_fontName = name;
    m_measureValid = false;
}

void PageDocument::setFontSize(double pt)
{
    // A size of zero or less keeps the old size.
    m_fontSize = pt > 0 ? pt : m_fontSize;
    m_measureValid = false;
}

void PageDocument::setFontBold(bool on)
{
    m_fontBold = on;
    m_measureValid = false;
}

const QFont &PageDocument::measureFont() const
{
    // The font is rebuilt only after a setter has marked it stale.
    if (!m_measureValid) {
        m_measure = pageFont(m_fontName, m_fontSize, m_fontBold);
        m_measureValid = true;
    }
    return m_measure;
}

int PageDocument::fontIndex()
{
    // Name, size and weight joined by a unit separator. The same setting always maps to the same
    // index, so m_fonts holds one entry per distinct setting.
    const QString key = m_fontName + u'\x1f' + QString::number(m_fontSize) + (m_fontBold ? u'B' : u'N');
    auto it = m_fontKeys.constFind(key);
    if (it != m_fontKeys.constEnd()) return *it;
    m_fonts.append(measureFont());
    const int idx = int(m_fonts.size()) - 1;
    m_fontKeys.insert(key, idx);
    return idx;
}

int PageDocument::lineHeight() const { return qRound(QFontMetricsF(measureFont()).lineSpacing()); }
int PageDocument::textWidth(const QString &text) const { return qRound(QFontMetricsF(measureFont()).horizontalAdvance(text)); }

void PageDocument::addItem(Item &&item)
{
    // On an overlay, m_page is the overlay's page, so items land there.
    ensurePage();
    m_pages[m_page].items.append(std::move(item));
}

void PageDocument::paragraph(const QString &text)
{
    ensurePage();
    const QFont &font = measureFont();
    const QFontMetricsF fm(font);
    const double lh = fm.lineSpacing();
    // Space between the cursor and the column's left edge becomes an indent for every line of this
    // paragraph.
    const double indent = std::max(0.0, m_x - colLeft(m_column));
    const int fi = fontIndex();
    const QStringList lines = normaliseBreaks(text).split(u'\n');
    for (const QString &line : lines) {
        const double width = std::max(1.0, colWidth() - indent);
        QStringList pieces;
        // Empty lines and lines that fit are kept whole without running a layout.
        if (line.isEmpty() || fm.horizontalAdvance(line) <= width) {
            pieces << line;
        } else {
            // The layout breaks at word boundaries, or inside a word wider than the width; each
            // piece is cut from the line by the start and length of its layout line.
            QTextLayout layout(line, font);
            QTextOption opt;
            opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(opt);
            layout.setCacheEnabled(false);
            layout.beginLayout();
            for (QTextLine tl = layout.createLine(); tl.isValid(); tl = layout.createLine()) {
                tl.setLineWidth(width);
                pieces << line.mid(tl.textStart(), tl.textLength());
            }
            layout.endLayout();
        }
        for (const QString &piece : pieces) {
            // A break happens only when the line would cross the bottom limit and the cursor is
            // below the band's top. A line taller than the space is still placed at the top, which
            // keeps the break from repeating. Overlay text never breaks.
            if (m_y + lh > bottomLimit() && m_y > m_sectionTop + 1 && !m_overlay) breakFlow();
            // Empty pieces add no item but still take a line height, so blank lines keep their
            // space.
            if (!piece.isEmpty()) {
                Item it;
                it.kind = Item::Text;
                it.rect = QRectF(colLeft(m_column) + indent, m_y, std::max(1.0, colWidth() - indent), lh);
                it.text = piece;
                it.font = fi;
                it.flags = int(hAlign(m_textAlign) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip);
                it.color = m_textColor;
                addItem(std::move(it));
            }
            advanceTo(m_y + lh);
        }
    }
    // The indent lasts for this paragraph only.
    m_x = colLeft(m_column);
}

void PageDocument::textAt(int x, int y, const QString &text, Align align)
{
    ensurePage();
    const QFontMetricsF fm(measureFont());
    const double lh = fm.lineSpacing();
    const int fi = fontIndex();
    const QStringList lines = normaliseBreaks(text).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        // Empty lines draw nothing but keep their slot, because the y of line i is y + i * lh.
        if (lines[i].isEmpty()) continue;
        const double w = fm.horizontalAdvance(lines[i]);
        // x is the left edge, the centre or the right edge: centred text 1000 twips wide at x 5000
        // starts at 4500. The rect is already placed, so the item's flags align left.
        const double left = align == AlignLeft ? x : align == AlignCenter ? x - w / 2 : x - w;
        Item it;
        it.kind = Item::Text;
        it.rect = QRectF(left, y + i * lh, w, lh);
        it.text = lines[i];
        it.font = fi;
        it.flags = int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip);
        it.color = m_textColor;
        addItem(std::move(it));
    }
}

void PageDocument::drawPicture(const QImage &image, int x, int y, int widthTwips, int heightTwips)
{
    if (image.isNull()) return;
    // An image with no resolution is taken as 96 dpi, expressed in dots per metre.
    const double dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 96 / 0.0254;
    const double dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 96 / 0.0254;
    // Natural size is pixels * 1440 / dpi: 192 pixels at 96 dpi give 2880 twips.
    const double w = widthTwips > 0 ? widthTwips : image.width() * 1440 / (dpmX * 0.0254);
    const double h = heightTwips > 0 ? heightTwips : image.height() * 1440 / (dpmY * 0.0254);
    // Each call adds its own entry to the image list, and the item refers to it by index.
    m_images.append(image);
    Item it;
    it.kind = Item::Image;
    it.rect = QRectF(x, y, w, h);
    it.image = int(m_images.size()) - 1;
    addItem(std::move(it));
}

void PageDocument::drawLine(int x1, int y1, int x2, int y2, int penTwips, quint32 bgr)
{
    Item it;
    it.kind = Item::Line;
    // The rect built from the two points keeps them as given, and renderPage draws from its
    // top-left to its bottom-right, which are those same two points.
    it.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    it.pen = float(penTwips);
    it.color = bgr;
    addItem(std::move(it));
}

void PageDocument::drawBox(int x, int y, int w, int h, quint32 fill, int penTwips, quint32 bgr)
{
    // The fill goes in before the frame so the frame is painted over it; either part can be left
    // out.
    if (fill != NoColor) {
        Item f;
        f.kind = Item::Fill;
        f.rect = QRectF(x, y, w, h);
        f.color = fill;
        addItem(std::move(f));
    }
    if (penTwips > 0) {
        Item it;
        it.kind = Item::Frame;
        it.rect = QRectF(x, y, w, h);
        it.pen = float(penTwips);
        it.color = bgr;
        addItem(std::move(it));
    }
}

// ---- tables ----------------------------------------------------------------------

void PageDocument::setTableSep(const QString &seps)
{
    // The first character separates columns and the second rows; a shorter string leaves the
    // missing separators unchanged.
    if (seps.size() >= 1) m_colSep = seps.at(0);
    if (seps.size() >= 2) m_rowSep = seps.at(1);
}

QVector<PageDocument::Column> PageDocument::parseFormat(const QString &format, double available) const
{
    QString f = format.trimmed();
    while (f.endsWith(m_rowSep)) f.chop(1);
    QVector<Column> cols;
    if (f.isEmpty()) {
        // An empty format gives one left-aligned column as wide as the space given.
        cols.append(Column{int(available), AlignLeft});
        return cols;
    }
    const QStringList parts = f.split(m_colSep);
    int fixed = 0, autos = 0;
    for (const QString &p : parts) {
        Column c;
        QString digits;
        // Alignment marks and digits can appear anywhere, and other characters are ignored: "1x5"
        // gives a width of 15.
        for (QChar ch : p) {
            if (ch == u'<') c.align = AlignLeft;
            else if (ch == u'^') c.align = AlignCenter;
            else if (ch == u'>') c.align = AlignRight;
            else if (ch.isDigit()) digits += ch;
        }
        c.width = digits.isEmpty() ? -1 : digits.toInt();
        if (c.width < 0) ++autos;
        else fixed += c.width;
        cols.append(c);
    }
    if (autos > 0) {
        // Columns without a width share what the fixed ones leave, with at least 300 each.
        // "<2000|^|>1500" in 9026 twips gives 2000, 5526 and 1500.
        const int each = std::max(300, int((available - fixed) / autos));
        for (Column &c : cols)
            if (c.width < 0) c.width = each;
    }
    return cols;
}

QVector<QStringList> PageDocument::splitRows(const QString &text) const
{
    QVector<QStringList> rows;
    // Empty text gives no rows. Only one trailing row separator is dropped, so "a|b;" is one row
    // of two cells.
    if (text.isEmpty()) return rows;
    QString t = normaliseBreaks(text);
    if (t.endsWith(m_rowSep)) t.chop(1);
    for (const QString &r : t.split(m_rowSep)) rows.append(r.split(m_colSep));
    return rows;
}

double PageDocument::rowHeight(const QVector<Column> &cols, const QStringList &cells) const
{
    const QFontMetricsF fm(measureFont());
    const double lh = fm.lineSpacing();
    double h = lh;
    // Cells past the last column are not measured. A cell that fits on one line adds nothing
    // beyond the one-line minimum.
    for (int i = 0; i < cols.size() && i < cells.size(); ++i) {
        const QString &t = cells[i];
        if (t.isEmpty()) continue;
        const double avail = std::max(1.0, cols[i].width - 2 * kPadX);
        if (!t.contains(u'\n') && fm.horizontalAdvance(t) <= avail) continue;
        double cellH = 0;
        for (const QString &seg : t.split(u'\n')) {
            if (seg.isEmpty() || fm.horizontalAdvance(seg) <= avail) {
                cellH += lh;
                continue;
            }
            const QRectF br = fm.boundingRect(QRectF(0, 0, avail, 1e7), int(Qt::AlignLeft | Qt::TextWordWrap), seg);
            // Each wrapped segment is rounded to whole lines. With a line of 240 twips, one plain
            // segment and one that wraps to three give 960, and the padding makes the row 1020.
            cellH += std::max(lh, std::round(br.height() / lh) * lh);
        }
        h = std::max(h, cellH);
    }
    return h + 2 * kPadY;
}

void PageDocument::drawRow(const QVector<Column> &cols, const QStringList &cells, double height, quint32 shade)
{
    // Items are appended to the page directly, so a page must exist; the table code has already
    // called ensurePage.
    Page &page = m_pages[m_page];
    const int fi = fontIndex();
    double x = colLeft(m_column);
    const double left = x;
    for (int i = 0; i < cols.size(); ++i) {
        const QRectF cell(x, m_y, cols[i].width, height);
        if (shade != NoColor) {
            Item f;
            f.kind = Item::Fill;
            f.rect = cell;
            f.color = shade;
            page.items.append(std::move(f));
        }
        if (i < cells.size() && !cells[i].isEmpty()) {
            Item t;
            t.kind = Item::Text;
            t.rect = cell.adjusted(kPadX, kPadY, -kPadX, -kPadY);
            t.text = cells[i];
            t.font = fi;
            t.flags = int(hAlign(cols[i].align) | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextDontClip);
            t.color = m_textColor;
            page.items.append(std::move(t));
        }
        // Vertical lines go only between cells, because the outer frame drawn after the loop
        // covers both sides.
        if (m_border == BorderAll && i > 0) {
            Item l;
            l.kind = Item::Line;
            l.rect = QRectF(QPointF(x, m_y), QPointF(x, m_y + height));
            l.pen = kLinePen;
            page.items.append(std::move(l));
        }
        x += cols[i].width;
    }
    if (m_border == BorderAll) {
        Item fr;
        fr.kind = Item::Frame;
        fr.rect = QRectF(left, m_y, x - left, height);
        fr.pen = kLinePen;
        page.items.append(std::move(fr));
    } else if (m_border == BorderRows) {
        // With BorderRows, a line goes over and under each row; any other border setting draws no
        // lines.
        for (double y : {m_y, m_y + height}) {
            Item l;
            l.kind = Item::Line;
            l.rect = QRectF(QPointF(left, y), QPointF(x, y));
            l.pen = kLinePen;
            page.items.append(std::move(l));
        }
    }
    advanceTo(m_y + height);
}

void PageDocument::drawHeader(const Table &t)
{
    // Every header row is drawn again, each measured with the current font.
    for (const QStringList &row : t.header) drawRow(t.cols, row, rowHeight(t.cols, row), t.headerShade);
}

void PageDocument::addTable(const QString &format, const QString &header, const QString &body,
                            quint32 headerShade, quint32 bodyShade, bool append)
{
    addTableCells(format, splitRows(header), splitRows(body), headerShade, bodyShade, append);
}

void PageDocument::addTableCells(const QString &format, const QVector<QStringList> &header,
                                 const QVector<QStringList> &body, quint32 headerShade, quint32 bodyShade, bool append)
{
    // Tables are not drawn on an overlay page.
    if (m_overlay) return;
    ensurePage();
    QVector<QStringList> head = header;
    QVector<QStringList> rows = body;
    // Line breaks are drawn as "\n" alone, as in the text form.
    for (QVector<QStringList> *part : {&head, &rows})
        for (QStringList &r : *part)
            for (QString &cell : r)
                if (cell.contains(u'\r')) cell = normaliseBreaks(cell);
    // Continuing a table replaces the format, header and header shade only when new ones are
    // given, while the body shade is always replaced. The header is not drawn again until the next
    // break.
    const bool cont = append && m_table.valid;
    if (cont) {
        if (!format.trimmed().isEmpty()) m_table.cols = parseFormat(format, colWidth());
        if (!head.isEmpty()) m_table.header = head;
        if (headerShade != NoColor) m_table.headerShade = headerShade;
        m_table.bodyShade = bodyShade;
    } else {
        m_table = Table{true, parseFormat(format, colWidth()), head, headerShade, bodyShade};
        if (!head.isEmpty()) {
            // The header does not stand alone at the foot of a page.
            double need = 0;
            for (const QStringList &r : head) need += rowHeight(m_table.cols, r);
            if (!rows.isEmpty()) need += rowHeight(m_table.cols, rows.first());
            // The header rows and the first body row must fit together, or the table starts after
            // a break, unless the cursor is already at the band's top.
            if (m_y + need > bottomLimit() && m_y > m_sectionTop + 1) breakFlow();
            drawHeader(m_table);
        }
    }
    for (const QStringList &r : rows) {
        const double h = rowHeight(m_table.cols, r);
        // A row that does not fit moves to the next column or page, and the header is repeated
        // there. A row taller than a whole band is drawn anyway at the top.
        if (m_y + h > bottomLimit() && m_y > m_sectionTop + 1) {
            breakFlow();
            drawHeader(m_table);
        }
        drawRow(m_table.cols, r, h, bodyShade);
    }
    m_x = colLeft(m_column);
}

// ---- output ----------------------------------------------------------------------

QVector<QRectF> PageDocument::pictureRects(int page) const
{
    QVector<QRectF> out;
    // Pages are numbered from 1; a number out of range gives an empty list.
    if (page < 1 || page > m_pages.size()) return out;
    for (const Item &it : m_pages[page - 1].items)
        if (it.kind == Item::Image) out.append(it.rect);
    return out;
}

QVector<PageDocument::TextItem> PageDocument::textItems(int page) const
{
    QVector<TextItem> out;
    if (page < 1 || page > m_pages.size()) return out;
    for (const Item &it : m_pages[page - 1].items)
        if (it.kind == Item::Text) out.append(TextItem{it.text, it.rect, it.flags});
    return out;
}

QStringList PageDocument::pageTexts(int page) const
{
    QStringList out;
    for (const TextItem &t : textItems(page)) out << t.text;
    return out;
}

void PageDocument::renderPage(QPainter &painter, int page) const
{
    if (page < 1 || page > m_pages.size()) return;
    painter.save();
    int lastFont = -1;
    // Font and colour are set only when they change. Lines and frames set their own pen, so after
    // them the cached colour is reset and the next text sets its pen again.
    quint32 lastColor = 0xFFFFFFFEu;
    for (const Item &it : m_pages[page - 1].items) {
        switch (it.kind) {
        case Item::Text:
            if (it.font != lastFont) {
                painter.setFont(m_fonts[it.font]);
                lastFont = it.font;
            }
            if (it.color != lastColor) {
                painter.setPen(toColor(it.color));
                lastColor = it.color;
            }
            painter.drawText(it.rect, it.flags, it.text);
            break;
        case Item::Fill:
            painter.fillRect(it.rect, toColor(it.color));
            break;
        case Item::Line:
            painter.setPen(QPen(toColor(it.color), it.pen));
            lastColor = 0xFFFFFFFEu;
            painter.drawLine(it.rect.topLeft(), it.rect.bottomRight());
            break;
        case Item::Frame:
            painter.setPen(QPen(toColor(it.color), it.pen));
            lastColor = 0xFFFFFFFEu;
            // No brush, so fills drawn earlier inside the frame stay visible.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(it.rect);
            break;
        case Item::Image:
            painter.drawImage(it.rect, m_images[it.image]);
            break;
        }
    }
    painter.restore();
}

bool PageDocument::exportPdf(const QString &path)
{
    m_lastError.clear();
    // With no pages, no file is written.
    if (m_pages.isEmpty()) {
        m_lastError = QStringLiteral("沒有可列印的頁面");
        return false;
    }
    QPdfWriter writer(path);
    writer.setCreator(QStringLiteral("QMP460"));
    // Zero margins put twip 0 at the paper's edge; the document's margins are already in the item
    // positions.
    writer.setPageLayout(QPageLayout(QPageSize(m_paper), m_orientation == Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer)) {
        m_lastError = QStringLiteral("無法寫入檔案 ") + path;
        return false;
    }
    // Device units per twip: at 1200 dpi, 1200 / 1440 = 0.833.
    const double s = writer.resolution() / 1440.0;
    for (int p = 1; p <= m_pages.size(); ++p) {
        if (p > 1) writer.newPage();
        painter.save();
        painter.scale(s, s);
        renderPage(painter, p);
        painter.restore();
    }
    painter.end();
    // Success is judged by the written file having a size above zero.
    return QFileInfo(path).size() > 0;
}

QStringList PageDocument::installedPrinters() { return QPrinterInfo::availablePrinterNames(); }

bool PageDocument::isPrinterInstalled(const QString &name)
{
    return !name.isEmpty() && installedPrinters().contains(name);
}

bool PageDocument::print(QPrinter &printer, int from, int to)
{
    m_lastError.clear();
    const int n = pageCount();
    if (n == 0) {
        m_lastError = QStringLiteral("沒有可列印的頁面");
        return false;
    }
    // from is clamped to 1..n, and a to outside that range means the last page. With 5 pages, 0..9
    // prints 1..5, while 4..3 is refused.
    from = std::clamp(from, 1, n);
    to = to < 1 || to > n ? n : to;
    if (from > to) {
        m_lastError = QStringLiteral("頁次範圍沒有頁面");
        return false;
    }
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(m_paper), m_orientation == Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&printer)) {
        m_lastError = QStringLiteral("無法在印表機列印: ") + printer.printerName();
        return false;
    }
    // Separate x and y scales, because a printer's resolution can differ between the axes.
    const double sx = printer.logicalDpiX() / 1440.0, sy = printer.logicalDpiY() / 1440.0;
    for (int p = from; p <= to; ++p) {
        if (p > from) printer.newPage();
        painter.save();
        painter.scale(sx, sy);
        renderPage(painter, p);
        painter.restore();
    }
    return painter.end();
}

bool PageDocument::printDoc(int from, int to)
{
    QPrinter printer(QPrinter::HighResolution);
    // A named printer must be installed; without a name, a default printer must exist.
    if (!m_printerName.isEmpty()) {
        if (!isPrinterInstalled(m_printerName)) {
            m_lastError = QStringLiteral("找不到印表機: ") + m_printerName;
            return false;
        }
        printer.setPrinterName(m_printerName);
    } else if (QPrinterInfo::defaultPrinter().isNull()) {
        m_lastError = QStringLiteral("這台電腦沒有安裝印表機");
        return false;
    }
    return print(printer, from, to);
}

bool PageDocument::printWithDialog(QWidget *parent, int currentPage)
{
    const int n = pageCount();
    if (n == 0) return false;
    QPrinter printer(QPrinter::HighResolution);
    // The stored printer is preselected only when installed; an empty name never is.
    if (isPrinterInstalled(m_printerName)) printer.setPrinterName(m_printerName);
    printer.setFromTo(1, n);
    QPrintDialog dlg(&printer, parent);
    dlg.setMinMax(1, n);
    dlg.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage | QAbstractPrintDialog::PrintToFile);
    if (dlg.exec() != QDialog::Accepted) return false;
    int from = 1, to = n;
    // All pages is the default, the page range comes from the dialog, and the current page is
    // clamped to 1..n.
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = std::clamp(currentPage, 1, n);
    }
    printer.setFromTo(0, 0);  // the range is applied here, page by page
    return print(printer, from, to);
}
