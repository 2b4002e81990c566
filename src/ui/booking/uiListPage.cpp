/*
 * Builds and fills the result-list page. The constructor lays out fgRSVList and the total boxes.
 * Setup must run before Load, because it fixes the column count that Load and ReloadRow restore
 * after every LoadFG call. Load reads the rows through the loader, walks them bottom-up to drop
 * those hidden by the update window and to complete the computed columns in finishRow, then
 * CalcTotalAmt sums the remaining rows into the boxes. ReloadRow refreshes one booking in place,
 * and m_printFieldSelect switches heading clicks between sorting and marking print columns.
 */
#include "ui/booking/uiListPage.h"
#include "core/queries/BookingQuery.h"
#include "core/booking/BookingStore.h"
#include "ui/widgets/FlexGrid.h"
#include "ui/widgets/FlexGridModel.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "ui/widgets/uiGridLoad.h"
#include "ui/widgets/uiPageParts.h"
#include "ui/dialogs/uiPrintGrid.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

using namespace qmp;
using namespace qmp::ui;

namespace {
// The total boxes with their labels; the first label and box carry the amount.
const char *kTotalBoxes[] = {"textTAmt", "textTRsvCount", "textMaxCount", "textRsvSeat", "textRsvSeatMax"};
}

uiListPage::uiListPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pageList"));
    auto *v = new QVBoxLayout(this);
    // Setup and CalcTotalAmt find the boxes and labels again by the names given here.
    m_fgRSVList = Grid("fgRSVList");
    v->addWidget(m_fgRSVList, 1);
    auto *totals = new QHBoxLayout;
    auto add = [&](const char *lblName, const QString &caption, std::initializer_list<const char *> boxes) {
        auto *l = new QLabel(caption);
        l->setObjectName(QString::fromLatin1(lblName));
        totals->addWidget(l);
        for (const char *b : boxes) {
            auto *e = Field(b);
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
            e->setAlignment(Qt::AlignRight);
            e->setMaximumWidth(140);
            totals->addWidget(e);
        }
    };
    add("lblAmt", QStringLiteral("總金額"), {"textTAmt"});
    add("lblTRsvCount", QStringLiteral("總桌數(保證/預估)"), {"textTRsvCount", "textMaxCount"});
    add("lblRsvSeat", QStringLiteral("總人數(保證/預估)"), {"textRsvSeat", "textRsvSeatMax"});
    totals->addStretch();
    v->addLayout(totals);
    connect(m_fgRSVList, &FlexGrid::beforeSort, this, [this](int col, int &, bool &cancel) {
        // While print columns are chosen a heading click marks the column instead of sorting.
        if (m_printFieldSelect) {
            // Cancelling the sort keeps the row order while the clicked column is marked for
            // printing.
            cancel = true;
            SetPrintField(m_fgRSVList, col);
        }
    });
}

void uiListPage::Setup(const FormParams &params, const FormPolicy &policy)
{
    m_params = params;
    m_policy = policy;
    FlexGrid *g = m_fgRSVList;
    // The column set depends on custApp; the widths below assume at least 11 columns.
    const auto cols = ResultListColumns(params.custApp);
    g->setRedraw(false);
    g->setCols(int(cols.size()));
    g->setFixedRows(1);
    g->setRows(1);
    g->setFixedCols(0);
    for (int c = 0; c < int(cols.size()); ++c) {
        g->setTextMatrix(0, c, cols[size_t(c)].header);
        g->setColAlignment(c, cols[size_t(c)].align == ListColumn::Right ? FlexGrid::AlignRightCenter
                              : cols[size_t(c)].align == ListColumn::Center ? FlexGrid::AlignCenterCenter
                                                                             : FlexGrid::AlignLeftCenter);
        g->setFixedAlignment(c, FlexGrid::AlignCenterCenter);
        g->setColWidth(c, 1200);
    }
    g->setColWidth(1, 1500);
    g->setColWidth(5, 2400);
    g->setColWidth(10, 2000);
    // Column 0 holds the record number that RowOfRNo matches, so it stays in the grid but hidden.
    g->setColHidden(0, true);
    if (policy.hidesAmounts())
        for (int c : AmountHiddenColumns())
            g->setColHidden(c, true);
    g->setSelectionMode(FlexGrid::SelectByRow);
    g->setHeaderSort(true);
    g->setEditable(false);
    g->setRedraw(true);

    // Total boxes: hidden with the amounts; the total amount also follows POWERAMT.
    for (const char *b : kTotalBoxes)
        findChild<QWidget *>(QString::fromLatin1(b))->setVisible(!policy.hidesAmounts());
    // Set after the loop, so seesTotalAmount decides the amount alone: amounts shown but the total
    // not permitted leaves lblAmt and textTAmt hidden.
    findChild<QWidget *>(QStringLiteral("lblAmt"))->setVisible(policy.seesTotalAmount());
    findChild<QWidget *>(QStringLiteral("textTAmt"))->setVisible(policy.seesTotalAmount());
}

bool uiListPage::Load(DbConn &cnn, const QString &condition, const QVariantList &params, int *hiddenRows)
{
    FlexGrid *g = m_fgRSVList;
    const int cols = g->cols();
    const bool any = LoadFG(g, ResultListSelect() + condition, false, params);
    g->setCols(cols); // the loader adds an empty last column; the list keeps its 60
    if (!any) {
        // Totals are recomputed for an empty result too, so the boxes follow the grid rather than
        // the previous query.
        CalcTotalAmt();
        return false;
    }
    // Descriptions and colours are read once for all rows; a list holds few distinct days, each
    // is read once.
    const QHash<QString, QString> timeDscp = CodeDescriptions(cnn, QStringLiteral("TIMECODE"));
    const QHash<QString, QString> statusRemark = StatusRemarks(cnn);
    // Cache keyed by the column 2 text, so each distinct date text is converted to a date only
    // once.
    QHash<QString, QDate> bookDates;
    QHash<QString, QString> weekdays;
    g->setRedraw(false);
    const QDate today = QDate::currentDate();
    // From the last row up, so that removing a row leaves the rows still to visit in place.
    for (int r = g->rows() - 1; r >= 1; --r) {
        QStringList row = rowTexts(r);
        // Booked bookings older than the QMPUpdate window are not shown to ordinary groups.
        if (hiddenRows) {
            auto day = bookDates.constFind(row[2]);
            if (day == bookDates.cend())
                day = bookDates.insert(row[2], DateValue(DBDateSave(row[2])).date());
            // Column 30 carries the status given to the update-window rule; a hidden row is
            // removed and counted.
            if (HiddenByUpdateWindow(m_policy.group(), m_params.qmpUpdate, row[30], *day, today)) {
                g->removeItem(r);
                ++*hiddenRows;
                continue;
            }
        }
        finishRow(r, row, timeDscp, statusRemark, &weekdays);
    }
    g->setRedraw(true);
    CalcTotalAmt();
    // Row 0 is the heading, so true needs at least one data row to be left.
    return g->rows() >= 2;
}

QStringList uiListPage::rowTexts(int r) const
{
    const int cols = m_fgRSVList->cols();
    QStringList row = m_fgRSVList->model()->row(r).cells;
    // Cut or padded to the column count, so fixed indexes such as row[30] and row[59] are always
    // valid.
    if (row.size() > cols)
        row.resize(cols);
    while (row.size() < cols)
        row << QString();
    return row;
}

void uiListPage::finishRow(int r, QStringList &row, const QHash<QString, QString> &timeDscp,
                           const QHash<QString, QString> &statusRemark, QHash<QString, QString> *weekdays)
{
    FlexGrid *g = m_fgRSVList;
    ComputeListRow(row, timeDscp, weekdays);
    // Only these columns are written back to the grid; any other change ComputeListRow makes stays
    // in the local list.
    for (int c : {2, 3, 6, 22, 26, 59})
        g->setTextMatrix(r, c, row[c]);
    // A negative colour leaves the row's background unchanged.
    const qint64 colour = StatusListColor(statusRemark.value(row[30]));
    if (colour >= 0)
        g->setCellBackColor(r, 0, r, g->cols() - 1, quint32(colour));
}

int uiListPage::ReloadRow(DbConn &cnn, int row, qint64 rno)
{
    FlexGrid *g = m_fgRSVList;
    const int cols = g->cols();
    const int before = g->rows();
    // The stored row is read as the query reads it (the same date forms), appended, then moved.
    if (!LoadFG(g, ResultListSelect() + QStringLiteral(" Where RNo = ?"), true, {rno}) || g->rows() <= before) {
        g->setCols(cols);
        return -1;
    }
    g->setCols(cols);
    const int loaded = g->rows() - 1;
    QStringList cells;
    for (int c = 0; c < cols; ++c)
        cells << g->textMatrix(loaded, c);
    int target = loaded;
    // With 5 rows before the load, the new row is 5; for row 3 its cells are copied into row 3 and
    // row 5 is removed, while row 0 or any row from 5 up keeps it at row 5.
    if (row >= 1 && row < loaded) {
        g->removeItem(loaded);
        target = row;
        for (int c = 0; c < cols; ++c)
            g->setTextMatrix(target, c, cells[c]);
    }
    // Descriptions and remarks are read on every call, and no weekday cache is shared.
    finishRow(target, cells, CodeDescriptions(cnn, QStringLiteral("TIMECODE")), StatusRemarks(cnn));
    CalcTotalAmt();
    return target;
}

int uiListPage::RowOfRNo(qint64 rno) const
{
    for (int r = 1; r < m_fgRSVList->rows(); ++r)
        if (m_fgRSVList->textMatrix(r, 0).trimmed().toLongLong() == rno)
            return r;
    return -1;
}

void uiListPage::CalcTotalAmt()
{
    std::vector<QStringList> rows;
    const FlexGrid *g = m_fgRSVList;
    rows.reserve(size_t(g->rows()));
    // An empty first entry keeps index r of rows equal to grid row r.
    rows.emplace_back();
    for (int r = 1; r < g->rows(); ++r)
        rows.push_back(rowTexts(r));
    const ListTotals t = SumListTotals(rows, m_params.tamtService == u"Y");
    auto put = [&](const char *name, double v, bool money) {
        findChild<QLineEdit *>(QString::fromLatin1(name))
            ->setText(money ? QLocale(QLocale::English).toString(v, 'f', 0) : QString::number(v, 'g', 15));
    };
    put("textTRsvCount", t.tables, false);
    put("textMaxCount", t.maxTables, false);
    put("textRsvSeat", t.seats, false);
    put("textRsvSeatMax", t.maxSeats, false);
    // The amount is grouped only when gvAmtFmt contains a comma.
    put("textTAmt", t.amount, gvAmtFmt.contains(QLatin1Char(',')));
}

QString uiListPage::totalText(const char *box) const { return findChild<QLineEdit *>(QString::fromLatin1(box))->text(); }

void uiListPage::BeginPrintFieldSelect() { m_printFieldSelect = true; }

void uiListPage::EndPrintFieldSelect()
{
    m_printFieldSelect = false;
    // The flag is cleared first, so later heading clicks sort again.
    ReturnPrintField(m_fgRSVList);
}
