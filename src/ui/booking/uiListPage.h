#pragma once
// The result-list page of the booking window ("查詢瀏覽"): the list of the bookings a
// query selected (fgRSVList, one booking per row, 60 columns) with its total boxes,
// and the choice of the columns to print.
#include "core/booking/BookingFormRules.h"
#include "core/booking/FormPolicy.h"
#include <QWidget>

class DbConn;
class FlexGrid;
class QLineEdit;

class uiListPage : public QWidget
{
    Q_OBJECT
public:
    explicit uiListPage(QWidget *parent = nullptr);

    FlexGrid *list() const { return m_fgRSVList; }
    // Columns, headings and the columns hidden from users who may not see amounts.
    void Setup(const qmp::FormParams &params, const qmp::FormPolicy &policy);
    // Loads the bookings of the base query plus condition; the computed columns and
    // row colours are set. With hiddenRows, booked bookings older than the QMPUpdate window
    // are left out for ordinary groups and counted there. False when no row is listed.
    bool Load(DbConn &cnn, const QString &condition, const QVariantList &params, int *hiddenRows);
    // Reads the stored booking rno into the list: into data row `row`, or appended as a new last
    // row when row is not a data row; computed columns, colour and totals as in Load. The row it
    // went into, -1 when the booking is not stored.
    int ReloadRow(DbConn &cnn, int row, qint64 rno);
    // The data row listing the booking with this record number (column 0), -1 when none.
    int RowOfRNo(qint64 rno) const;
    // Fills the total boxes from the listed rows.
    void CalcTotalAmt();
    // The totals as the printed report carries them.
    QString totalText(const char *box) const;

    // Choosing print columns: while it runs a heading click marks a column instead of sorting.
    void BeginPrintFieldSelect();
    // Ends the choice and clears every mark (after printing, cancelling or leaving the mode).
    void EndPrintFieldSelect();

private:
    void finishRow(int r, QStringList &row, const QHash<QString, QString> &timeDscp, const QHash<QString, QString> &statusRemark,
                   QHash<QString, QString> *weekdays = nullptr);
    // The texts of a grid row, as many as the list has columns (shared with the grid until changed).
    QStringList rowTexts(int r) const;

    FlexGrid *m_fgRSVList = nullptr;
    qmp::FormParams m_params;
    qmp::FormPolicy m_policy;
    bool m_printFieldSelect = false;
};
