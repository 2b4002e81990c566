/*
 * Stores the grid as a list of rows, each holding its cell texts and cell formats, plus the column
 * settings and the grid colours the data roles read. The first m_fixedRows rows are headings that
 * reach the view only through headerData, so model row = grid row - fixed rows. Texts and formats
 * grow lazily: a row keeps cells only up to its last written one, and reads past that give empty
 * text or the default format. Structural changes reset the model, except that between beginBatch
 * and endBatch the first one opens a single reset, and cell changes only set a dirty flag. Outside
 * a batch, data rows inserted or removed use the finer insert and remove signals.
 */
#include "ui/widgets/FlexGridModel.h"
#include <QBrush>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <climits>
#include <numeric>

FlexGridModel::FlexGridModel(QObject *parent) : QAbstractTableModel(parent) {}

int FlexGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid()) return 0;
    // Heading rows are not model rows: 10 grid rows with 1 fixed row give 9 model rows.
    return std::max(0, int(m_rows.size()) - m_fixedRows);
}

int FlexGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

// Values 0..8 pack the horizontal part as a/3 and the vertical part as a%3, so 7 gives right and
// vertically centred. Any other value is general: the text goes right when it starts with a digit,
// '-' or '.' and parses as a number once commas are removed, as "1,234.5" does; otherwise it goes
// left.
Qt::Alignment FlexGridModel::toQtAlign(int a, const QString &text)
{
    if (a < 0 || a > 8) {
        // General: numbers to the right, everything else to the left.
        bool num = false;
        if (!text.isEmpty() && (text.at(0).isDigit() || text.at(0) == u'-' || text.at(0) == u'.'))
            QString(text).remove(u',').toDouble(&num);
        return (num ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    static const Qt::Alignment h[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment v[3] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return h[a / 3] | v[a % 3];
}

// Out-of-range positions and cells past the stored end both read as empty text.
QString FlexGridModel::text(int row, int col) const
{
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= m_cols) return QString();
    const QStringList &cells = m_rows[row].cells;
    return col < cells.size() ? cells[col] : QString();
}

// The row must exist; a column past the stored formats gives a default format.
FlexGridModel::CellFormat FlexGridModel::cellFormat(int row, int col) const
{
    const Row &r = m_rows[row];
    return col < r.fmt.size() ? r.fmt[col] : CellFormat();
}

// The format list is first grown to the full column count, so the returned reference is to a
// stored entry.
FlexGridModel::CellFormat &FlexGridModel::cellFormatRef(int row, int col)
{
    Row &r = m_rows[row];
    if (r.fmt.size() < m_cols) r.fmt.resize(m_cols);
    return r.fmt[col];
}

// Grows the row's format list to the full column count, so the pointer gives at least m_cols
// entries.
FlexGridModel::CellFormat *FlexGridModel::rowFormats(int row)
{
    Row &r = m_rows[row];
    if (r.fmt.size() < m_cols) r.fmt.resize(m_cols);
    return r.fmt.data();
}

QVariant FlexGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) return QVariant();
    const int gr = index.row() + m_fixedRows, c = index.column();
    if (gr >= m_rows.size() || c >= m_cols) return QVariant();
    const Row &r = m_rows[gr];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return c < r.cells.size() ? r.cells[c] : QString();
    // Background precedence: the cell's own colour, then for fixed columns the fixed colour or the
    // palette's button brush, then the alternate colour on odd model rows, then the back colour.
    // No value leaves the view's own base colour.
    case Qt::BackgroundRole: {
        const CellFormat f = c < r.fmt.size() ? r.fmt[c] : CellFormat();
        if (f.back != NoColor) return QBrush(toQColor(f.back));
        if (c < m_fixedCols)
            return backColorFixed != NoColor ? QBrush(toQColor(backColorFixed)) : QGuiApplication::palette().button();
        // Alternation counts model rows, so the first data row always takes the plain back colour,
        // whatever the number of heading rows.
        if (backColorAlternate != NoColor && (index.row() % 2) == 1) return QBrush(toQColor(backColorAlternate));
        if (backColor != NoColor) return QBrush(toQColor(backColor));
        return QVariant();
    }
    case Qt::ForegroundRole: {
        const CellFormat f = c < r.fmt.size() ? r.fmt[c] : CellFormat();
        if (f.fore != NoColor) return QBrush(toQColor(f.fore));
        if (c < m_fixedCols && foreColorFixed != NoColor) return QBrush(toQColor(foreColorFixed));
        if (foreColor != NoColor) return QBrush(toQColor(foreColor));
        return QVariant();
    }
    // A cell alignment of -1 means unset and falls back to the column's; the text is passed along
    // for the general case.
    case Qt::TextAlignmentRole: {
        const CellFormat f = c < r.fmt.size() ? r.fmt[c] : CellFormat();
        const int a = f.align >= 0 ? f.align : m_columns[c].align;
        return QVariant::fromValue(toQtAlign(a, c < r.cells.size() ? r.cells[c] : QString()));
    }
    default:
        return QVariant();
    }
}

bool FlexGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole) return false;
    setText(index.row() + m_fixedRows, index.column(), value.toString());
    return true;
}

// Horizontal headers show every heading row joined by newlines, with colours and alignment taken
// from the last heading row. Vertical headers show the grid row number: with one fixed row, model
// row 0 shows 1.
QVariant FlexGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_cols || m_fixedRows == 0) {
        if (role == Qt::DisplayRole && orientation == Qt::Vertical) return section + m_fixedRows;
        return QVariant();
    }
    // The last heading row, bounded by the rows present; without any row nothing is shown.
    const int last = std::min(m_fixedRows, int(m_rows.size())) - 1;
    if (last < 0) return QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        QStringList lines;
        for (int r = 0; r <= last; ++r) lines << text(r, section);
        return lines.join(u'\n');
    }
    case Qt::ForegroundRole: {
        const CellFormat f = cellFormat(last, section);
        if (f.fore != NoColor) return QBrush(toQColor(f.fore));
        if (foreColorFixed != NoColor) return QBrush(toQColor(foreColorFixed));
        return QVariant();
    }
    case Qt::BackgroundRole: {
        const CellFormat f = cellFormat(last, section);
        if (f.back != NoColor) return QBrush(toQColor(f.back));
        if (backColorFixed != NoColor) return QBrush(toQColor(backColorFixed));
        return QVariant();
    }
    case Qt::TextAlignmentRole: {
        const CellFormat f = cellFormat(last, section);
        // Precedence: the cell's alignment, then the column's fixed alignment, then the column's
        // alignment. General or unset becomes 1 (left, centred), since a heading is never taken as
        // a number.
        int a = f.align >= 0 ? f.align : m_columns[section].fixedAlign;
        if (a < 0) a = m_columns[section].align;
        // A heading is text: the general alignment of a heading is to the left.
        return QVariant::fromValue(toQtAlign(a < 0 || a > 8 ? 1 : a, QString()));
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags FlexGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Fixed columns never become editable, even when the grid is.
    if (editable && index.column() >= m_fixedCols) f |= Qt::ItemIsEditable;
    return f;
}

// Outside a batch this opens a reset that endStructure closes at once. Inside a batch the reset is
// opened only on the first call, and it stays open until endBatch, since endStructure then does
// nothing.
void FlexGridModel::beginStructure()
{
    if (m_batch) {
        if (!m_batchReset) {
            m_batchReset = true;
            beginResetModel();
        }
        return;
    }
    beginResetModel();
}

void FlexGridModel::endStructure()
{
    if (!m_batch) endResetModel();
}

void FlexGridModel::beginBatch()
{
    m_batch = true;
}

// Returns true only when the batch reset the model. A batch with only cell changes ends with one
// header change and one dataChanged over every model cell instead.
bool FlexGridModel::endBatch()
{
    if (!m_batch) return false;
    m_batch = false;
    if (m_batchReset) {
        m_batchReset = false;
        m_batchDirty = false;
        endResetModel();
        return true;
    }
    if (m_batchDirty) {
        m_batchDirty = false;
        if (m_fixedRows > 0 && m_cols > 0) emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
        if (rowCount() > 0 && m_cols > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, m_cols - 1));
    }
    return false;
}

// Turns a grid range into view signals. Rows in the heading part raise headerDataChanged, and the
// data part is clipped and shifted to model rows. With 1 fixed row and 5 rows, rows 0..3 give a
// header change plus dataChanged for model rows 0..2.
void FlexGridModel::cellsChanged(int r1, int c1, int r2, int c2)
{
    if (m_batch) {
        m_batchDirty = true;
        return;
    }
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    c1 = std::max(c1, 0);
    c2 = std::min(c2, m_cols - 1);
    if (c1 > c2) return;
    if (r1 < m_fixedRows) emit headerDataChanged(Qt::Horizontal, c1, c2);
    const int m1 = std::max(r1, m_fixedRows) - m_fixedRows;
    const int m2 = std::min(r2, int(m_rows.size()) - 1) - m_fixedRows;
    if (m1 <= m2) emit dataChanged(index(m1, c1), index(m2, c2));
}

// Shrinking below the fixed count also lowers the fixed count, so headings never outnumber rows.
void FlexGridModel::setGridRows(int n)
{
    n = std::max(n, 0);
    if (n == m_rows.size()) return;
    beginStructure();
    m_rows.resize(n);
    if (m_fixedRows > n) m_fixedRows = n;
    endStructure();
}

void FlexGridModel::setGridCols(int n)
{
    n = std::max(n, 0);
    if (n == m_cols) return;
    beginStructure();
    // When columns shrink, stored texts and formats past the new count are cut. Growing needs no
    // work, because storage is lazy.
    if (n < m_cols) {
        for (Row &r : m_rows) {
            if (r.cells.size() > n) r.cells.resize(n);
            if (r.fmt.size() > n) r.fmt.resize(n);
        }
    }
    m_cols = n;
    m_columns.resize(n);
    if (m_fixedCols > n) m_fixedCols = n;
    endStructure();
}

void FlexGridModel::setFixedRows(int n)
{
    n = std::max(n, 0);
    if (n == m_fixedRows) return;
    beginStructure();
    // More heading rows than rows adds empty rows, so every heading row exists.
    if (n > m_rows.size()) m_rows.resize(n);
    m_fixedRows = n;
    endStructure();
}

void FlexGridModel::setFixedCols(int n)
{
    n = std::clamp(n, 0, m_cols);
    if (n == m_fixedCols) return;
    beginStructure();
    m_fixedCols = n;
    endStructure();
}

void FlexGridModel::setText(int row, int col, const QString &t)
{
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= m_cols) return;
    QStringList &cells = m_rows[row].cells;
    // An empty text past the stored end writes nothing, since the cell already reads empty. An
    // unchanged text raises no signal either.
    if (col >= cells.size()) {
        if (t.isEmpty()) return;
        cells.resize(col + 1);
    }
    if (cells[col] == t) return;
    cells[col] = t;
    cellsChanged(row, col, row, col);
}

// Only stored cells are emptied, and the lists keep their length. The row range is clipped here
// and the column range in cellsChanged.
void FlexGridModel::clearTexts(int r1, int c1, int r2, int c2)
{
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    r1 = std::max(r1, 0);
    r2 = std::min(r2, int(m_rows.size()) - 1);
    for (int r = r1; r <= r2; ++r) {
        QStringList &cells = m_rows[r].cells;
        for (int c = std::max(c1, 0); c <= c2 && c < cells.size(); ++c) cells[c].clear();
    }
    if (r1 <= r2) cellsChanged(r1, c1, r2, c2);
}

// Texts and back colours change only where they differ from what is stored. first and last track
// the changed columns, so one signal covers them all. Texts past the last column are dropped: from
// col 2 with 4 columns, only 2 texts are used. Returns false when nothing changed.
bool FlexGridModel::setRowCells(int row, int col, const QStringList &texts, const QVector<quint32> &backColors)
{
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= m_cols) return false;
    Row &r = m_rows[row];
    const int n = std::min(int(texts.size()), m_cols - col);
    const int nBack = std::min(int(backColors.size()), n);
    int first = INT_MAX, last = -1;
    auto touched = [&](int c) {
        first = std::min(first, c);
        last = std::max(last, c);
    };
    for (int i = 0; i < n; ++i) {
        const QString &t = texts[i];
        const int c = col + i;
        if (c >= r.cells.size()) {
            if (t.isEmpty()) continue;
            r.cells.resize(c + 1);
        }
        if (r.cells[c] == t) continue;
        r.cells[c] = t;
        touched(c);
    }
    for (int i = 0; i < nBack; ++i) {
        const int c = col + i;
        // An unformatted cell counts as NoColor, so passing NoColor for it changes nothing and
        // grows no format list.
        if ((c < r.fmt.size() ? r.fmt[c].back : NoColor) == backColors[i]) continue;
        if (r.fmt.size() < m_cols) r.fmt.resize(m_cols);
        r.fmt[c].back = backColors[i];
        touched(c);
    }
    if (last < 0) return false;
    cellsChanged(row, first, row, last);
    return true;
}

// The cells are cut to the column count and pos is clamped to 0..row count. Inside a batch, or
// among the heading rows, the insert goes through a reset; otherwise one model row is inserted.
void FlexGridModel::insertGridRow(int pos, QStringList cells)
{
    if (cells.size() > m_cols) cells.resize(m_cols);
    pos = std::clamp(pos, 0, int(m_rows.size()));
    Row r;
    r.cells = std::move(cells);
    if (m_batch || pos < m_fixedRows) {
        beginStructure();
        m_rows.insert(pos, std::move(r));
        endStructure();
        return;
    }
    const int mr = pos - m_fixedRows;
    beginInsertRows(QModelIndex(), mr, mr);
    m_rows.insert(pos, std::move(r));
    endInsertRows();
}

// With a different row count, the data rows are cut away and the new ones appended. With the same
// count, each data row becomes a fresh Row that holds only the new cells, so cell formats are
// dropped, and one dataChanged covers the data rows.
void FlexGridModel::replaceDataRows(QVector<QStringList> &&rows)
{
    const int first = m_fixedRows;
    if (rows.size() != m_rows.size() - first) {
        setGridRows(first);
        appendGridRows(std::move(rows));
        return;
    }
    // As many rows as before (a list shown again, the same period queried again): the views are
    // told of changed cells, not of a new model, and keep their layout.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        Row r;
        r.cells = std::move(rows[i]);
        if (r.cells.size() > m_cols) r.cells.resize(m_cols);
        m_rows[first + i] = std::move(r);
    }
    if (!rows.isEmpty()) cellsChanged(first, 0, int(m_rows.size()) - 1, m_cols - 1);
}

// Outside a batch the whole block raises one insert signal: with 1 fixed row and 4 rows, 3
// appended rows become model rows 3..5. Inside a batch it goes through the batch's reset.
void FlexGridModel::appendGridRows(QVector<QStringList> &&rows)
{
    if (rows.isEmpty()) return;
    const int first = int(m_rows.size());
    const bool signalInsert = !m_batch && first >= m_fixedRows;
    if (signalInsert)
        beginInsertRows(QModelIndex(), first - m_fixedRows, first - m_fixedRows + int(rows.size()) - 1);
    else
        beginStructure();
    m_rows.reserve(first + rows.size());
    for (QStringList &cells : rows) {
        if (cells.size() > m_cols) cells.resize(m_cols);
        Row r;
        r.cells = std::move(cells);
        m_rows.append(std::move(r));
    }
    if (signalInsert)
        endInsertRows();
    else
        endStructure();
}

// Removing a heading row goes through a reset, and the fixed count is lowered if rows run short.
void FlexGridModel::removeGridRow(int row)
{
    if (row < 0 || row >= m_rows.size()) return;
    if (m_batch || row < m_fixedRows) {
        beginStructure();
        m_rows.remove(row);
        if (m_fixedRows > m_rows.size()) m_fixedRows = int(m_rows.size());
        endStructure();
        return;
    }
    const int mr = row - m_fixedRows;
    beginRemoveRows(QModelIndex(), mr, mr);
    m_rows.remove(row);
    endRemoveRows();
}

namespace {
// Commas are removed and spaces trimmed before parsing, so " 1,200 " gives 1200.
bool numberOf(const QString &s, double &v)
{
    bool ok = false;
    v = QString(s).remove(u',').trimmed().toDouble(&ok);
    return ok;
}
}

// Orders 1..8 come in pairs, odd ascending and even descending. Descending flips the comparison
// rather than reversing the result, so the stable sort keeps equal rows in their earlier order
// either way. Generic order puts numbers, compared by value, before texts, and descending puts
// texts first. Numeric order counts texts as 0. 5/6 ignore case and 7/8 do not. Heading rows stay
// in place.
void FlexGridModel::sortRows(int col, int order)
{
    if (order <= 0 || order > 8 || col < 0 || col >= m_cols) return;
    const int first = m_fixedRows, n = int(m_rows.size()) - first;
    if (n < 2) return;
    struct Key { QString s; double v = 0; bool num = false; };
    std::vector<Key> keys(n);
    for (int i = 0; i < n; ++i) {
        keys[i].s = text(first + i, col);
        keys[i].num = numberOf(keys[i].s, keys[i].v);
        if (!keys[i].num && (order == 3 || order == 4)) keys[i].v = 0;  // numeric sort: text counts as 0
    }
    std::vector<int> idx(n);
    std::iota(idx.begin(), idx.end(), 0);
    const bool desc = order % 2 == 0;
    auto cmp = [&](int a, int b) -> int {
        const Key &x = keys[a], &y = keys[b];
        switch (order) {
        case 1: case 2:
            if (x.num && y.num) return x.v < y.v ? -1 : x.v > y.v ? 1 : 0;
            if (x.num != y.num) return x.num ? -1 : 1;  // numbers before texts
            return QString::compare(x.s, y.s, Qt::CaseSensitive);
        case 3: case 4:
            return x.v < y.v ? -1 : x.v > y.v ? 1 : 0;
        case 5: case 6:
            return QString::compare(x.s, y.s, Qt::CaseInsensitive);
        default:
            return QString::compare(x.s, y.s, Qt::CaseSensitive);
        }
    };
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
        const int c = cmp(a, b);
        return desc ? c > 0 : c < 0;
    });
    // Whole rows are moved by the index permutation, so formats travel with their texts. Since any
    // row may move, the views are reset.
    beginStructure();
    QVector<Row> sorted;
    sorted.reserve(n);
    for (int i : idx) sorted.append(std::move(m_rows[first + i]));
    for (int i = 0; i < n; ++i) m_rows[first + i] = std::move(sorted[i]);
    endStructure();
}
