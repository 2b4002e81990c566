// FlexGrid: shape and format strings, TAB rows, bulk loading with drawing off,
// merging, outline, hidden columns, colours, sorting and editing events, and a
// screenshot of a grid with merged, coloured Chinese cells.
#include "ui/widgets/FlexGrid.h"
#include "ui/widgets/FlexGridModel.h"
#include "TestSupport.h"
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

class tst_FlexGrid : public QObject
{
    Q_OBJECT
private:
    // A shown grid with heading row "代碼|名稱|金額|" and the given TAB rows.
    static void fill(FlexGrid &g, const QStringList &rows)
    {
        g.setFormatString(QStringLiteral("<代碼|<名稱|>金額|"));
        g.setRows(1);
        for (const QString &r : rows) g.addItem(r);
    }
    static QColor cellBrush(FlexGrid &g, int row, int col, int role)
    {
        return g.model()->index(row - g.fixedRows(), col).data(role).value<QBrush>().color();
    }
    static QString column(const FlexGrid &g, int col)
    {
        QStringList out;
        for (int r = g.fixedRows(); r < g.rows(); ++r) out << g.textMatrix(r, col);
        return out.join(u',');
    }

private slots:
    void initTestCase()
    {
        QApplication::setFont(QFont(QStringLiteral("AR PL UMing TW"), 10));
    }

    void formatString_data()
    {
        QTest::addColumn<QString>("fmt");
        QTest::addColumn<int>("cols");
        QTest::addColumn<QStringList>("heads");
        QTest::addColumn<QList<int>>("aligns");
        QTest::addColumn<int>("rows");
        QTest::newRow("weekdays centred") << QStringLiteral("^週日|^週一|^週二") << 3
            << QStringList{"週日", "週一", "週二"} << QList<int>{4, 4, 4} << 1;
        QTest::newRow("empty first and last column") << QStringLiteral("|狀態|>金額|") << 4
            << QStringList{"", "狀態", "金額", ""} << QList<int>{9, 9, 7, 9} << 1;
        QTest::newRow("row titles after semicolon") << QStringLiteral("<廳別|^11:00;牡丹|玫瑰") << 2
            << QStringList{"廳別", "11:00"} << QList<int>{1, 4} << 3;
    }
    void formatString()
    {
        QFETCH(QString, fmt);
        QFETCH(int, cols);
        QFETCH(QStringList, heads);
        QFETCH(QList<int>, aligns);
        QFETCH(int, rows);
        FlexGrid g;
        g.setFormatString(fmt);
        QCOMPARE(g.cols(), cols);
        QCOMPARE(g.fixedRows(), 1);
        QCOMPARE(g.rows(), rows);
        for (int c = 0; c < cols; ++c) {
            QCOMPARE(g.textMatrix(0, c), heads[c]);
            QCOMPARE(g.colAlignment(c), aligns[c]);
            QCOMPARE(g.model()->headerData(c, Qt::Horizontal).toString(), heads[c]);
        }
        if (rows == 3) {
            QCOMPARE(g.textMatrix(1, 0), QStringLiteral("牡丹"));
            QCOMPARE(g.textMatrix(2, 0), QStringLiteral("玫瑰"));
        }
    }

    void addItemAndRemoveItem()
    {
        FlexGrid g;
        fill(g, {QStringLiteral("A\t甲\t10\t"), QStringLiteral("B\t乙\t20\t"), QStringLiteral("C\t丙\t30\t")});
        QCOMPARE(g.rows(), 4);
        QCOMPARE(g.rowText(1), QStringLiteral("A\t甲\t10\t"));
        // Cells beyond the column count are dropped, missing ones stay empty.
        g.addItem(QStringLiteral("D\t丁\t40\t\textra"));
        g.addItem(QStringLiteral("E"));
        QCOMPARE(g.rowText(4), QStringLiteral("D\t丁\t40\t"));
        QCOMPARE(g.textMatrix(5, 2), QString());
        // Inserting above the current row keeps the same record current.
        g.setRow(2);
        g.addItem(QStringLiteral("X\t新\t0\t"), 1);
        QCOMPARE(g.textMatrix(1, 0), QStringLiteral("X"));
        QCOMPARE(g.row(), 3);
        QCOMPARE(g.textMatrix(g.row(), 0), QStringLiteral("B"));
        QCOMPARE(column(g, 0), QStringLiteral("X,A,B,C,D,E"));
        // Removing a row above the current one keeps the record; removing the current row
        // leaves the next one current; removing the last data rows leaves no current row.
        g.removeItem(1);
        QCOMPARE(g.textMatrix(g.row(), 0), QStringLiteral("B"));
        g.removeItem(g.row());
        QCOMPARE(g.textMatrix(g.row(), 0), QStringLiteral("C"));
        g.setRow(g.rows() - 1);
        g.removeItem(g.row());
        QCOMPARE(g.row(), g.rows() - 1);
        g.setRows(g.fixedRows());
        QCOMPARE(g.row(), -1);
        QCOMPARE(g.view()->model()->rowCount(), 0);
    }

    void noHeadingRows()
    {
        // A one-column list without headings: every row is a data row, row 0 included.
        FlexGrid g;
        g.setCols(1);
        g.setRows(0);
        g.addItem(QStringLiteral("甲"));
        g.addItem(QStringLiteral("乙"));
        QCOMPARE(g.rows(), 2);
        QCOMPARE(g.view()->model()->rowCount(), 2);
        QVERIFY(g.view()->horizontalHeader()->isHidden());
        QCOMPARE(g.findRow(QStringLiteral("甲")), 0);
        g.setRow(0);
        QCOMPARE(g.view()->currentIndex().row(), 0);
        // Making the first row a heading takes it out of the data rows.
        g.setFixedRows(1);
        QVERIFY(!g.view()->horizontalHeader()->isHidden());
        QCOMPARE(g.view()->model()->rowCount(), 1);
        QCOMPARE(g.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("甲"));
        QCOMPARE(g.row(), 1);
        QCOMPARE(g.findRow(QStringLiteral("甲")), -1);
    }

    void bulkLoadWithRedrawOffResetsOnce()
    {
        FlexGrid g;
        g.resize(600, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        fill(g, {});
        QSignalSpy inserted(g.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(g.model(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(g.model(), &QAbstractItemModel::modelReset);
        g.setRedraw(false);
        for (int i = 0; i < 300; ++i) {
            g.addItem(QStringLiteral("%1\t名稱%1\t%2\t").arg(i).arg(i * 10));
            g.setCellBackColor(g.rows() - 1, 0, -1, -1, 0x00FFFF);
        }
        QVector<QStringList> bulk;
        for (int i = 300; i < 1000; ++i) bulk.append({QString::number(i), QStringLiteral("名稱%1").arg(i), QString::number(i * 10), QString()});
        g.appendRows(bulk);
        g.setRow(1);
        QCOMPARE(reset.count(), 0);  // nothing reaches the view while drawing is off
        g.setRedraw(true);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(g.rows(), 1001);
        QCOMPARE(g.view()->model()->rowCount(), 1000);
        QCOMPARE(g.textMatrix(1000, 1), QStringLiteral("名稱999"));
        QCOMPARE(g.view()->currentIndex().row(), 0);
        QCOMPARE(cellBrush(g, 300, 0, Qt::BackgroundRole), QColor(255, 255, 0));

        // With drawing on, a bulk append is one insertion.
        g.appendTabRows({QStringLiteral("a\tb\t1\t"), QStringLiteral("c\td\t2\t")});
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(g.view()->model()->rowCount(), 1002);
    }

    // Rows replaced by as many rows keep the model (no reset reaches the view) but not the old
    // rows' formats; another number of rows is a new model as before.
    void dataRowsReplaced()
    {
        FlexGrid g;
        g.resize(600, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        fill(g, {QStringLiteral("A\t甲\t1\t"), QStringLiteral("B\t乙\t2\t"), QStringLiteral("C\t丙\t3\t")});
        g.setCellBackColor(2, 0, 2, 2, 0x00FFFF);
        g.setRowHidden(3, true);
        g.setRowHeight(1, 900);
        g.setMergeRow(2, true);
        QSignalSpy reset(g.model(), &QAbstractItemModel::modelReset);
        g.setDataRows({{QStringLiteral("X"), QStringLiteral("戊"), QStringLiteral("7")},
                       {QStringLiteral("Y"), QStringLiteral("己"), QStringLiteral("8")},
                       {QStringLiteral("Z"), QStringLiteral("庚"), QStringLiteral("9"), QStringLiteral("extra"), QStringLiteral("more")}});
        QCOMPARE(reset.count(), 0);
        QCOMPARE(g.rows(), 4);
        QCOMPARE(column(g, 1), QStringLiteral("戊,己,庚"));
        QCOMPARE(g.model()->index(2, 1).data().toString(), QStringLiteral("庚"));
        QCOMPARE(g.cellBackColor(2, 0), FlexGrid::NoColor);
        QVERIFY(!g.rowHidden(3));
        QVERIFY(!g.view()->isRowHidden(2));
        QVERIFY(!g.mergeRow(2));
        QCOMPARE(g.view()->rowHeight(0), g.view()->verticalHeader()->defaultSectionSize());
        g.setDataRows({{QStringLiteral("Q"), QStringLiteral("辛"), QStringLiteral("1")}});
        QVERIFY(reset.count() > 0);
        QCOMPARE(g.rows(), 2);
        QCOMPARE(g.view()->model()->rowCount(), 1);
        QCOMPARE(column(g, 1), QStringLiteral("辛"));
    }

    // A row written whole: texts and back colours from a column on, one change announced for
    // the cells that differ, none when every cell already holds its value.
    void rowCells()
    {
        FlexGrid g;
        fill(g, {QStringLiteral("A\t甲\t1\t"), QStringLiteral("B\t乙\t2\t")});
        g.setCellBackColor(2, 3, 2, 3, 0x00FFFF);
        QSignalSpy changed(g.model(), &QAbstractItemModel::dataChanged);
        g.setRowCells(2, 1, {QStringLiteral("乙"), QStringLiteral("9"), QString()}, {0xC0C0FF, FlexGrid::NoColor});
        QCOMPARE(changed.count(), 1);
        // Column 1 kept its text but took a colour, column 2 a new text: the change spans 1..2.
        QCOMPARE(changed[0][0].toModelIndex().column(), 1);
        QCOMPARE(changed[0][1].toModelIndex().column(), 2);
        QCOMPARE(g.rowText(2), QStringLiteral("B\t乙\t9\t"));
        QCOMPARE(g.cellBackColor(2, 1), 0xC0C0FFu);
        QCOMPARE(g.cellBackColor(2, 3), 0x00FFFFu);   // past the colours given: kept
        QCOMPARE(cellBrush(g, 2, 1, Qt::BackgroundRole), QColor(255, 192, 192));
        g.setRowCells(2, 1, {QStringLiteral("乙"), QStringLiteral("9")}, {0xC0C0FF});
        QCOMPARE(changed.count(), 1);
        // Texts past the last column and rows outside the grid are left out.
        g.setRowCells(1, 2, {QStringLiteral("5"), QStringLiteral("x"), QStringLiteral("y")});
        QCOMPARE(g.rowText(1), QStringLiteral("A\t甲\t5\tx"));
        g.setRowCells(9, 0, {QStringLiteral("z")});
        QCOMPARE(g.rows(), 3);
    }

    // Merged runs follow the texts from one refresh to the next (drawing off and on, rows
    // added), in the view and in the fixed columns' view.
    void spansFollowRefreshes()
    {
        FlexGrid g;
        g.resize(700, 200);
        g.setFormatString(QStringLiteral("廳別|^11:00|^12:00|^13:00|^14:00"));
        g.setFixedCols(2);
        g.addItem(QStringLiteral("甲\t甲\t宴\t宴\t"));
        g.addItem(QStringLiteral("乙\t\t\t\t"));
        g.setMergeRow(1, true);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QApplication::processEvents();
        auto spans = [&g](int row) {
            QStringList out;
            for (int c = 0; c < g.cols();) {
                const int n = g.view()->columnSpan(row - 1, c);
                if (n > 1) out << QStringLiteral("%1-%2").arg(c).arg(c + n - 1);
                c += std::max(n, 1);
            }
            return out.join(u' ');
        };
        auto frozen = [&g](int row) {
            auto *f = g.view()->findChild<QTableView *>();   // the view of the fixed columns
            return f ? f->columnSpan(row - 1, 0) : -1;
        };
        QCOMPARE(spans(1), QStringLiteral("0-1 2-3"));
        QCOMPARE(frozen(1), 2);
        {
            const FlexGrid::RedrawPause pause(&g);
            g.setRowCells(1, 0, {QStringLiteral("甲"), QStringLiteral("丙"), QStringLiteral("丙"), QStringLiteral("丙"), QStringLiteral("丙")});
            g.setRowCells(2, 1, {QStringLiteral("丁"), QStringLiteral("丁")});
            g.setMergeRow(2, true);
        }
        QCOMPARE(spans(1), QStringLiteral("2-4"));
        QCOMPARE(frozen(1), 1);
        QCOMPARE(spans(2), QString());   // 丁 of the fixed column 1 and of column 2 stay apart
        g.setRowCells(2, 2, {QStringLiteral("丁"), QStringLiteral("丁")});
        g.setMergeRow(1, false);
        QApplication::processEvents();
        QCOMPARE(spans(1), QString());
        QCOMPARE(spans(2), QStringLiteral("2-3"));
        g.addItem(QStringLiteral("戊\t\t己\t己\t己"), 1);
        g.setMergeRow(1, true);
        QApplication::processEvents();
        QCOMPARE(spans(1), QStringLiteral("2-4"));
        QCOMPARE(spans(2), QString());
        QCOMPARE(spans(3), QStringLiteral("2-3"));
    }

    // What is changed while drawing is off and no rows come or go reaches the view when it is
    // switched back on: widths, heights, hidden rows, the current cell.
    void redrawOffWithoutNewRows()
    {
        FlexGrid g;
        g.resize(600, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        fill(g, {QStringLiteral("A\t甲\t1\t"), QStringLiteral("B\t乙\t2\t"), QStringLiteral("C\t丙\t3\t")});
        QSignalSpy reset(g.model(), &QAbstractItemModel::modelReset);
        g.setRedraw(false);
        g.setColWidth(1, 2880);
        g.setRowHeight(2, 720);
        g.setRowHidden(3, true);
        g.setRow(2);
        g.setTextMatrix(1, 1, QStringLiteral("新"));
        g.autoSize(0);
        g.setRedraw(true);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(g.view()->columnWidth(1), g.twipsToPixelsX(2880));
        QCOMPARE(g.view()->columnWidth(0), g.twipsToPixelsX(g.colWidth(0)));
        QCOMPARE(g.view()->rowHeight(1), g.twipsToPixelsY(720));
        QVERIFY(g.view()->isRowHidden(2));
        QCOMPARE(g.view()->currentIndex().row(), 1);
        QCOMPARE(g.model()->index(0, 1).data().toString(), QStringLiteral("新"));
    }

    void colours()
    {
        FlexGrid g;
        fill(g, {QStringLiteral("A\t甲\t1\t"), QStringLiteral("B\t乙\t2\t"), QStringLiteral("C\t丙\t3\t")});
        // 0xBBGGRR: 0x0000FF is red, 0xFF0000 blue, 0xC0C0FF a light red.
        g.setCellBackColor(1, 1, 2, 3, 0xC0C0FF);
        g.setCellForeColor(3, 0, -1, -1, 0xFF0000);
        QCOMPARE(g.cellBackColor(2, 2), 0xC0C0FFu);
        QCOMPARE(g.cellBackColor(3, 1), FlexGrid::NoColor);
        QCOMPARE(g.cellBackColor(1, 0), FlexGrid::NoColor);
        QCOMPARE(cellBrush(g, 2, 3, Qt::BackgroundRole), QColor(255, 192, 192));
        QCOMPARE(cellBrush(g, 3, 0, Qt::ForegroundRole), QColor(0, 0, 255));
        // Heading text colour (the print marks colour a heading red).
        g.setCellForeColor(0, 2, 0, 2, 0x0000FF);
        QCOMPARE(g.model()->headerData(2, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
        // Colours travel with their rows when sorting.
        g.sort(0, FlexGrid::SortStringDescending);
        QCOMPARE(column(g, 0), QStringLiteral("C,B,A"));
        QCOMPARE(cellBrush(g, 1, 0, Qt::ForegroundRole), QColor(0, 0, 255));
        QCOMPARE(g.cellBackColor(2, 2), 0xC0C0FFu);  // row B
        QCOMPARE(g.cellBackColor(1, 2), FlexGrid::NoColor);
        // Alternate rows: odd data rows get the alternate colour.
        g.setBackColorAlternate(0xE0E0E0);
        QCOMPARE(cellBrush(g, 2, 0, Qt::BackgroundRole), QColor(0xE0, 0xE0, 0xE0));
        QVERIFY(!g.model()->index(0, 0).data(Qt::BackgroundRole).isValid());
        QVERIFY(!g.model()->index(2, 0).data(Qt::BackgroundRole).isValid());
        QCOMPARE(cellBrush(g, 2, 2, Qt::BackgroundRole), QColor(255, 192, 192));  // a cell colour wins
        g.clear();
        QCOMPARE(g.cellBackColor(2, 2), FlexGrid::NoColor);
        QCOMPARE(g.textMatrix(1, 0), QString());
    }

    void merge_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<int>("hiddenCol");
        QTest::addColumn<QString>("runs");  // "c1-c2 ..." of the merged runs
        QTest::newRow("booking over three slots") << QStringList{"牡丹", "", "喜宴0001", "喜宴0001", "喜宴0001", "", ""} << -1 << "2-4";
        QTest::newRow("empty cells never merge") << QStringList{"牡丹", "", "", "", "", "", ""} << -1 << "";
        QTest::newRow("two bookings side by side") << QStringList{"牡丹", "甲", "甲", "乙", "乙", "乙", ""} << -1 << "1-2 3-5";
        QTest::newRow("a hidden column splits a run") << QStringList{"牡丹", "甲", "甲", "甲", "甲", "", ""} << 3 << "1-2";
        QTest::newRow("fixed and data columns stay apart") << QStringList{"甲", "甲", "甲", "", "", "", ""} << -1 << "1-2";
    }
    void merge()
    {
        QFETCH(QStringList, cells);
        QFETCH(int, hiddenCol);
        QFETCH(QString, runs);
        FlexGrid g;
        g.resize(700, 200);
        g.setFormatString(QStringLiteral("廳別|^11:00|^12:00|^13:00|^14:00|^15:00|"));
        g.setFixedCols(1);
        g.addItem(cells.join(u'\t'));
        g.addItem(cells.join(u'\t'));  // the same texts in a row that does not merge
        if (hiddenCol >= 0) g.setColHidden(hiddenCol, true);
        g.setMergeRow(1, true);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QApplication::processEvents();
        QStringList got;
        for (int c = 0; c < g.cols(); ++c) {
            int c1, c2;
            g.mergedRange(1, c, c1, c2);
            if (c1 == c && c2 > c1) got << QStringLiteral("%1-%2").arg(c1).arg(c2);
            // The view shows the same spans; the unmarked row shows none.
            QCOMPARE(g.view()->columnSpan(0, c1), c2 - c1 + 1);
            QCOMPARE(g.view()->columnSpan(1, c), 1);
        }
        QCOMPARE(got.join(u' '), runs);
        // Merging the whole grid merges the second row the same way.
        g.setMergeCells(true);
        QApplication::processEvents();
        for (int c = 0; c < g.cols(); ++c) QCOMPARE(g.view()->columnSpan(1, c), g.view()->columnSpan(0, c));
    }

    void mergeDownColumn()
    {
        // Day notes: the day and the author merge down their columns; a row merged along
        // itself, an empty cell and a hidden row each break the column's run.
        FlexGrid g;
        g.resize(500, 300);
        g.setFormatString(QStringLiteral("記錄日|記錄人|記錄事項"));
        g.setFixedCols(0);
        g.appendRows({{"2026/12/01", "sales1", "甲"},   // 1
                      {"2026/12/01", "sales1", "乙"},   // 2
                      {"2026/12/01", "sales2", "丙"},   // 3
                      {"2026/12/01", "sales2", "sales2"},  // 4: merged along its row from column 1
                      {"2026/12/02", "", "丁"},          // 5
                      {"2026/12/02", "", "戊"},          // 6
                      {"2026/12/02", "admin", "己"},     // 7
                      {"2026/12/02", "admin", "庚"},     // 8 (hidden)
                      {"2026/12/02", "admin", "辛"}});   // 9
        g.setMergeRow(4, true);
        g.setMergeCol(0, true);
        g.setMergeCol(1, true);
        g.setRowHidden(8, true);
        QVERIFY(g.mergeCol(1) && !g.mergeCol(2));
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QApplication::processEvents();
        const auto spans = [&](int c) {
            QStringList got;  // "row:rowSpan x colSpan" of each span starting in column c
            for (int r = 1; r < g.rows();) {
                const int rs = g.view()->rowSpan(r - 1, c), cs = g.view()->columnSpan(r - 1, c);
                const QModelIndex at = g.model()->index(r - 1, c);
                const bool starts = g.view()->indexAt(g.view()->visualRect(at).center()) == at;
                if ((rs > 1 || cs > 1) && starts) got << QStringLiteral("%1:%2x%3").arg(r).arg(rs).arg(cs);
                r += rs;
            }
            return got.join(u' ');
        };
        QCOMPARE(spans(0), QStringLiteral("1:4x1 5:3x1"));
        QCOMPARE(spans(1), QStringLiteral("1:2x1 4:1x2"));
        QCOMPARE(spans(2), QString());
        // Rows that change their texts merge again; switching the column off removes its spans.
        g.setTextMatrix(2, 1, QStringLiteral("sales2"));
        QApplication::processEvents();
        QCOMPARE(spans(1), QStringLiteral("2:2x1 4:1x2"));
        g.setMergeCol(0, false);
        QApplication::processEvents();
        QCOMPARE(spans(0), QString());
    }

    void outline()
    {
        // 牡丹 (0) > 牡丹A (1) > 牡丹A1 (2); 玫瑰 (0) > 玫瑰A (1)
        FlexGrid g;
        g.resize(400, 300);
        g.setFormatString(QStringLiteral("廳別|上層"));
        const QList<QPair<QString, int>> halls{{"牡丹", 0}, {"牡丹A", 1}, {"牡丹A1", 2}, {"玫瑰", 0}, {"玫瑰A", 1}};
        g.setRedraw(false);
        for (const auto &h : halls) {
            g.addItem(h.first);
            g.setIsSubtotal(g.rows() - 1, true);
            g.setRowOutlineLevel(g.rows() - 1, h.second);
        }
        g.setRedraw(true);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // The visible rows; a row whose view state differs from the grid's shows as "!".
        auto visible = [&g] {
            QStringList out;
            for (int r = 1; r < g.rows(); ++r) {
                if (g.view()->isRowHidden(r - 1) != g.rowHidden(r)) out << QStringLiteral("!");
                if (!g.rowHidden(r)) out << g.textMatrix(r, 0);
            }
            return out.join(u',');
        };
        QCOMPARE(visible(), QStringLiteral("牡丹,牡丹A,牡丹A1,玫瑰,玫瑰A"));
        g.outline(0);  // collapsed to the top level
        QCOMPARE(visible(), QStringLiteral("牡丹,玫瑰"));
        QVERIFY(g.isCollapsed(1) && g.isCollapsed(2));
        // Expanding a parent shows its children; a collapsed child keeps its own children hidden.
        g.setIsCollapsed(1, false);
        QCOMPARE(visible(), QStringLiteral("牡丹,牡丹A,玫瑰"));
        g.outline(-1);
        QCOMPARE(visible(), QStringLiteral("牡丹,牡丹A,牡丹A1,玫瑰,玫瑰A"));
        // A click on the +/- box toggles the node.
        QSignalSpy toggled(&g, &FlexGrid::collapsedChanged);
        const QRect cell = g.view()->visualRect(g.model()->index(3, 0));
        QTest::mouseClick(g.view()->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 3 + 4, cell.center().y()));
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(visible(), QStringLiteral("牡丹,牡丹A,牡丹A1,玫瑰"));
        // A row hidden by the program hides only itself.
        g.setRowHidden(2, true);
        QCOMPARE(visible(), QStringLiteral("牡丹,牡丹A1,玫瑰"));
        g.setRowHidden(2, false);
        // Only nodes with rows under them have a box; a click where a childless hall's box would
        // be toggles nothing.
        g.addItem(QStringLiteral("菊"));
        g.setIsSubtotal(g.rows() - 1, true);
        g.setRowOutlineLevel(g.rows() - 1, 0);
        QStringList boxes;
        for (int r = 1; r < g.rows(); ++r)
            if (g.hasOutlineChildren(r))
                boxes << g.textMatrix(r, 0);
        QCOMPARE(boxes.join(u','), QStringLiteral("牡丹,牡丹A,玫瑰"));
        g.outline(-1);
        const int before = int(toggled.count());
        const QRect leaf = g.view()->visualRect(g.model()->index(5, 0));
        QTest::mouseClick(g.view()->viewport(), Qt::LeftButton, {}, QPoint(leaf.left() + 3 + 4, leaf.center().y()));
        QCOMPARE(int(toggled.count()), before);
        QVERIFY(!g.isCollapsed(6));
    }

    void columnsAndRows()
    {
        FlexGrid g;
        fill(g, {QStringLiteral("1\t國際宴會廳暨貴賓室\t100\t")});
        g.setColWidth(0, 1440);
        QCOMPARE(g.colWidth(0), 1440);
        QCOMPARE(g.view()->columnWidth(0), g.logicalDpiX());
        g.setColHidden(2, true);
        QVERIFY(g.colHidden(2));
        QVERIFY(g.view()->isColumnHidden(2));
        g.setColHidden(2, false);
        QVERIFY(!g.view()->isColumnHidden(2));
        g.setColData(1, QStringLiteral("RPT"));
        QCOMPARE(g.colData(1).toString(), QStringLiteral("RPT"));
        g.setRowHeight(1, 720);
        QCOMPARE(g.rowHeight(1), 720);
        QCOMPARE(g.view()->rowHeight(0), g.logicalDpiY() / 2);
        g.setRowData(1, 42);
        QCOMPARE(g.rowData(1).toInt(), 42);
        // Auto-size: the long Chinese name is wider than the short code; a width set in twips survives.
        g.autoSize(1, 2);
        QVERIFY(g.colWidth(1) > g.colWidth(2));
        QCOMPARE(g.view()->columnWidth(1), g.twipsToPixelsX(g.colWidth(1)));
        QVERIFY(g.view()->columnWidth(1) > QFontMetrics(g.view()->font()).horizontalAdvance(QStringLiteral("國際宴會廳暨貴賓室")));
        QCOMPARE(g.colWidth(0), 1440);
        // Widths and hidden columns survive a reload with drawing off.
        g.setColHidden(2, true);
        g.setRedraw(false);
        g.setRows(1);
        g.addItem(QStringLiteral("2\t新\t5\t"));
        g.setRedraw(true);
        QCOMPARE(g.view()->columnWidth(0), g.logicalDpiX());
        QVERIFY(g.view()->isColumnHidden(2));
    }

    void findRow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("col");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<int>("expected");
        QTest::newRow("first match") << "牡丹廳" << -1 << 1 << true << 1;
        QTest::newRow("from a start row") << "牡丹廳" << 2 << 1 << true << 3;
        QTest::newRow("case matters") << "ab" << -1 << 0 << true << 4;
        QTest::newRow("case ignored") << "ab" << -1 << 0 << false << 2;
        QTest::newRow("no match") << "蘭花廳" << -1 << 1 << true << -1;
        QTest::newRow("heading row not searched") << "名稱" << -1 << 1 << true << -1;
        QTest::newRow("column out of range") << "牡丹廳" << -1 << 9 << true << -1;
    }
    void findRow()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, col);
        QFETCH(bool, caseSensitive);
        QFETCH(int, expected);
        FlexGrid g;
        fill(g, {QStringLiteral("X\t牡丹廳\t1\t"), QStringLiteral("AB\t玫瑰廳\t2\t"), QStringLiteral("Y\t牡丹廳\t3\t"),
                 QStringLiteral("ab\t玫瑰廳\t4\t")});
        QCOMPARE(g.findRow(text, start, col, caseSensitive), expected);
    }

    void sortOrders_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("expected");
        QTest::newRow("generic ascending: numbers by value, then texts") << int(FlexGrid::SortGenericAscending) << "2,10,1200,B,a";
        QTest::newRow("generic descending") << int(FlexGrid::SortGenericDescending) << "a,B,1200,10,2";
        QTest::newRow("string ascending") << int(FlexGrid::SortStringAscending) << "10,1200,2,B,a";
        QTest::newRow("string no case descending") << int(FlexGrid::SortStringNoCaseDescending) << "B,a,2,1200,10";
        QTest::newRow("numeric ascending: texts count as 0") << int(FlexGrid::SortNumericAscending) << "B,a,2,10,1200";
    }
    void sortOrders()
    {
        QFETCH(int, order);
        QFETCH(QString, expected);
        FlexGrid g;
        fill(g, {QStringLiteral("10"), QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("a"), QStringLiteral("1,200")});
        g.setTextMatrix(5, 0, QStringLiteral("1200"));
        g.sort(0, order);
        QCOMPARE(column(g, 0), expected);
    }

    void headerClickSortEvents()
    {
        FlexGrid g;
        g.resize(500, 300);
        fill(g, {QStringLiteral("B\t乙\t2\t"), QStringLiteral("A\t甲\t3\t"), QStringLiteral("C\t丙\t1\t")});
        g.setHeaderSort(true);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        bool refuse = true;
        QList<int> before, after;
        connect(&g, &FlexGrid::beforeSort, this, [&](int col, int &, bool &cancel) {
            before << col;
            cancel = refuse;
        });
        connect(&g, &FlexGrid::afterSort, this, [&](int, int order) { after << order; });
        QHeaderView *hh = g.view()->horizontalHeader();
        const QPoint col2(hh->sectionViewportPosition(2) + hh->sectionSize(2) / 2, hh->height() / 2);
        QTest::mouseClick(hh->viewport(), Qt::LeftButton, {}, col2);
        QCOMPARE(before, QList<int>{2});
        QVERIFY(after.isEmpty());
        QCOMPARE(column(g, 0), QStringLiteral("B,A,C"));  // refused: nothing moved
        refuse = false;
        QTest::mouseClick(hh->viewport(), Qt::LeftButton, {}, col2);
        QCOMPARE(column(g, 2), QStringLiteral("1,2,3"));
        QCOMPARE(after, QList<int>{FlexGrid::SortGenericAscending});
        QTest::mouseClick(hh->viewport(), Qt::LeftButton, {}, col2);
        QCOMPARE(column(g, 2), QStringLiteral("3,2,1"));
        QCOMPARE(after.last(), int(FlexGrid::SortGenericDescending));
        // A click on the heading is a click over row 0.
        QCOMPARE(g.mouseRow(), 0);
        QCOMPARE(g.mouseCol(), 2);
    }

    void editEvents()
    {
        FlexGrid g;
        g.resize(500, 300);
        fill(g, {QStringLiteral("A\t甲\t1\t"), QStringLiteral("B\t乙\t2\t")});
        g.setFixedCols(1);
        g.setEditable(true);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QList<QPair<int, int>> asked;
        bool refuseEdit = true;
        connect(&g, &FlexGrid::beforeEdit, this, [&](int r, int c, bool &cancel) {
            asked << qMakePair(r, c);
            cancel = refuseEdit;
        });
        connect(&g, &FlexGrid::validateEdit, this, [](int, int, QString &text, bool &cancel) {
            cancel = text == u"壞";
            text = text.trimmed();
        });
        QList<QPair<int, int>> edited;
        connect(&g, &FlexGrid::afterEdit, this, [&](int r, int c) { edited << qMakePair(r, c); });
        connect(&g, &FlexGrid::keyDownEdit, this, [](int, int, int &key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_X) key = 0;  // swallowed
        });
        connect(&g, &FlexGrid::keyPressEdit, this, [](int, int, QString &text) { text = text.toUpper(); });

        // Refused by before-edit: no editor.
        g.setCurrentCell(2, 2);
        g.editCell();
        QCOMPARE(asked, (QList<QPair<int, int>>{{2, 2}}));
        QVERIFY(!g.isEditing());
        // A fixed column is never edited, and is not asked about.
        g.setCurrentCell(1, 0);
        g.editCell();
        QCOMPARE(asked.size(), 1);

        refuseEdit = false;
        g.setCurrentCell(2, 1);
        g.editCell();
        QVERIFY(g.isEditing());
        auto *editor = qobject_cast<QLineEdit *>(g.view()->indexWidget(g.model()->index(1, 1)));
        QVERIFY(editor);
        // Refused by validate-edit: the editor stays and the cell keeps its text.
        editor->setText(QStringLiteral("壞"));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();  // the editor commits after the key
        QVERIFY(g.isEditing());
        QCOMPARE(g.textMatrix(2, 1), QStringLiteral("乙"));
        QVERIFY(edited.isEmpty());
        // Keys: X is swallowed, letters come out upper-cased; the handler's trimmed text is stored.
        editor->setText(QStringLiteral(" 好"));
        QTest::keyClicks(editor, QStringLiteral("axb "));
        QCOMPARE(editor->text(), QStringLiteral(" 好AB "));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!g.isEditing());
        QCOMPARE(g.textMatrix(2, 1), QStringLiteral("好AB"));
        QCOMPARE(edited, (QList<QPair<int, int>>{{2, 1}}));
        // Escape leaves the text as it was, without after-edit.
        g.editCell();
        editor = qobject_cast<QLineEdit *>(g.view()->indexWidget(g.model()->index(1, 1)));
        QVERIFY(editor);
        editor->setText(QStringLiteral("改"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(!g.isEditing());
        QCOMPARE(g.textMatrix(2, 1), QStringLiteral("好AB"));
        QCOMPARE(edited.size(), 1);
    }

    void currentCellAndMouse()
    {
        FlexGrid g;
        g.resize(500, 300);
        fill(g, {QStringLiteral("A\t甲\t1\t"), QStringLiteral("B\t乙\t2\t"), QStringLiteral("C\t丙\t3\t")});
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QSignalSpy changed(&g, &FlexGrid::rowColChanged);
        g.setRow(2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(g.view()->currentIndex().row(), 1);
        g.setRow(2);
        QCOMPARE(changed.count(), 1);  // no change, no event
        // A click moves the current cell and tells the row and column under the pointer.
        QSignalSpy clicked(&g, &FlexGrid::clicked);
        const QRect r = g.view()->visualRect(g.model()->index(2, 1));
        QTest::mouseClick(g.view()->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(g.row(), 3);
        QCOMPARE(g.col(), 1);
        QCOMPARE(g.mouseRow(), 3);
        QCOMPARE(g.mouseCol(), 1);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(g.text(), QStringLiteral("丙"));
        // The row change event fires for a row set by the program while drawing is off, too.
        g.setRedraw(false);
        g.setRow(1);
        QCOMPARE(changed.count(), 3);
        g.setRedraw(true);
        QCOMPARE(g.view()->currentIndex().row(), 0);
        int r1, c1, r2, c2;
        g.setSelection(1, 0, 2, 1);
        g.selectedRange(r1, c1, r2, c2);
        QCOMPARE(QList<int>({r1, c1, r2, c2}), QList<int>({1, 0, 2, 1}));
    }

    void fixedColumnsStayInPlace()
    {
        FlexGrid g;
        g.resize(300, 200);
        QStringList heads{QStringLiteral("<廳別")};
        for (int h = 8; h < 22; ++h) heads << QStringLiteral("^%1:00").arg(h, 2, 10, QLatin1Char('0'));
        g.setFormatString(heads.join(u'|'));
        g.setFixedCols(1);
        g.addItem(QStringLiteral("牡丹廳"));
        g.addItem(QStringLiteral("玫瑰廳"));
        g.setColWidth(0, 1500);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.view()->horizontalScrollBar()->setValue(g.view()->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        QVERIFY(g.view()->columnAt(5) > 0);  // the main view has scrolled
        QTableView *fixed = nullptr;
        for (QTableView *v : g.view()->findChildren<QTableView *>())
            if (v->isVisible()) fixed = v;
        QVERIFY(fixed);
        QCOMPARE(fixed->width(), g.view()->columnWidth(0));
        QCOMPARE(fixed->columnAt(5), 0);
        // Its rows line up with the rows of the main view, its heading with the heading.
        const QModelIndex second = g.model()->index(1, 0);
        QCOMPARE(fixed->viewport()->mapTo(&g, fixed->visualRect(second).topLeft()).y(),
                 g.view()->viewport()->mapTo(&g, g.view()->visualRect(second).topLeft()).y());
        QCOMPARE(fixed->horizontalHeader()->height(), g.view()->horizontalHeader()->height());
        // A click on the fixed column selects that row's hall.
        const QRect cell = fixed->visualRect(g.model()->index(1, 0));
        QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(g.row(), 2);
        QCOMPARE(g.col(), 0);
        QCOMPARE(g.mouseRow(), 2);
        QCOMPARE(g.mouseCol(), 0);
        QCOMPARE(g.text(), QStringLiteral("玫瑰廳"));
        // Outline rows hide in both parts.
        g.setIsSubtotal(1, true);
        g.setIsSubtotal(2, true);
        g.setRowOutlineLevel(2, 1);
        g.outline(0);
        QVERIFY(fixed->isRowHidden(1) && g.view()->isRowHidden(1));
    }

    void screenshot()
    {
        FlexGrid g;
        g.resize(720, 260);
        g.setFormatString(QStringLiteral("<廳別|^11:00|^12:00|^13:00|^14:00|^17:00|^18:00|^19:00|"));
        g.setFixedCols(1);
        g.setRedraw(false);
        const QStringList rows{QStringLiteral("國際宴會廳\t王府喜宴0001\t王府喜宴0001\t王府喜宴0001\t\t林陳聯姻0002-1\t林陳聯姻0002-1\t\t"),
                               QStringLiteral("牡丹廳\t\t\t\t\t\t\t\t"),
                               QStringLiteral("玫瑰廳\t公司尾牙0003\t公司尾牙0003\t\t\t謝師宴0004\t謝師宴0004\t謝師宴0004\t"),
                               QStringLiteral("蘭花廳\t\t\t壽宴0005\t壽宴0005\t\t\t\t")};
        for (const QString &r : rows) {
            g.addItem(r);
            const int row = g.rows() - 1;
            g.setIsSubtotal(row, true);
            g.setRowOutlineLevel(row, row == 2 || row == 4 ? 1 : 0);
        }
        g.setCellForeColor(2, 0, -1, -1, 0xFF0000);
        g.setCellForeColor(4, 0, -1, -1, 0xFF0000);
        g.setCellBackColor(1, 1, 1, 3, 0xC0C0FF);
        g.setCellBackColor(1, 5, 1, 6, 0x00FF00);
        g.setCellBackColor(3, 1, 3, 2, 0xFFC0C0);
        g.setCellBackColor(3, 5, 3, 7, 0x00FFFF);
        g.setCellBackColor(4, 3, 4, 4, 0xFFFF00);
        g.setCellBackColor(1, 8, 4, 8, 0xFFFFFF);
        for (int r = 1; r < g.rows(); ++r) g.setMergeRow(r, true);
        g.setColHidden(8, true);
        g.setRedraw(true);
        g.autoSize();
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QApplication::processEvents();
        const QImage shot = g.grab().toImage();
        const QString path = QDir(testdb::TempDir()).filePath(QStringLiteral("flexgrid.png"));
        QVERIFY(shot.save(path));
        if (!qEnvironmentVariableIsEmpty("QMP_SHOT_DIR")) shot.save(QDir(qEnvironmentVariable("QMP_SHOT_DIR")).filePath(QStringLiteral("flexgrid.png")));

        // Not blank: the booking colours are on the screen where their cells are, and a
        // merged booking is one wide cell.
        QVERIFY(g.view()->columnSpan(0, 1) == 3 && g.view()->columnSpan(2, 5) == 3);
        const QPoint origin = g.view()->viewport()->mapTo(&g, QPoint(0, 0));
        auto pixelAt = [&](int row, int col) {
            const QRect rc = g.view()->visualRect(g.model()->index(row - 1, col));
            return shot.pixelColor(origin + rc.topLeft() + QPoint(3, 3));
        };
        QCOMPARE(pixelAt(1, 1), QColor(255, 192, 192));
        QCOMPARE(pixelAt(1, 5), QColor(0, 255, 0));
        QCOMPARE(pixelAt(3, 5), QColor(255, 255, 0));
        QCOMPARE(pixelAt(4, 3), QColor(0, 255, 255));
        // The merged text is not clipped: the cell is wider than its text.
        const QRect merged = g.view()->visualRect(g.model()->index(0, 1));
        QVERIFY(merged.width() >= QFontMetrics(g.view()->font()).horizontalAdvance(QStringLiteral("王府喜宴0001")));
        // Text drawn: dark pixels inside the first merged cell.
        int dark = 0;
        for (int y = merged.top(); y <= merged.bottom(); ++y)
            for (int x = merged.left(); x <= merged.right(); ++x)
                if (qGray(shot.pixel(origin + QPoint(x, y))) < 100) ++dark;
        QVERIFY2(dark > 30, qPrintable(QString::number(dark)));
    }
};

QTEST_MAIN(tst_FlexGrid)
#include "tst_FlexGrid.moc"
