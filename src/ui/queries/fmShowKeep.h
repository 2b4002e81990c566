#pragma once
// The hold-expiry reminder shown after the booking window starts: the user's held
// bookings grouped by the day their hold ends, in one grid. Any key or a double-click
// closes it. Also the printed hold list behind "保留明細表".
#include "core/queries/HoldReminder.h"
#include <QDialog>
#include <functional>

class FlexGrid;

class fmShowKeep : public QDialog
{
    Q_OBJECT
public:
    explicit fmShowKeep(QWidget *parent = nullptr);
    // Builds the list for today and shows it modally when a group holds a booking; true when shown.
    bool ShowKeepMsg(const QString &custApp, const QString &userId, const QString &group);
    // Fills the grid from the groups (title row, rows, separator row per group).
    void Fill(const std::vector<qmp::HoldGroup> &groups);
    FlexGrid *fgList() const { return m_fg; }
    // Instead of the modal show (tests).
    static inline std::function<void(fmShowKeep *)> execHook;

    // "保留明細表": the hold list counted from the processing date, in the report preview.
    static bool PrintKeepList(QDate procDate, const QString &custApp, const QString &userId, const QString &group);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    FlexGrid *m_fg = nullptr;
};
