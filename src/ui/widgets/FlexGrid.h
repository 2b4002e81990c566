#pragma once
// FlexGrid: the spreadsheet-like grid of every list of the program.
//
// A QTableView over FlexGridModel. Row and column numbers are grid numbers: the
// first fixedRows() rows are the heading rows (shown as the table's header; row 0
// is the heading of a grid with one fixed row), data rows follow. Colours are
// 0xBBGGRR values, widths and heights twips, font sizes points. Fixed columns stay
// in place while the other columns scroll.
//
// Properties and operations of the grid, and their names here:
//   Rows / Cols / FixedRows / FixedCols     rows(), setRows(), cols(), setCols(), fixedRows(), setFixedRows(), fixedCols(), setFixedCols()
//   FormatString ("<a|^b|>c")               setFormatString(), formatString()
//   TextMatrix(r, c), Text                  textMatrix(), setTextMatrix(), text(), setText()
//   Cell back / fore colour over a range    setCellBackColor(), setCellForeColor(), cellBackColor(), cellForeColor()
//   Cell alignment over a range             setCellAlignment(), cellAlignment()
//   BackColor, BackColorAlternate, ...      setBackColor(), setBackColorAlternate(), setBackColorFixed(), setForeColor(), setForeColorFixed()
//   ColWidth (twips), ColAlignment          colWidth(), setColWidth(), colAlignment(), setColAlignment()
//   FixedAlignment                          fixedAlignment(), setFixedAlignment()
//   ColHidden, ColData (the column tag)     colHidden(), setColHidden(), colData(), setColData()
//   ColDataType, ColFormat                  colDataType(), setColDataType(), colFormat(), setColFormat()
//   RowHeight (twips), RowData, RowHidden   rowHeight(), setRowHeight(), rowData(), setRowData(), rowHidden(), setRowHidden()
//   Row, Col, RowSel/ColSel, TopRow         row(), setRow(), col(), setCol(), setSelection(), selectedRange(), topRow(), setTopRow()
//   MouseRow, MouseCol                      mouseRow(), mouseCol()
//   MergeCells (whole grid), MergeRow(r)    setMergeCells(), mergeCells(), setMergeRow(), mergeRow(), mergedRange()
//   MergeCol(c)                             setMergeCol(), mergeCol()
//   RowOutlineLevel, IsSubtotal (node),     rowOutlineLevel(), setRowOutlineLevel(), isSubtotal(), setIsSubtotal(),
//   IsCollapsed, Outline(level)             isCollapsed(), setIsCollapsed(), outline(), setOutlineCol()
//   Redraw, Editable, FontSize              redraw(), setRedraw(), editable(), setEditable(), fontSize(), setFontSize()
//   Tag                                     tag(), setTag()
//   AddItem(text[, pos]), RemoveItem(r)     addItem(), removeItem(); bulk: appendRows(), appendTabRows()
//   FindRow(text, start, col)               findRow()
//   AutoSize(c1[, c2])                      autoSize()
//   Sort on a column                        sort(); header clicks sort when setHeaderSort(true)
//   Clear                                   clear(), clearRange()
// Events (signals; the reference arguments are answers of the handler, so connect
// them directly, never queued):
//   Click, DblClick                         clicked(), doubleClicked()
//   MouseMove, MouseDown, MouseUp           mouseMoved(), mouseDown(), mouseUp()
//   RowColChange                            rowColChanged()
//   BeforeEdit (may refuse)                 beforeEdit(row, col, cancel&)
//   ValidateEdit (may refuse the text)      validateEdit(row, col, text&, cancel&)
//   AfterEdit                               afterEdit(row, col)
//   KeyDownEdit / KeyPressEdit              keyDownEdit(row, col, key&, modifiers), keyPressEdit(row, col, text&)
//   KeyDown in the grid                     keyDown(key&, modifiers)
//   BeforeSort (may cancel) / AfterSort     beforeSort(col, order&, cancel&), afterSort(col, order)
//   Outline node toggled                    collapsedChanged(row, collapsed)
#include <QFont>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <array>
#include <utility>
#include <vector>

class FlexGridModel;
class FlexGridView;
class QTableView;

class FlexGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr quint32 NoColor = 0xFFFFFFFFu;

    // Alignments (the column and cell alignment values of the grid).
    enum Alignment {
        AlignLeftTop = 0, AlignLeftCenter = 1, AlignLeftBottom = 2,
        AlignCenterTop = 3, AlignCenterCenter = 4, AlignCenterBottom = 5,
        AlignRightTop = 6, AlignRightCenter = 7, AlignRightBottom = 8,
        AlignGeneral = 9  // texts left, numbers right
    };
    // Sort orders.
    enum SortOrder {
        SortNone = 0, SortGenericAscending = 1, SortGenericDescending = 2,
        SortNumericAscending = 3, SortNumericDescending = 4,
        SortStringNoCaseAscending = 5, SortStringNoCaseDescending = 6,
        SortStringAscending = 7, SortStringDescending = 8
    };
    enum SelectionMode { SelectFree, SelectByRow };

    explicit FlexGrid(QWidget *parent = nullptr);
    ~FlexGrid() override;

    // Shape
    int rows() const;
    void setRows(int n);
    int cols() const;
    void setCols(int n);
    int fixedRows() const;
    void setFixedRows(int n);
    int fixedCols() const;
    void setFixedCols(int n);
    // Column titles separated by "|", each optionally led by "<", "^" or ">" (left,
    // centre, right alignment of the column). Sets the column count and heading row 0
    // (one fixed row when there was none). Text after ";" gives the texts of column 0
    // in the rows below the heading.
    void setFormatString(const QString &fmt);
    QString formatString() const;

    // Texts
    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    QString text() const;              // the current cell
    void setText(const QString &text);
    // Texts of a row, as one text with the cells separated by TAB.
    QString rowText(int row) const;
    // Texts and back colours of the cells of one row from col on (backColors may be
    // shorter than texts: the rest keep theirs). Cells already holding a value keep it
    // untouched; one change of the row is announced.
    void setRowCells(int row, int col, const QStringList &texts, const QVector<quint32> &backColors = {});

    // Cell formats over a range (r2/c2 < 0: the same as r1/c1). NoColor clears.
    void setCellBackColor(int r1, int c1, int r2, int c2, quint32 bgr);
    void setCellForeColor(int r1, int c1, int r2, int c2, quint32 bgr);
    void setCellAlignment(int r1, int c1, int r2, int c2, int align);
    quint32 cellBackColor(int row, int col) const;   // NoColor when not set
    quint32 cellForeColor(int row, int col) const;
    int cellAlignment(int row, int col) const;       // the column's when not set

    // Grid colours (NoColor = the system colour; an alternate colour of NoColor = no alternation)
    quint32 backColor() const;
    void setBackColor(quint32 bgr);
    quint32 backColorAlternate() const;
    void setBackColorAlternate(quint32 bgr);
    void setBackColorFixed(quint32 bgr);
    void setForeColor(quint32 bgr);
    void setForeColorFixed(quint32 bgr);

    // Columns
    int colWidth(int col) const;                 // twips
    void setColWidth(int col, int twips);        // col -1: all columns
    int colAlignment(int col) const;
    void setColAlignment(int col, int align);    // col -1: all columns
    int fixedAlignment(int col) const;
    void setFixedAlignment(int col, int align);  // col -1: all columns
    bool colHidden(int col) const;
    void setColHidden(int col, bool hidden);
    QVariant colData(int col) const;
    void setColData(int col, const QVariant &tag);
    int colDataType(int col) const;
    void setColDataType(int col, int type);
    QString colFormat(int col) const;
    void setColFormat(int col, const QString &format);
    void setExtendLastCol(bool on);

    // Rows
    int rowHeight(int row) const;                // twips
    void setRowHeight(int row, int twips);       // row -1: all rows (the default height)
    QVariant rowData(int row) const;
    void setRowData(int row, const QVariant &data);
    bool rowHidden(int row) const;               // hidden by the program or inside a collapsed node
    void setRowHidden(int row, bool hidden);
    bool rowVisible(int row) const { return !rowHidden(row); }

    // Current cell, selection, pointer
    int row() const { return m_row; }            // -1 when there is no current row
    void setRow(int row);
    int col() const { return m_col; }
    void setCol(int col);
    void setCurrentCell(int row, int col);
    void setSelection(int r1, int c1, int r2, int c2);
    void selectedRange(int &r1, int &c1, int &r2, int &c2) const;
    void setSelectionMode(SelectionMode mode);
    int topRow() const;
    void setTopRow(int row);
    void showCell(int row, int col);
    int mouseRow() const { return m_mouseRow; }  // -1 when the pointer is not over a row
    int mouseCol() const { return m_mouseCol; }

    // Merging of identical adjacent cells along a row: every row (setMergeCells) or
    // the rows marked with setMergeRow. Empty cells never merge; runs stop at hidden
    // columns and at the border of the fixed columns.
    bool mergeCells() const { return m_mergeAll; }
    void setMergeCells(bool all);
    bool mergeRow(int row) const;
    void setMergeRow(int row, bool merge);        // row -1: all rows present
    // First and last column of the merged run holding (row, col); a lone cell gives col..col.
    void mergedRange(int row, int col, int &c1, int &c2) const;
    // Merging of identical cells down a column, among the data rows. Empty cells never
    // merge; runs stop at hidden rows and at cells already merged along their row.
    bool mergeCol(int col) const;
    void setMergeCol(int col, bool merge);

    // Outline tree
    int rowOutlineLevel(int row) const;
    void setRowOutlineLevel(int row, int level);
    bool isSubtotal(int row) const;               // a tree node
    // A node with rows under it (the next row is deeper): only such a node shows an expand box.
    bool hasOutlineChildren(int row) const;
    void setIsSubtotal(int row, bool node);
    bool isCollapsed(int row) const;
    void setIsCollapsed(int row, bool collapsed); // collapsing a node hides the rows below it of a deeper level
    void outline(int level);                      // nodes of this level and deeper collapsed, the others expanded; -1 expands all
    int outlineCol() const { return m_outlineCol; }
    void setOutlineCol(int col);

    // Switches
    bool redraw() const { return m_redraw; }
    void setRedraw(bool on);
    // Redraw off for a scope, then back as it was: several changes in a row reach the view once.
    struct RedrawPause
    {
        FlexGrid *grid;
        bool was;
        explicit RedrawPause(FlexGrid *g) : grid(g), was(g->redraw()) { grid->setRedraw(false); }
        ~RedrawPause() { grid->setRedraw(was); }
        RedrawPause(const RedrawPause &) = delete;
        RedrawPause &operator=(const RedrawPause &) = delete;
    };
    bool editable() const;
    void setEditable(bool on);
    double fontSize() const;
    void setFontSize(double pt);
    QString tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }
    // A header click sorts the column (after beforeSort, unless refused).
    void setHeaderSort(bool on) { m_headerSort = on; }
    bool headerSort() const { return m_headerSort; }

    // Operations
    // Adds a row from TAB-separated cell texts at the end (pos < 0) or before row pos.
    void addItem(const QString &tabText, int pos = -1);
    void removeItem(int row);
    // Bulk append: one string list per row (cells from column 0), one model change.
    void appendRows(QVector<QStringList> rows);
    // Every row below the fixed ones replaced by these (cells from column 0, default formats).
    void setDataRows(QVector<QStringList> rows);
    void appendTabRows(const QStringList &tabTexts);
    // First row from startRow on whose cell in col equals the text; -1 when none.
    int findRow(const QString &text, int startRow = -1, int col = 0, bool caseSensitive = true, bool fullMatch = true) const;
    // Sizes the columns c1..c2 (c2 < 0: only c1; c1 < 0: all) to their widest text, plus extra twips.
    void autoSize(int c1 = -1, int c2 = -1, int extraTwips = 0);
    // Sorts the data rows on the column (rows keep their formats and attributes).
    void sort(int col, int order = SortGenericAscending);
    // Empties every cell text (formats too when withFormats).
    void clear(bool withFormats = true);
    void clearRange(int r1, int c1, int r2, int c2);
    // Starts the cell editor on the current cell (after beforeEdit).
    void editCell();
    bool isEditing() const;

    // Conversions
    int twipsToPixelsX(int twips) const;
    int pixelsToTwipsX(int px) const;
    int twipsToPixelsY(int twips) const;
    int pixelsToTwipsY(int px) const;

    QTableView *view() const;
    FlexGridModel *model() const { return m_model; }

signals:
    void clicked();
    void doubleClicked();
    void mouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void rowColChanged();
    void beforeEdit(int row, int col, bool &cancel);
    void validateEdit(int row, int col, QString &text, bool &cancel);
    void afterEdit(int row, int col);
    void keyDownEdit(int row, int col, int &key, Qt::KeyboardModifiers modifiers);
    void keyPressEdit(int row, int col, QString &text);
    void keyDown(int &key, Qt::KeyboardModifiers modifiers);
    void beforeSort(int col, int &order, bool &cancel);
    void afterSort(int col, int order);
    void collapsedChanged(int row, bool collapsed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class FlexGridView;
    friend class FlexGridDelegate;
    bool validRow(int r) const;
    bool validCol(int c) const;
    void normRange(int &r1, int &c1, int &r2, int &c2) const;
    void applyViewState();          // everything the view keeps itself, after a model reset
    void applyPending();            // what was put off while redraw was off, after a batch without reset
    void applyColumn(int col, int dpiX = 0);
    void applyRowHeights();
    void updateRowVisibility();
    void markSpansDirty();
    void flushSpans();
    void computeRuns(int row, QVector<QPair<int, int>> &runs) const;
    void syncCurrentToView();
    void setCurrentInternal(int row, int col, bool fromView);
    void onHeaderClicked(int section);
    void updateMouseCell(QTableView *source, const QPoint &viewportPos, bool overHeader);
    void updateFrozen();
    void updateFrozenGeometry();
    bool outlineActive() const;
    int outlineIndentPx(int row) const;
    QRect outlineButtonRect(int row, const QRect &cellRect) const;
    int defaultRowHeightPx() const;

    FlexGridModel *m_model = nullptr;
    FlexGridView *m_view = nullptr;
    QTableView *m_frozen = nullptr;  // the fixed columns, kept in place over the view
    class FlexGridDelegate *m_delegate = nullptr;
    int m_row = -1;
    int m_col = 0;
    int m_mouseRow = -1;
    int m_mouseCol = -1;
    bool m_redraw = true;
    bool m_mergeAll = false;
    bool m_spansDirty = false;
    bool m_spanFlushQueued = false;
    bool m_headerSort = false;
    int m_sortCol = -1;
    int m_sortOrder = SortNone;
    int m_outlineCol = 0;
    bool m_visibilityUsed = false;  // rows were hidden or outlined: visibility passes are needed
    bool m_outlineUsed = false;     // a tree node exists: the outline column shows the tree
    bool m_mergeUsed = false;       // merging was switched on: spans are kept
    int m_defaultRowTwips = -1;
    // Work put off while redraw is off (a batch that resets the model redoes everything); the
    // view of the fixed columns is also put off until the grid is first shown.
    enum Pending { PendColumns = 1, PendRowHeights = 2, PendVisibility = 4, PendCurrent = 8, PendFrozen = 16 };
    int m_pending = 0;
    // The spans last given to the views (row in the model, column, rows, columns, in order); unknown
    // after a model reset or a change of rows, when they are set afresh.
    QVector<std::array<int, 4>> m_spans;
    bool m_spansKnown = false;
    // The character widths autoSize measured with, for the fonts it last used.
    struct Sizing
    {
        QFont font, headFont;
        std::vector<qint16> *advance = nullptr;
        std::vector<std::pair<QString, int>> heads;  // per column: the heading text and its width (-1: none)
    } m_sizing;
    bool m_settingCurrent = false;
    QString m_tag;
};
