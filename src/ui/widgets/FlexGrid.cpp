/*
 * Provides a grid widget addressed by grid row and column, in which the first fixedRows rows are
 * drawn as the table view's horizontal header. A view or model index row is the grid row minus
 * fixedRows. FlexGridModel holds texts, formats and per-row and per-column state; the grid mirrors
 * widths, heights, hidden rows, merge spans and the current cell into the view. With redraw off,
 * the model batches changes and the grid records pending flags, which applyPending or
 * applyViewState carry out when redraw returns. Sizes are kept in twips and converted with the
 * logical DPI, and fixed columns are drawn by a second view laid over the main one.
 */
#include "ui/widgets/FlexGrid.h"
#include <QSet>
#include "ui/widgets/FlexGridDelegate.h"
#include "ui/widgets/FlexGridModel.h"
#include "ui/widgets/FlexGridView.h"
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <climits>
#include <iterator>
#include <map>

namespace {
constexpr int kOutlineIndent = 14;   // pixels per outline level
constexpr int kOutlineButton = 9;    // size of the +/- box

// Text widths add up from per-character advances, measured once per font for every grid of
// the program: a grid sized again for each shown booking measures nothing new. The few pixels
// of kerning this leaves out are covered by the padding the grid adds. The entries of a
// std::map stay where they are, so a grid may keep a table it uses.
std::vector<qint16> &advancesOf(const QFont &font)
{
    static std::map<QString, std::vector<qint16>> tables;
    std::vector<qint16> &a = tables[font.key()];
    // The table has one slot for each of the 65536 UTF-16 code units; -1 marks a character not
    // measured yet.
    if (a.empty())
        a.assign(65536, -1);
    return a;
}

int textWidth(std::vector<qint16> &advance, const QFontMetrics &fm, const QString &t)
{
    int w = 0;
    for (QChar ch : t) {
        // A surrogate half has no advance of its own, so a text holding one is measured whole by
        // the font metrics instead.
        if (ch.isSurrogate()) return fm.horizontalAdvance(t);
        qint16 &a = advance[ch.unicode()];
        // Each character is measured at most once per font; later texts reuse the stored advance.
        if (a < 0) a = qint16(fm.horizontalAdvance(ch));
        w += a;
    }
    return w;
}
}

FlexGrid::FlexGrid(QWidget *parent) : QWidget(parent)
{
    m_model = new FlexGridModel(this);
    m_view = new FlexGridView(this, this);
    m_delegate = new FlexGridDelegate(this, m_view);
    m_view->setItemDelegate(m_delegate);
    m_view->setModel(m_model);
    // Sorting through the view stays off; rows are sorted in the model by sort() and the header
    // click handler.
    m_view->setSortingEnabled(false);
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideNone);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_view->setMouseTracking(true);
    // The vertical header is hidden, and its minimum of 4 pixels lets small row heights take
    // effect.
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setMinimumSectionSize(4);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    QHeaderView *hh = m_view->horizontalHeader();
    hh->setSectionsClickable(true);
    hh->setHighlightSections(false);
    // A minimum section size of 0 lets a column become as narrow as its width in twips asks, down
    // to nothing.
    hh->setMinimumSectionSize(0);
    hh->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    hh->setMouseTracking(true);
    hh->viewport()->setMouseTracking(true);
    hh->hide();  // shown while the grid has fixed rows
    // The grid filters the viewports of the cells and of the header to track the cell under the
    // mouse and clicks on outline buttons.
    m_view->viewport()->installEventFilter(this);
    hh->viewport()->installEventFilter(this);
    setFocusProxy(m_view);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_view);

    // A reset may change every row and column, so the spans already set on the view are forgotten
    // and all view state is applied again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_spansKnown = false;
        applyViewState();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
        // Inserted or removed rows shift the rows of the spans already on the view, so the next
        // flush clears and sets them all instead of comparing lists.
        m_spansKnown = false;
        updateRowVisibility();
        markSpansDirty();
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        m_spansKnown = false;
        updateRowVisibility();
        markSpansDirty();
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { markSpansDirty(); });
    connect(hh, &QHeaderView::sectionClicked, this, &FlexGrid::onHeaderClicked);
    connect(hh, &QHeaderView::sectionResized, this, [this](int col, int, int newSize) {
        // A width the user dragged is kept like one set by the program.
        if (m_redraw && validCol(col) && !m_model->column(col).hidden && newSize > 0 && QApplication::mouseButtons() != Qt::NoButton)
            m_model->columnRef(col).widthTwips = pixelsToTwipsX(newSize);
    });
    // The default row height follows the view's font until setRowHeight(-1, ...) sets one in
    // twips.
    m_view->verticalHeader()->setDefaultSectionSize(defaultRowHeightPx());
}

FlexGrid::~FlexGrid() = default;

QTableView *FlexGrid::view() const { return m_view; }

bool FlexGrid::validRow(int r) const { return r >= 0 && r < m_model->gridRows(); }
bool FlexGrid::validCol(int c) const { return c >= 0 && c < m_model->gridCols(); }

void FlexGrid::normRange(int &r1, int &c1, int &r2, int &c2) const
{
    // A negative end means a single cell, so (5, 3, -1, -1) becomes (5, 3, 5, 3). Reversed corners
    // are swapped and the range is clipped to the grid; on an empty grid r2 becomes -1 and the
    // callers' loops run zero times.
    if (r2 < 0) r2 = r1;
    if (c2 < 0) c2 = c1;
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    r1 = std::max(r1, 0);
    c1 = std::max(c1, 0);
    r2 = std::min(r2, m_model->gridRows() - 1);
    c2 = std::min(c2, m_model->gridCols() - 1);
}

// Twips are 1/1440 inch: at 96 dpi, 1440 twips are 96 pixels and 120 twips are 8. Results are
// rounded, so a round trip may move a value by one unit.
int FlexGrid::twipsToPixelsX(int twips) const { return qRound(twips * logicalDpiX() / 1440.0); }
int FlexGrid::pixelsToTwipsX(int px) const { return qRound(px * 1440.0 / logicalDpiX()); }
int FlexGrid::twipsToPixelsY(int twips) const { return qRound(twips * logicalDpiY() / 1440.0); }
int FlexGrid::pixelsToTwipsY(int px) const { return qRound(px * 1440.0 / logicalDpiY()); }

int FlexGrid::defaultRowHeightPx() const
{
    // A default height that has been set is at least one pixel; otherwise the height is the font's
    // line height plus 6 pixels.
    if (m_defaultRowTwips >= 0) return std::max(1, twipsToPixelsY(m_defaultRowTwips));
    return m_view->fontMetrics().height() + 6;
}

// ---- shape -------------------------------------------------------------------

int FlexGrid::rows() const { return m_model->gridRows(); }
int FlexGrid::cols() const { return m_model->gridCols(); }
int FlexGrid::fixedRows() const { return m_model->fixedRows(); }
int FlexGrid::fixedCols() const { return m_model->fixedCols(); }

void FlexGrid::setRows(int n)
{
    n = std::max(n, 0);
    m_model->setGridRows(n);
    // A current row beyond the new end moves to the last row, or to -1 when no data row is left;
    // rowColChanged follows.
    if (m_row >= rows()) setCurrentInternal(rows() > fixedRows() ? rows() - 1 : -1, m_col, false);
}

void FlexGrid::setCols(int n)
{
    m_model->setGridCols(n);
    // The current column is clamped the same way, and an outline column beyond the end falls back
    // to column 0.
    if (m_col >= cols()) setCurrentInternal(m_row, std::max(0, cols() - 1), false);
    if (m_outlineCol >= cols()) m_outlineCol = 0;
}

void FlexGrid::setFixedRows(int n)
{
    m_model->setFixedRows(n);
    // A current row that now lies among the fixed rows moves to the first data row, or to -1 when
    // there is none.
    if (m_row >= 0 && m_row < fixedRows()) setCurrentInternal(rows() > fixedRows() ? fixedRows() : -1, m_col, false);
}

void FlexGrid::setFixedCols(int n)
{
    m_model->setFixedCols(n);
    updateFrozen();
}

void FlexGrid::setFormatString(const QString &fmt)
{
    // Text before ';' holds the column titles separated by '|'; text after it holds the titles of
    // the data rows, which go into column 0. For example, "<Name|^Qty;A|B" gives two columns
    // aligned left and centre, titled Name and Qty, then "A" and "B" in column 0 of the first two
    // data rows.
    const qsizetype semi = fmt.indexOf(u';');
    const QStringList heads = (semi < 0 ? fmt : fmt.left(semi)).split(u'|');
    const QStringList rowHeads = semi < 0 ? QStringList() : fmt.mid(semi + 1).split(u'|');
    const bool redrawWas = m_redraw;
    // Redraw stays off for the whole change, so column and row updates are applied once at the
    // end; the caller's redraw state is then restored.
    setRedraw(false);
    setCols(int(heads.size()));
    // A format string always provides a heading row.
    if (fixedRows() == 0) setFixedRows(1);
    const QFont &headFont = m_view->horizontalHeader()->font();
    const QFontMetrics fm(headFont);
    std::vector<qint16> &advance = advancesOf(headFont);
    for (int c = 0; c < heads.size(); ++c) {
        QString t = heads[c];
        int align = AlignGeneral;
        if (!t.isEmpty()) {
            if (t[0] == u'<') align = AlignLeftCenter;
            else if (t[0] == u'^') align = AlignCenterCenter;
            else if (t[0] == u'>') align = AlignRightCenter;
            if (align != AlignGeneral) t.remove(0, 1);
        }
        FlexGridModel::Column &col = m_model->columnRef(c);
        col.align = align;
        m_model->setText(0, c, t);
        // A title widens only a column that has no width yet, and only when the title plus 12
        // pixels exceeds the header's default section size; widths set earlier are kept.
        if (col.widthTwips < 0 && !t.isEmpty()) {
            const int px = textWidth(advance, fm, t) + 12;
            if (px > m_view->horizontalHeader()->defaultSectionSize()) col.widthTwips = pixelsToTwipsX(px);
        }
    }
    for (int i = 0; i < rowHeads.size(); ++i) {
        const int r = fixedRows() + i;
        // Data rows are added as needed to hold the row titles.
        if (r >= rows()) setRows(r + 1);
        m_model->setText(r, 0, rowHeads[i]);
    }
    setRedraw(redrawWas);
}

QString FlexGrid::formatString() const
{
    QStringList parts;
    for (int c = 0; c < cols(); ++c) {
        const int a = m_model->column(c).align;
        // Alignment codes 0-2 map back to '<', 3-5 to '^' and 6-8 to '>'; any other code gives no
        // mark. Only column titles are written back, not row titles.
        const QString mark = a >= 0 && a <= 2 ? QStringLiteral("<") : a >= 3 && a <= 5 ? QStringLiteral("^")
                           : a >= 6 && a <= 8 ? QStringLiteral(">") : QString();
        parts << mark + (fixedRows() > 0 ? m_model->text(0, c) : QString());
    }
    return parts.join(u'|');
}

// ---- texts -------------------------------------------------------------------

QString FlexGrid::textMatrix(int row, int col) const { return m_model->text(row, col); }
void FlexGrid::setTextMatrix(int row, int col, const QString &text) { m_model->setText(row, col, text); }
QString FlexGrid::text() const { return m_model->text(m_row, m_col); }
void FlexGrid::setText(const QString &text) { m_model->setText(m_row, m_col, text); }

QString FlexGrid::rowText(int row) const
{
    if (!validRow(row)) return QString();
    QStringList cells = m_model->row(row).cells;
    // The stored cells may be fewer or more than the grid's columns; resizing pads with empty
    // texts or drops the extra, so the result always has cols() fields.
    cells.resize(cols());
    return cells.join(u'\t');
}

void FlexGrid::setRowCells(int row, int col, const QStringList &texts, const QVector<quint32> &backColors)
{
    m_model->setRowCells(row, col, texts, backColors);
}

// ---- cell formats --------------------------------------------------------------

void FlexGrid::setCellBackColor(int r1, int c1, int r2, int c2, quint32 bgr)
{
    normRange(r1, c1, r2, c2);
    for (int r = r1; r <= r2; ++r)
        for (FlexGridModel::CellFormat *f = m_model->rowFormats(r), *end = f + c2 + 1, *p = f + c1; p < end; ++p) p->back = bgr;
    // A range left empty by clipping sends no signal.
    if (r1 <= r2 && c1 <= c2) m_model->cellsChanged(r1, c1, r2, c2);
}

void FlexGrid::setCellForeColor(int r1, int c1, int r2, int c2, quint32 bgr)
{
    normRange(r1, c1, r2, c2);
    for (int r = r1; r <= r2; ++r)
        for (FlexGridModel::CellFormat *f = m_model->rowFormats(r), *end = f + c2 + 1, *p = f + c1; p < end; ++p) p->fore = bgr;
    if (r1 <= r2 && c1 <= c2) m_model->cellsChanged(r1, c1, r2, c2);
}

void FlexGrid::setCellAlignment(int r1, int c1, int r2, int c2, int align)
{
    normRange(r1, c1, r2, c2);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) m_model->cellFormatRef(r, c).align = qint8(align);
    if (r1 <= r2 && c1 <= c2) m_model->cellsChanged(r1, c1, r2, c2);
}

quint32 FlexGrid::cellBackColor(int row, int col) const
{
    return validRow(row) && validCol(col) ? m_model->cellFormat(row, col).back : NoColor;
}

quint32 FlexGrid::cellForeColor(int row, int col) const
{
    return validRow(row) && validCol(col) ? m_model->cellFormat(row, col).fore : NoColor;
}

int FlexGrid::cellAlignment(int row, int col) const
{
    if (!validRow(row) || !validCol(col)) return AlignGeneral;
    const int a = m_model->cellFormat(row, col).align;
    // A cell alignment below zero means the cell has none of its own, so the column's alignment
    // applies.
    return a >= 0 ? a : m_model->column(col).align;
}

quint32 FlexGrid::backColor() const
{
    // NoColor means the grid has no colour set; the palette's base colour is then returned packed
    // as BGR, with red in the low byte.
    if (m_model->backColor != NoColor) return m_model->backColor;
    const QColor c = m_view->palette().base().color();
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

void FlexGrid::setBackColor(quint32 bgr) { m_model->backColor = bgr; m_view->viewport()->update(); }
quint32 FlexGrid::backColorAlternate() const { return m_model->backColorAlternate; }
void FlexGrid::setBackColorAlternate(quint32 bgr) { m_model->backColorAlternate = bgr; m_view->viewport()->update(); }
void FlexGrid::setBackColorFixed(quint32 bgr) { m_model->backColorFixed = bgr; m_view->viewport()->update(); }
void FlexGrid::setForeColor(quint32 bgr) { m_model->foreColor = bgr; m_view->viewport()->update(); }
void FlexGrid::setForeColorFixed(quint32 bgr) { m_model->foreColorFixed = bgr; m_view->viewport()->update(); }

// ---- columns -------------------------------------------------------------------

int FlexGrid::colWidth(int col) const
{
    if (!validCol(col)) return 0;
    const int w = m_model->column(col).widthTwips;
    // A negative width means the column uses the header's default section size, which is returned
    // converted to twips.
    return w >= 0 ? w : pixelsToTwipsX(m_view->horizontalHeader()->defaultSectionSize());
}

void FlexGrid::setColWidth(int col, int twips)
{
    // A negative column applies the width to every column.
    if (col < 0) {
        for (int c = 0; c < cols(); ++c) setColWidth(c, twips);
        return;
    }
    if (!validCol(col)) return;
    m_model->columnRef(col).widthTwips = twips;
    applyColumn(col);
}

int FlexGrid::colAlignment(int col) const { return validCol(col) ? m_model->column(col).align : AlignGeneral; }

void FlexGrid::setColAlignment(int col, int align)
{
    if (col < 0) {
        for (int c = 0; c < cols(); ++c) setColAlignment(c, align);
        return;
    }
    if (!validCol(col)) return;
    m_model->columnRef(col).align = align;
    // Only the data rows are reported as changed; fixed-row alignment is kept apart by
    // setFixedAlignment, which reports row 0.
    m_model->cellsChanged(fixedRows(), col, rows() - 1, col);
}

int FlexGrid::fixedAlignment(int col) const
{
    if (!validCol(col)) return AlignGeneral;
    // fixedAlign below zero falls back to the column's data alignment.
    const int a = m_model->column(col).fixedAlign;
    return a >= 0 ? a : m_model->column(col).align;
}

void FlexGrid::setFixedAlignment(int col, int align)
{
    if (col < 0) {
        for (int c = 0; c < cols(); ++c) setFixedAlignment(c, align);
        return;
    }
    if (!validCol(col)) return;
    m_model->columnRef(col).fixedAlign = align;
    m_model->cellsChanged(0, col, 0, col);
}

bool FlexGrid::colHidden(int col) const { return validCol(col) && m_model->column(col).hidden; }

void FlexGrid::setColHidden(int col, bool hidden)
{
    if (!validCol(col)) return;
    m_model->columnRef(col).hidden = hidden;
    applyColumn(col);
    // Runs never include a hidden column, so the spans must be recomputed.
    markSpansDirty();
}

QVariant FlexGrid::colData(int col) const { return validCol(col) ? m_model->column(col).data : QVariant(); }
void FlexGrid::setColData(int col, const QVariant &tag) { if (validCol(col)) m_model->columnRef(col).data = tag; }
int FlexGrid::colDataType(int col) const { return validCol(col) ? m_model->column(col).dataType : 0; }
void FlexGrid::setColDataType(int col, int type) { if (validCol(col)) m_model->columnRef(col).dataType = type; }
QString FlexGrid::colFormat(int col) const { return validCol(col) ? m_model->column(col).format : QString(); }
void FlexGrid::setColFormat(int col, const QString &format) { if (validCol(col)) m_model->columnRef(col).format = format; }
void FlexGrid::setExtendLastCol(bool on) { m_view->horizontalHeader()->setStretchLastSection(on); }

void FlexGrid::applyColumn(int col, int dpiX)
{
    // With redraw off nothing reaches the view; PendColumns makes applyPending redo every column
    // later.
    if (!m_redraw) {
        m_pending |= PendColumns;
        return;
    }
    if (!validCol(col)) return;
    const FlexGridModel::Column &c = m_model->column(col);
    QHeaderView *hh = m_view->horizontalHeader();
    // Hidden state and size are touched only where they differ from the header's, so unchanged
    // columns raise no sectionResized signals. The overlay view follows for fixed columns.
    if (hh->isSectionHidden(col) != c.hidden) {
        m_view->setColumnHidden(col, c.hidden);
        if (m_frozen && col < fixedCols()) m_frozen->setColumnHidden(col, c.hidden);
    }
    if (!c.hidden) {
        // dpiX, when given, lets a caller looping over columns read the DPI once; a hidden column
        // keeps its header size.
        const int px = c.widthTwips < 0 ? hh->defaultSectionSize()
                       : dpiX > 0  ? qRound(c.widthTwips * dpiX / 1440.0)
                                   : twipsToPixelsX(c.widthTwips);
        if (hh->sectionSize(col) != px) hh->resizeSection(col, px);
    }
}

// ---- rows ----------------------------------------------------------------------

int FlexGrid::rowHeight(int row) const
{
    if (!validRow(row)) return 0;
    const int h = m_model->row(row).heightTwips;
    // As with columns, -1 means the default height, here reported in twips.
    return h >= 0 ? h : pixelsToTwipsY(defaultRowHeightPx());
}

void FlexGrid::setRowHeight(int row, int twips)
{
    if (row < 0) {
        // Every per-row height is cleared, so all rows take the new default.
        m_defaultRowTwips = twips;
        for (int r = 0; r < rows(); ++r) m_model->rowRef(r).heightTwips = -1;
        m_view->verticalHeader()->setDefaultSectionSize(defaultRowHeightPx());
        applyRowHeights();
        return;
    }
    if (!validRow(row)) return;
    m_model->rowRef(row).heightTwips = twips;
    if (!m_redraw) {
        m_pending |= PendRowHeights;
        return;
    }
    // All fixed rows share the one header, whose height is the row height times fixedRows; -1
    // returns it to the header's size hint. For example, 300 twips with 2 fixed rows at 96 dpi
    // gives 20 × 2 = 40 pixels.
    if (row < fixedRows()) {
        m_view->horizontalHeader()->setFixedHeight(twips >= 0 ? twipsToPixelsY(twips) * fixedRows() : m_view->horizontalHeader()->sizeHint().height());
        return;
    }
    // Data row r is section r - fixedRows of the vertical header, at least one pixel high.
    m_view->verticalHeader()->resizeSection(row - fixedRows(), twips >= 0 ? std::max(1, twipsToPixelsY(twips)) : defaultRowHeightPx());
}

void FlexGrid::applyRowHeights()
{
    if (!m_redraw) {
        m_pending |= PendRowHeights;
        return;
    }
    QHeaderView *vh = m_view->verticalHeader();
    const int def = defaultRowHeightPx();
    // Sections are resized only where their size differs, so repeated calls cost no relayout.
    if (vh->defaultSectionSize() != def) vh->setDefaultSectionSize(def);
    const int fr = fixedRows();
    for (int r = fr; r < rows(); ++r) {
        const int h = m_model->row(r).heightTwips;
        const int want = h >= 0 ? std::max(1, twipsToPixelsY(h)) : def;
        if (vh->sectionSize(r - fr) != want) vh->resizeSection(r - fr, want);
    }
    // The header height follows the last fixed row's height when one is set; otherwise the header
    // keeps its current height.
    if (fr > 0 && m_model->row(fr - 1).heightTwips >= 0)
        m_view->horizontalHeader()->setFixedHeight(twipsToPixelsY(m_model->row(fr - 1).heightTwips) * fr);
}

QVariant FlexGrid::rowData(int row) const { return validRow(row) ? m_model->row(row).data : QVariant(); }
void FlexGrid::setRowData(int row, const QVariant &data) { if (validRow(row)) m_model->rowRef(row).data = data; }

bool FlexGrid::rowHidden(int row) const
{
    if (!validRow(row)) return false;
    if (m_model->row(row).hidden) return true;
    // Hidden when a collapsed node above holds it.
    const int fr = fixedRows();
    if (row < fr) return false;
    // A node starts from its own level and a plain row from INT_MAX, so any node above at a lower
    // level counts as a parent. Walking up, each parent narrows the level, and the first collapsed
    // one hides the row. For example, a data row under an expanded level-0 node and a collapsed
    // level-1 node meets the level-1 node first and is hidden. The walk ends at level 0.
    int level = m_model->row(row).isNode ? m_model->row(row).outlineLevel : INT_MAX;
    for (int r = row - 1; r >= fr && level > 0; --r) {
        const FlexGridModel::Row &p = m_model->row(r);
        if (!p.isNode || p.outlineLevel >= level) continue;
        if (p.collapsed) return true;
        level = p.outlineLevel;
    }
    return false;
}

void FlexGrid::setRowHidden(int row, bool hidden)
{
    if (!validRow(row)) return;
    m_model->rowRef(row).hidden = hidden;
    // The first use of hiding switches on the visibility pass; grids that never hide rows skip it
    // entirely.
    m_visibilityUsed = true;
    updateRowVisibility();
}

void FlexGrid::updateRowVisibility()
{
    if (!m_visibilityUsed) return;
    if (!m_redraw) {
        m_pending |= PendVisibility;
        return;
    }
    const int fr = fixedRows(), n = rows();
    int hideLevel = INT_MAX;  // rows deeper than this level are inside a collapsed node
    for (int r = fr; r < n; ++r) {
        const FlexGridModel::Row &row = m_model->row(r);
        bool hidden;
        // A node at or above the collapsed level ends the hidden stretch, while a node inside it
        // is hidden itself. For example, a collapsed level-0 node sets hideLevel to 0, a following
        // level-1 node and its rows are hidden, and the next level-0 node shows again.
        if (row.isNode) {
            if (row.outlineLevel <= hideLevel) hideLevel = INT_MAX;
            hidden = hideLevel != INT_MAX;
            if (!hidden && row.collapsed) hideLevel = row.outlineLevel;
        } else {
            hidden = hideLevel != INT_MAX;
        }
        // An explicitly hidden row stays hidden whatever the outline says.
        hidden = hidden || row.hidden;
        // Changes are made only where the state differs, in the main view and the overlay alike,
        // indexed by model row r - fr.
        if (m_view->isRowHidden(r - fr) != hidden) m_view->setRowHidden(r - fr, hidden);
        if (m_frozen && m_frozen->isRowHidden(r - fr) != hidden) m_frozen->setRowHidden(r - fr, hidden);
    }
}

// ---- current cell and selection -------------------------------------------------

void FlexGrid::setCurrentInternal(int row, int col, bool fromView)
{
    // Current-cell changes reported by the view are ignored while the grid itself is moving the
    // view's current cell, so the two do not feed back into each other.
    if (fromView && m_settingCurrent) return;
    const bool changed = row != m_row || col != m_col;
    m_row = row;
    m_col = col;
    if (!fromView) syncCurrentToView();
    // rowColChanged is emitted only when the row or column actually changed.
    if (changed) emit rowColChanged();
}

void FlexGrid::syncCurrentToView()
{
    if (!m_redraw) {
        m_pending |= PendCurrent;
        return;
    }
    m_settingCurrent = true;
    QItemSelectionModel *sm = m_view->selectionModel();
    // Only a data cell can be the view's current index; a fixed row or -1 clears the selection and
    // the current index. In row selection mode the whole row is selected.
    if (m_row >= fixedRows() && m_row < rows() && validCol(m_col)) {
        const QModelIndex idx = m_model->index(m_row - fixedRows(), m_col);
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
        if (m_view->selectionBehavior() == QAbstractItemView::SelectRows) flags |= QItemSelectionModel::Rows;
        sm->setCurrentIndex(idx, flags);
    } else {
        sm->clearSelection();
        sm->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    m_settingCurrent = false;
}

void FlexGrid::setRow(int row)
{
    // -1 is accepted and means no current row; fixed rows are accepted too and clear the view's
    // selection.
    if (row < -1 || row >= rows()) return;
    setCurrentInternal(row, m_col, false);
}

void FlexGrid::setCol(int col)
{
    if (!validCol(col)) return;
    setCurrentInternal(m_row, col, false);
}

void FlexGrid::setCurrentCell(int row, int col)
{
    if (row < -1 || row >= rows() || !validCol(col)) return;
    setCurrentInternal(row, col, false);
}

void FlexGrid::setSelection(int r1, int c1, int r2, int c2)
{
    normRange(r1, c1, r2, c2);
    // The top-left corner becomes the current cell. The highlighted range covers data rows only
    // and is not set while redraw is off.
    setCurrentCell(r1, c1);
    if (!m_redraw) return;
    const int fr = fixedRows();
    r1 = std::max(r1, fr);
    if (r1 > r2 || c1 > c2) return;
    m_view->selectionModel()->select(QItemSelection(m_model->index(r1 - fr, c1), m_model->index(r2 - fr, c2)),
                                     QItemSelectionModel::ClearAndSelect);
}

void FlexGrid::selectedRange(int &r1, int &c1, int &r2, int &c2) const
{
    r1 = r2 = m_row;
    c1 = c2 = m_col;
    const QModelIndexList sel = m_view->selectionModel()->selectedIndexes();
    // With no selection, or while redraw is off, the range is the current cell alone; otherwise it
    // is the bounding box of the selected indexes, converted back to grid rows.
    if (sel.isEmpty() || !m_redraw) return;
    const int fr = fixedRows();
    r1 = c1 = INT_MAX;
    r2 = c2 = -1;
    for (const QModelIndex &i : sel) {
        r1 = std::min(r1, i.row() + fr);
        r2 = std::max(r2, i.row() + fr);
        c1 = std::min(c1, i.column());
        c2 = std::max(c2, i.column());
    }
}

void FlexGrid::setSelectionMode(SelectionMode mode)
{
    // Row mode selects one whole row at a time; cell mode allows one contiguous rectangle.
    m_view->setSelectionBehavior(mode == SelectByRow ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    m_view->setSelectionMode(mode == SelectByRow ? QAbstractItemView::SingleSelection : QAbstractItemView::ContiguousSelection);
}

int FlexGrid::topRow() const
{
    // rowAt(0) is -1 when no row is at the top, and the first data row is then reported.
    const int r = m_view->rowAt(0);
    return r < 0 ? fixedRows() : r + fixedRows();
}

void FlexGrid::setTopRow(int row)
{
    // Nothing happens while redraw is off or outside the data rows; with no current column, column
    // 0 is used for the scroll.
    if (!m_redraw || row < fixedRows() || row >= rows()) return;
    m_view->scrollTo(m_model->index(row - fixedRows(), std::max(m_col, 0)), QAbstractItemView::PositionAtTop);
}

void FlexGrid::showCell(int row, int col)
{
    if (!m_redraw || row < fixedRows() || row >= rows() || !validCol(col)) return;
    m_view->scrollTo(m_model->index(row - fixedRows(), col), QAbstractItemView::EnsureVisible);
}

// ---- merging ---------------------------------------------------------------------

void FlexGrid::setMergeCells(bool all)
{
    m_mergeAll = all;
    // Once set, m_mergeUsed stays set: merging switched off again still needs a flush to remove
    // the spans.
    m_mergeUsed = m_mergeUsed || all;
    markSpansDirty();
}

bool FlexGrid::mergeRow(int row) const { return validRow(row) && m_model->row(row).merge; }

void FlexGrid::setMergeRow(int row, bool merge)
{
    if (row < 0) {
        for (int r = 0; r < rows(); ++r) m_model->rowRef(r).merge = merge;
    } else if (validRow(row)) {
        // An unchanged single row sends no span update; the all-rows form (row < 0) always does.
        if (m_model->row(row).merge == merge) return;
        m_model->rowRef(row).merge = merge;
    }
    m_mergeUsed = m_mergeUsed || merge;
    markSpansDirty();
}

bool FlexGrid::mergeCol(int col) const { return validCol(col) && m_model->column(col).merge; }

void FlexGrid::setMergeCol(int col, bool merge)
{
    if (!validCol(col) || m_model->column(col).merge == merge) return;
    m_model->columnRef(col).merge = merge;
    m_mergeUsed = m_mergeUsed || merge;
    markSpansDirty();
}

void FlexGrid::computeRuns(int row, QVector<QPair<int, int>> &runs) const
{
    runs.clear();
    const FlexGridModel::Row &r = m_model->row(row);
    // Runs exist only in rows that merge, either through setMergeCells or through the row's own
    // flag.
    if (!m_mergeAll && !r.merge) return;
    const int n = cols(), fc = fixedCols();
    static const QString none;
    int c = 0;
    while (c < n) {
        const QString &t = c < r.cells.size() ? r.cells[c] : none;
        int e = c;
        // A run is a stretch of equal non-empty texts in adjacent visible columns that never
        // crosses between fixed and scrolling columns. With no fixed columns, "A", "A", "B", ""
        // gives one run (0, 1); single cells and empty texts give none.
        if (!t.isEmpty() && !m_model->column(c).hidden) {
            while (e + 1 < n && (e + 1 < fc) == (c < fc) && !m_model->column(e + 1).hidden
                   && e + 1 < r.cells.size() && r.cells[e + 1] == t)
                ++e;
        }
        if (e > c) runs.append({c, e});
        c = e + 1;
    }
}

void FlexGrid::mergedRange(int row, int col, int &c1, int &c2) const
{
    // A cell outside every run is its own range.
    c1 = c2 = col;
    if (!validRow(row) || !validCol(col)) return;
    QVector<QPair<int, int>> runs;
    computeRuns(row, runs);
    for (const auto &run : runs)
        if (col >= run.first && col <= run.second) {
            c1 = run.first;
            c2 = run.second;
        }
}

void FlexGrid::markSpansDirty()
{
    // Spans change only where merging is in use: a grid without it never pays for them.
    if (!m_mergeUsed) return;
    m_spansDirty = true;
    // Many changes in a row cost one flush: it is queued once on the event loop and skipped if
    // redraw is off by then. With redraw off, applyPending flushes instead.
    if (!m_redraw || m_spanFlushQueued) return;
    m_spanFlushQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_spanFlushQueued = false;
        if (m_spansDirty && m_redraw) flushSpans();
    });
}

void FlexGrid::flushSpans()
{
    if (!m_redraw) return;
    m_spansDirty = false;
    QVector<std::array<int, 4>> spans;  // model row, column, rows, columns
    QVector<QPair<int, int>> runs;
    const int fr = fixedRows(), fc = fixedCols(), n = rows();
    QVector<int> mergeCols;
    for (int c = 0; c < cols(); ++c)
        if (m_model->column(c).merge && !m_model->column(c).hidden) mergeCols.append(c);
    // Cells covered by a run along their row, for the column merges (spans may not overlap).
    QSet<qint64> inRowRun;
    // Row runs come first. The cells they cover are recorded with the row in the high 32 bits and
    // the column in the low bits, so column merges leave those cells out.
    for (int r = fr; r < n; ++r) {
        computeRuns(r, runs);
        for (const auto &run : runs) {
            spans.append({r - fr, run.first, 1, run.second - run.first + 1});
            if (!mergeCols.isEmpty())
                for (int c = run.first; c <= run.second; ++c) inRowRun.insert(qint64(r) << 32 | c);
        }
    }
    for (int c : mergeCols) {
        const auto text = [&](int r) -> QString {
            const QStringList &cells = m_model->row(r).cells;
            return c < cells.size() ? cells[c] : QString();
        };
        // A column merge covers only rows visible in the view and not in a row run, so a hidden
        // row or a row-run cell breaks the vertical run.
        const auto free = [&](int r) { return !m_view->isRowHidden(r - fr) && !inRowRun.contains(qint64(r) << 32 | c); };
        for (int r = fr; r < n;) {
            const QString t = text(r);
            int e = r;
            if (!t.isEmpty() && free(r))
                while (e + 1 < n && free(e + 1) && text(e + 1) == t) ++e;
            if (e > r) spans.append({r - fr, c, e - r + 1, 1});
            r = e + 1;
        }
    }
    // Row spans are produced in row and column order and are already sorted. Column spans are
    // appended after them and need the sort, which set_difference below relies on.
    if (!mergeCols.isEmpty()) std::sort(spans.begin(), spans.end());
    // An unchanged list leaves the views untouched.
    if (m_spansKnown && spans == m_spans) return;
    const auto setSpan = [&](const std::array<int, 4> &s, bool on) {
        const int rowSpan = on ? s[2] : 1, colSpan = on ? s[3] : 1;
        m_view->setSpan(s[0], s[1], rowSpan, colSpan);
        // The overlay gets only spans that end inside the fixed columns.
        if (m_frozen && s[1] + s[3] - 1 < fc) m_frozen->setSpan(s[0], s[1], rowSpan, colSpan);
    };
    if (m_spansKnown) {
        // The views keep the spans both lists hold; a span gone becomes one cell again, then the new ones are set.
        decltype(spans) gone, added;
        std::set_difference(m_spans.cbegin(), m_spans.cend(), spans.cbegin(), spans.cend(), std::back_inserter(gone));
        std::set_difference(spans.cbegin(), spans.cend(), m_spans.cbegin(), m_spans.cend(), std::back_inserter(added));
        for (const auto &sp : std::as_const(gone)) setSpan(sp, false);
        for (const auto &sp : std::as_const(added)) setSpan(sp, true);
    } else {
        // When the views' spans are not known, all are cleared and set again.
        m_view->clearSpans();
        if (m_frozen) m_frozen->clearSpans();
        for (const auto &sp : std::as_const(spans)) setSpan(sp, true);
    }
    m_spans = std::move(spans);
    m_spansKnown = true;
}

// ---- outline -----------------------------------------------------------------------

int FlexGrid::rowOutlineLevel(int row) const { return validRow(row) ? m_model->row(row).outlineLevel : 0; }

void FlexGrid::setRowOutlineLevel(int row, int level)
{
    if (!validRow(row)) return;
    // Levels below 0 are stored as 0.
    m_model->rowRef(row).outlineLevel = qint16(std::max(level, 0));
    m_visibilityUsed = true;
    updateRowVisibility();
    if (m_redraw) m_view->viewport()->update();
}

bool FlexGrid::isSubtotal(int row) const { return validRow(row) && m_model->row(row).isNode; }

bool FlexGrid::hasOutlineChildren(int row) const
{
    // A node has children when the very next row is deeper; only such nodes react to a click on
    // the outline button in eventFilter.
    return isSubtotal(row) && validRow(row + 1) && m_model->row(row + 1).outlineLevel > m_model->row(row).outlineLevel;
}

void FlexGrid::setIsSubtotal(int row, bool node)
{
    if (!validRow(row)) return;
    m_model->rowRef(row).isNode = node;
    m_visibilityUsed = true;
    // Outline indentation and clicks switch on with the first node and stay on.
    m_outlineUsed = m_outlineUsed || node;
    updateRowVisibility();
    if (m_redraw) m_view->viewport()->update();
}

bool FlexGrid::isCollapsed(int row) const { return validRow(row) && m_model->row(row).collapsed; }

void FlexGrid::setIsCollapsed(int row, bool collapsed)
{
    // An unchanged state sends no collapsedChanged.
    if (!validRow(row) || m_model->row(row).collapsed == collapsed) return;
    m_model->rowRef(row).collapsed = collapsed;
    m_visibilityUsed = true;
    updateRowVisibility();
    if (m_redraw) m_view->viewport()->update();
    emit collapsedChanged(row, collapsed);
}

void FlexGrid::outline(int level)
{
    for (int r = fixedRows(); r < rows(); ++r) {
        FlexGridModel::Row &row = m_model->rowRef(r);
        // Nodes at the given level or deeper are collapsed and the others expanded; a negative
        // level expands every node. outline(1) keeps level-0 nodes open and collapses all deeper
        // nodes. Unlike setIsCollapsed, it emits no collapsedChanged.
        if (row.isNode) row.collapsed = level >= 0 && row.outlineLevel >= level;
    }
    m_visibilityUsed = true;
    updateRowVisibility();
    if (m_redraw) m_view->viewport()->update();
}

void FlexGrid::setOutlineCol(int col)
{
    if (validCol(col)) m_outlineCol = col;
}

bool FlexGrid::outlineActive() const { return m_outlineUsed; }

int FlexGrid::outlineIndentPx(int row) const
{
    // The indent leaves room for the button: level × 14 + 14 + 2 pixels, which is 44 at level 2.
    return validRow(row) ? m_model->row(row).outlineLevel * kOutlineIndent + kOutlineIndent + 2 : 0;
}

QRect FlexGrid::outlineButtonRect(int row, const QRect &cellRect) const
{
    // The 9-pixel button sits 3 pixels plus 14 per level from the cell's left edge, centred
    // vertically.
    const int x = cellRect.left() + 3 + rowOutlineLevel(row) * kOutlineIndent;
    return QRect(x, cellRect.center().y() - kOutlineButton / 2, kOutlineButton, kOutlineButton);
}

// ---- fixed columns -------------------------------------------------------------------
// The fixed columns stay in place while the others scroll: a second view over the same
// model and selection shows them on top of the main view's left edge.

void FlexGrid::updateFrozen()
{
    if (!m_redraw) {
        m_pending |= PendFrozen;
        return;
    }
    const int fc = fixedCols();
    if (fc == 0) {
        if (m_frozen) m_frozen->hide();
        return;
    }
    if (!m_frozen && !isVisible()) {
        // The view of the fixed columns is made when the grid is first shown (grids on pages
        // not yet opened never need it before).
        m_pending |= PendFrozen;
        return;
    }
    if (!m_frozen) {
        // The overlay is a child of the main view and shares its model and selection model, so a
        // selection shows in both; it takes no focus and has no scroll bars of its own.
        m_frozen = new QTableView(m_view);
        m_frozen->setModel(m_model);
        m_frozen->setSelectionModel(m_view->selectionModel());
        m_frozen->setItemDelegate(new FlexGridDelegate(this, m_frozen));  // its own: a delegate talks to every view it serves
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->verticalHeader()->hide();
        m_frozen->verticalHeader()->setMinimumSectionSize(1);
        m_frozen->horizontalHeader()->setMinimumSectionSize(0);
        m_frozen->horizontalHeader()->setSectionsClickable(true);
        m_frozen->horizontalHeader()->setHighlightSections(false);
        m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setFrameShape(QFrame::NoFrame);
        m_frozen->setWordWrap(false);
        m_frozen->setTextElideMode(Qt::ElideNone);
        m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_frozen->setVerticalScrollMode(m_view->verticalScrollMode());
        m_frozen->setMouseTracking(true);
        m_frozen->viewport()->installEventFilter(this);
        m_frozen->horizontalHeader()->viewport()->installEventFilter(this);
        m_view->viewport()->stackUnder(m_frozen);
        connect(m_frozen->horizontalHeader(), &QHeaderView::sectionClicked, this, &FlexGrid::onHeaderClicked);
        // The two vertical scroll bars drive each other; setValue with an equal value emits
        // nothing, so the pair settles.
        connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, m_view->verticalScrollBar(), &QAbstractSlider::setValue);
        connect(m_view->verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(), &QAbstractSlider::setValue);
        // Row heights and fixed column widths changed in the main view are copied to the overlay
        // while redraw is on.
        connect(m_view->verticalHeader(), &QHeaderView::sectionResized, this, [this](int idx, int, int size) {
            if (m_frozen && m_redraw) m_frozen->setRowHeight(idx, size);
        });
        connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int idx, int, int size) {
            if (m_frozen && m_redraw && idx < fixedCols()) {
                m_frozen->setColumnWidth(idx, size);
                updateFrozenGeometry();
            }
        });
        connect(m_view->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { updateFrozenGeometry(); });
        // Filtering the main view lets eventFilter catch its resizes and refit the overlay.
        m_view->installEventFilter(this);
        m_spansKnown = false;  // the new view has none yet
        markSpansDirty();
    }
    // Every call brings the overlay's settings, columns and rows in line with the main view, so
    // this path serves both creation and later changes.
    m_frozen->setSelectionBehavior(m_view->selectionBehavior());
    m_frozen->setSelectionMode(m_view->selectionMode());
    m_frozen->setFont(m_view->font());
    m_frozen->horizontalHeader()->setFont(m_view->horizontalHeader()->font());
    m_frozen->horizontalHeader()->setVisible(!m_view->horizontalHeader()->isHidden());
    QHeaderView *mh = m_view->horizontalHeader();
    for (int c = 0; c < cols(); ++c) {
        // The overlay shows only the fixed columns that the main view shows, at the same widths.
        const bool hide = c >= fc || mh->isSectionHidden(c);
        if (m_frozen->isColumnHidden(c) != hide) m_frozen->setColumnHidden(c, hide);
        if (!hide) m_frozen->setColumnWidth(c, mh->sectionSize(c));
    }
    QHeaderView *vh = m_view->verticalHeader(), *fh = m_frozen->verticalHeader();
    fh->setDefaultSectionSize(vh->defaultSectionSize());
    for (int r = 0; r < m_model->rowCount(); ++r) {
        // Heights are copied for visible rows only; the hidden state is copied both ways.
        if (fh->sectionSize(r) != vh->sectionSize(r) && !vh->isSectionHidden(r)) fh->resizeSection(r, vh->sectionSize(r));
        if (fh->isSectionHidden(r) != vh->isSectionHidden(r)) m_frozen->setRowHidden(r, vh->isSectionHidden(r));
    }
    m_frozen->show();
    updateFrozenGeometry();
}

void FlexGrid::updateFrozenGeometry()
{
    if (!m_frozen || m_frozen->isHidden() || fixedCols() == 0) return;
    int w = 0;
    // The overlay is exactly as wide as the visible fixed columns, placed inside the main view's
    // frame, as tall as header plus viewport, and scrolled to the main view's position.
    for (int c = 0; c < fixedCols(); ++c)
        if (!m_view->isColumnHidden(c)) w += m_view->columnWidth(c);
    const int fw = m_view->frameWidth();
    const int headerH = m_view->horizontalHeader()->isHidden() ? 0 : m_view->horizontalHeader()->height();
    m_frozen->horizontalHeader()->setFixedHeight(std::max(headerH, 0));
    m_frozen->setGeometry(fw, fw, w, m_view->viewport()->height() + headerH);
    m_frozen->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
}

// ---- switches ----------------------------------------------------------------------

void FlexGrid::setRedraw(bool on)
{
    if (on == m_redraw) return;
    m_redraw = on;
    if (!on) {
        // While redraw is off, the model collects changes in a batch and the view stops painting.
        m_model->beginBatch();
        m_view->setUpdatesEnabled(false);
        return;
    }
    // A batch with structural changes resets the model: applyViewState runs then. Otherwise
    // only what was put off while redraw was off is done now.
    if (!m_model->endBatch()) applyPending();
    m_view->setUpdatesEnabled(true);
}

void FlexGrid::applyPending()
{
    // Pending flags are cleared before the work, so calls made here with redraw on act directly
    // instead of setting flags again. Columns come before row heights, visibility before spans,
    // and the overlay last, because it copies the main view's state.
    const int pending = m_pending;
    m_pending = 0;
    if (pending & PendColumns) {
        const int dpiX = logicalDpiX();
        for (int c = 0; c < cols(); ++c) applyColumn(c, dpiX);
    }
    if (pending & PendRowHeights) applyRowHeights();
    if (pending & PendVisibility) {
        updateRowVisibility();
        m_spansDirty = m_spansDirty || m_mergeUsed;  // merges down a column skip hidden rows
    }
    if (m_mergeUsed && m_spansDirty) flushSpans();
    if (pending & PendCurrent) syncCurrentToView();
    if (pending & PendFrozen) updateFrozen();
}

void FlexGrid::applyViewState()
{
    if (!m_redraw) return;
    // A full pass makes any pending work unnecessary.
    m_pending = 0;
    QHeaderView *hh = m_view->horizontalHeader();
    // The header shows exactly when there are fixed rows.
    hh->setVisible(fixedRows() > 0);
    const int dpiX = logicalDpiX();
    for (int c = 0; c < cols(); ++c) applyColumn(c, dpiX);
    applyRowHeights();
    updateRowVisibility();
    if (m_mergeUsed) {
        m_spansDirty = true;
        flushSpans();
    }
    // A current row past the end, or on a grid without data rows, moves to the last data row or to
    // -1.
    if (m_row >= rows() || (m_row >= 0 && rows() <= fixedRows())) m_row = rows() > fixedRows() ? rows() - 1 : -1;
    syncCurrentToView();
    updateFrozen();
    // The sort indicator is restored from the remembered sort, with the direction taken from the
    // same parity rule as in onHeaderClicked.
    if (m_sortCol >= 0 && m_headerSort) hh->setSortIndicator(m_sortCol, m_sortOrder % 2 == 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

bool FlexGrid::editable() const { return m_model->editable; }

void FlexGrid::setEditable(bool on)
{
    m_model->editable = on;
    // Editing starts on a double-click, the edit key or any typed key.
    m_view->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                               : QAbstractItemView::NoEditTriggers);
}

double FlexGrid::fontSize() const { return m_view->font().pointSizeF(); }

void FlexGrid::setFontSize(double pt)
{
    QFont f = m_view->font();
    f.setPointSizeF(pt);
    m_view->setFont(f);
    // The header takes the same font; row heights and the overlay are then redone for the new
    // metrics.
    m_view->horizontalHeader()->setFont(f);
    m_view->verticalHeader()->setDefaultSectionSize(defaultRowHeightPx());
    applyRowHeights();
    updateFrozen();
}

void FlexGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Overlay creation put off by updateFrozen while the grid was hidden happens here.
    if (m_pending & PendFrozen) {
        m_pending &= ~PendFrozen;
        updateFrozen();
    }
}

void FlexGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A font set or inherited from outside also refreshes the default row height and the heights
    // derived from it.
    if (event->type() == QEvent::FontChange) {
        m_view->verticalHeader()->setDefaultSectionSize(defaultRowHeightPx());
        applyRowHeights();
    }
}

// ---- operations --------------------------------------------------------------------

void FlexGrid::addItem(const QString &tabText, int pos)
{
    QStringList cells = tabText.split(u'\t');
    // A negative or past-the-end position appends the row.
    const bool atEnd = pos < 0 || pos >= rows();
    // The view moves its current cell with the rows; the grid keeps its own and tells the view.
    m_settingCurrent = true;
    m_model->insertGridRow(atEnd ? rows() : pos, std::move(cells));
    m_settingCurrent = false;
    // With current row 5 and an insert at 3, the old row 5 becomes 6 and the current row follows
    // it; no rowColChanged is emitted, since the record is the same.
    if (!atEnd && m_row >= pos) {
        ++m_row;  // the same record stays current
        syncCurrentToView();
    }
}

void FlexGrid::removeItem(int row)
{
    if (!validRow(row)) return;
    const int oldRow = m_row;
    m_settingCurrent = true;
    m_model->removeGridRow(row);
    m_settingCurrent = false;
    // After a removal, rows below the removed one shift up, a row past the new end moves to the
    // last row, and a row in the fixed area moves to the first data row or -1. With one fixed row
    // and current row 5, removing row 3 leaves row 4 current.
    int r = oldRow;
    if (r > row) --r;
    if (r >= rows()) r = rows() - 1;
    if (r < fixedRows()) r = rows() > fixedRows() ? fixedRows() : -1;
    m_row = r;
    syncCurrentToView();
    // rowColChanged fires only when the number changed; removing the current row itself, when it
    // is not the last, keeps the number and sends nothing.
    if (r != oldRow) emit rowColChanged();
}

void FlexGrid::appendRows(QVector<QStringList> rowsToAdd)
{
    m_model->appendGridRows(std::move(rowsToAdd));
}

void FlexGrid::setDataRows(QVector<QStringList> rows)
{
    const int before = this->rows();
    m_model->replaceDataRows(std::move(rows));
    // Kept rows may lose a height, a hidden state, an outline level or a merge.
    if (this->rows() == before) applyViewState();
}

void FlexGrid::appendTabRows(const QStringList &tabTexts)
{
    QVector<QStringList> rs;
    rs.reserve(tabTexts.size());
    // Each text is split at tabs into one row's cells.
    for (const QString &t : tabTexts) rs.append(t.split(u'\t'));
    appendRows(std::move(rs));
}

int FlexGrid::findRow(const QString &text, int startRow, int col, bool caseSensitive, bool fullMatch) const
{
    if (!validCol(col)) return -1;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // A negative start row searches from the first data row. fullMatch compares whole texts;
    // otherwise a cell must start with the text. The result is -1 when no row matches or the
    // column is invalid.
    for (int r = startRow < 0 ? fixedRows() : startRow; r < rows(); ++r) {
        const QString t = m_model->text(r, col);
        if (fullMatch ? t.compare(text, cs) == 0 : t.startsWith(text, cs)) return r;
    }
    return -1;
}

void FlexGrid::autoSize(int c1, int c2, int extraTwips)
{
    // A negative c1 sizes all columns, a negative c2 sizes only c1, and c2 is clipped to the grid.
    if (c1 < 0) {
        c1 = 0;
        c2 = cols() - 1;
    } else if (c2 < 0) {
        c2 = c1;
    }
    c2 = std::min(c2, cols() - 1);
    const QFont &font = m_view->font();
    const QFont &headFont = m_view->horizontalHeader()->font();
    const QFontMetrics fm(font);
    const QFontMetrics hfm(headFont);
    const int dpiX = logicalDpiX();
    // Padding is 10 pixels plus extraTwips converted at the grid's DPI.
    const int pad = 10 + qRound(extraTwips * dpiX / 1440.0);
    // The grid keeps the advance table of the font it sized with last.
    if (!m_sizing.advance || font != m_sizing.font) {
        m_sizing.font = font;
        m_sizing.advance = &advancesOf(font);
    }
    // Headings keep their texts: the grid keeps the width of each column's heading.
    if (headFont != m_sizing.headFont) {
        m_sizing.headFont = headFont;
        m_sizing.heads.clear();
    }
    if (int(m_sizing.heads.size()) < cols())
        m_sizing.heads.resize(size_t(cols()), {QString(), -1});
    std::vector<qint16> &advance = *m_sizing.advance;
    auto widthOf = [&](const QString &t) { return textWidth(advance, fm, t); };
    auto headWidthOf = [&](int c, const QString &t) {
        auto &head = m_sizing.heads[size_t(c)];
        if (head.second < 0 || head.first != t)
            head = {t, hfm.horizontalAdvance(t)};
        return head.second;
    };
    c1 = std::max(c1, 0);
    if (c1 > c2) return;
    std::vector<int> widths(size_t(c2 - c1 + 1), 0);
    for (int c = c1; c <= c2; ++c)
        for (int r = 0; r < fixedRows(); ++r) {
            const QString t = m_model->text(r, c);
            // Fixed rows are measured with the header font plus 8 pixels; row 0's width is cached
            // per column and reused while the title is unchanged.
            widths[size_t(c - c1)] = std::max(widths[size_t(c - c1)], (r == 0 ? headWidthOf(c, t) : hfm.horizontalAdvance(t)) + 8);
        }
    const bool indented = outlineActive() && m_outlineCol >= c1 && m_outlineCol <= c2;
    for (int r = fixedRows(); r < rows(); ++r) {
        const QStringList &cells = m_model->row(r).cells;
        // A text repeated along the row (a merged run) is measured once.
        const QString *last = nullptr;
        int lastWidth = 0;
        for (int c = c1; c <= c2 && c < cells.size(); ++c) {
            if (cells[c].isEmpty()) continue;
            // Only adjacent cells are compared, so a text repeated after a different one is
            // measured again.
            if (!last || cells[c] != *last) {
                last = &cells[c];
                lastWidth = widthOf(cells[c]);
            }
            int &w = widths[size_t(c - c1)];
            // The outline column adds each row's indent to its text width.
            w = std::max(w, indented && c == m_outlineCol ? lastWidth + outlineIndentPx(r) : lastWidth);
        }
    }
    for (int c = c1; c <= c2; ++c) {
        // At 96 dpi, a widest text of 100 pixels with extraTwips 0 gives (100 + 10) × 1440 / 96 =
        // 1650 twips. The width is stored in the model, then applied to the view column by column.
        m_model->columnRef(c).widthTwips = qRound((widths[size_t(c - c1)] + pad) * 1440.0 / dpiX);
        applyColumn(c, dpiX);
    }
}

void FlexGrid::sort(int col, int order)
{
    if (!validCol(col) || order == SortNone) return;
    // Column and order are remembered for the header indicator that applyViewState restores.
    m_sortCol = col;
    m_sortOrder = order;
    m_model->sortRows(col, order);
}

void FlexGrid::onHeaderClicked(int section)
{
    if (!m_headerSort || !validCol(section)) return;
    // A click on the column sorted ascending asks for descending; any other click asks for
    // ascending. After beforeSort, a set cancel or an order of SortNone stops here.
    int order = (section == m_sortCol && m_sortOrder == SortGenericAscending) ? SortGenericDescending : SortGenericAscending;
    bool cancel = false;
    emit beforeSort(section, order, cancel);
    if (cancel || order == SortNone) return;
    sort(section, order);
    m_view->horizontalHeader()->setSortIndicatorShown(true);
    m_view->horizontalHeader()->setSortIndicator(section, order % 2 == 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    emit afterSort(section, order);
}

void FlexGrid::clear(bool withFormats)
{
    // Texts of all cells are cleared, fixed rows and their titles included. Formats are dropped
    // only with withFormats, with one change report for the whole grid.
    m_model->clearTexts(0, 0, rows() - 1, cols() - 1);
    if (withFormats) {
        for (int r = 0; r < rows(); ++r) m_model->rowRef(r).fmt.clear();
        m_model->cellsChanged(0, 0, rows() - 1, cols() - 1);
    }
}

void FlexGrid::clearRange(int r1, int c1, int r2, int c2)
{
    normRange(r1, c1, r2, c2);
    m_model->clearTexts(r1, c1, r2, c2);
}

void FlexGrid::editCell()
{
    // Only data cells are edited, and only while redraw is on.
    if (m_row < fixedRows() || !validCol(m_col) || !m_redraw) return;
    m_view->startEdit(m_model->index(m_row - fixedRows(), m_col));
}

bool FlexGrid::isEditing() const { return m_view->isEditing(); }

// ---- mouse and editor keys -----------------------------------------------------------

void FlexGrid::updateMouseCell(QTableView *source, const QPoint &pos, bool overHeader)
{
    if (overHeader) {
        // Over the header the mouse row is 0, the first fixed row, or -1 without fixed rows; the
        // column is the section under x.
        m_mouseRow = fixedRows() > 0 ? 0 : -1;
        m_mouseCol = source->horizontalHeader()->logicalIndexAt(pos.x());
        return;
    }
    const int r = source->rowAt(pos.y());
    // The mouse row is -1 when no row is under the pointer.
    m_mouseRow = r < 0 ? -1 : r + fixedRows();
    m_mouseCol = source->columnAt(pos.x());
}

bool FlexGrid::eventFilter(QObject *watched, QEvent *event)
{
    QTableView *source = nullptr;
    bool onHeader = false;
    if (watched == m_view->viewport()) {
        source = m_view;
    } else if (watched == m_view->horizontalHeader()->viewport()) {
        source = m_view;
        onHeader = true;
    } else if (m_frozen && watched == m_frozen->viewport()) {
        source = m_frozen;
    } else if (m_frozen && watched == m_frozen->horizontalHeader()->viewport()) {
        source = m_frozen;
        onHeader = true;
    } else if (watched == m_view && event->type() == QEvent::Resize) {
        // The overlay is refitted on the next turn of the event loop, after the resize has been
        // laid out.
        QTimer::singleShot(0, this, [this] { updateFrozenGeometry(); });
    }
    if (source) {
        const bool onCells = !onHeader;
        switch (event->type()) {
        case QEvent::MouseMove: {
            auto *me = static_cast<QMouseEvent *>(event);
            updateMouseCell(source, me->position().toPoint(), onHeader);
            emit mouseMoved(me->buttons(), me->modifiers(), me->position().toPoint().x(), me->position().toPoint().y());
            break;
        }
        case QEvent::MouseButtonPress: {
            auto *me = static_cast<QMouseEvent *>(event);
            updateMouseCell(source, me->position().toPoint(), onHeader);
            // A left press on a node's button in the outline column toggles the node and is
            // consumed, so the view does not also select the cell. The hit area is 2 pixels larger
            // on each side than the drawn button.
            if (onCells && me->button() == Qt::LeftButton && outlineActive() && m_mouseRow >= fixedRows()
                && m_mouseCol == m_outlineCol && hasOutlineChildren(m_mouseRow)) {
                const QRect cell = source->visualRect(m_model->index(m_mouseRow - fixedRows(), m_outlineCol));
                if (outlineButtonRect(m_mouseRow, cell).adjusted(-2, -2, 2, 2).contains(me->position().toPoint())) {
                    setIsCollapsed(m_mouseRow, !isCollapsed(m_mouseRow));
                    return true;
                }
            }
            emit mouseDown(me->button(), me->modifiers(), me->position().toPoint().x(), me->position().toPoint().y());
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto *me = static_cast<QMouseEvent *>(event);
            updateMouseCell(source, me->position().toPoint(), onHeader);
            emit mouseUp(me->button(), me->modifiers(), me->position().toPoint().x(), me->position().toPoint().y());
            if (me->button() == Qt::LeftButton) emit clicked();
            break;
        }
        case QEvent::MouseButtonDblClick: {
            auto *me = static_cast<QMouseEvent *>(event);
            updateMouseCell(source, me->position().toPoint(), onHeader);
            if (me->button() == Qt::LeftButton) emit doubleClicked();
            break;
        }
        case QEvent::Leave:
            m_mouseRow = m_mouseCol = -1;
            break;
        default:
            break;
        }
        // Mouse events are only observed and always go on to the view.
        return false;
    }
    // Editors are recognised by the flexGridEditor property. keyDownEdit is emitted first, and a
    // key of 0 is consumed.
    if (watched->property("flexGridEditor").toBool() && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        int key = ke->key();
        emit keyDownEdit(m_row, m_col, key, ke->modifiers());
        if (key == 0) return true;
        QString text = ke->text();
        if (!text.isEmpty() && text.at(0).isPrint()) {
            const QString typed = text;
            emit keyPressEdit(m_row, m_col, text);
            // After keyPressEdit, an emptied text drops the keystroke, and a changed text is
            // inserted into a line edit in place of the typed one; an unchanged text goes on to
            // the editor.
            if (text.isEmpty()) return true;
            if (text != typed) {
                if (auto *line = qobject_cast<QLineEdit *>(watched)) line->insert(text);
                return true;
            }
        }
        return false;
    }
    return QWidget::eventFilter(watched, event);
}
