#pragma once
// Table model behind FlexGrid: the grid's rows (heading rows included) as string
// arrays with their row attributes, the column attributes, and sparse per-cell
// formats. Rows 0 .. fixedRows-1 are the heading rows; the model shows the rows
// from fixedRows on as its rows and the heading rows as the horizontal header.
//
// Changes made while the grid's redraw switch is off are batched: the first
// change of the row or column structure opens one model reset, plain cell
// changes are announced once, when redraw is switched back on.
#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QVariant>
#include <QVector>

class FlexGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr quint32 NoColor = 0xFFFFFFFFu;

    struct CellFormat
    {
        quint32 back = NoColor;
        quint32 fore = NoColor;
        qint8 align = -1;  // FlexGrid::Alignment, -1 = the column's
    };
    struct Row
    {
        QStringList cells;          // may be shorter than the column count: missing cells are empty
        QVector<CellFormat> fmt;    // empty, or one entry per column
        QVariant data;
        int heightTwips = -1;       // -1 = default height
        qint16 outlineLevel = 0;
        bool isNode = false;
        bool collapsed = false;
        bool merge = false;
        bool hidden = false;        // hidden by the program (outline hiding comes on top)
    };
    struct Column
    {
        int widthTwips = -1;        // -1 = default width
        int align = 9;              // FlexGrid::AlignGeneral
        int fixedAlign = -1;        // -1 = same as align
        bool hidden = false;
        bool merge = false;         // equal cells merge down the column
        QVariant data;
        int dataType = 0;
        QString format;
    };

    explicit FlexGridModel(QObject *parent = nullptr);

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Grid rows (heading rows included).
    int gridRows() const { return int(m_rows.size()); }
    int gridCols() const { return m_cols; }
    int fixedRows() const { return m_fixedRows; }
    int fixedCols() const { return m_fixedCols; }
    void setGridRows(int n);
    void setGridCols(int n);
    void setFixedRows(int n);
    void setFixedCols(int n);

    QString text(int row, int col) const;
    void setText(int row, int col, const QString &text);
    void insertGridRow(int pos, QStringList cells);
    void appendGridRows(QVector<QStringList> &&rows);
    // The rows below the fixed ones replaced by new rows of default format.
    void replaceDataRows(QVector<QStringList> &&rows);
    void removeGridRow(int row);
    void clearTexts(int r1, int c1, int r2, int c2);
    // Texts and back colours of the cells of one row from col on; false when nothing changed.
    bool setRowCells(int row, int col, const QStringList &texts, const QVector<quint32> &backColors);

    const Row &row(int r) const { return m_rows[r]; }
    Row &rowRef(int r) { return m_rows[r]; }
    const Column &column(int c) const { return m_columns[c]; }
    Column &columnRef(int c) { return m_columns[c]; }
    CellFormat cellFormat(int row, int col) const;
    CellFormat &cellFormatRef(int row, int col);
    // The formats of a row, one per column.
    CellFormat *rowFormats(int row);

    // Stable sort of the data rows by the texts of one column.
    void sortRows(int col, int order);

    // Colours and look used by data()
    quint32 backColor = NoColor;          // NoColor = the palette's base
    quint32 backColorAlternate = NoColor; // NoColor = no alternation
    quint32 backColorFixed = NoColor;     // NoColor = the palette's button colour
    quint32 foreColor = NoColor;
    quint32 foreColorFixed = NoColor;
    bool editable = false;

    // Redraw switch batching
    void beginBatch();
    // True when the batch ended in a model reset.
    bool endBatch();
    bool inBatch() const { return m_batch; }
    // Announces a change of cells (or of the heading rows) of grid rows r1..r2.
    void cellsChanged(int r1, int c1, int r2, int c2);

    static QColor toQColor(quint32 bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }
    static Qt::Alignment toQtAlign(int flexAlign, const QString &text);

private:
    // Opens a structural change: a model reset, or inside a batch the batch's one reset.
    void beginStructure();
    void endStructure();

    QVector<Row> m_rows;
    QVector<Column> m_columns;
    int m_cols = 0;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    bool m_batch = false;
    bool m_batchReset = false;
    bool m_batchDirty = false;
};
