#pragma once
// The update log of one booking: its department notes ("部門備註") and the changes the
// activity table recorded for it ("修改記錄"), read-only.
#include <QDialog>
#include <functional>

class FlexGrid;

class fmUpdateLog : public QDialog
{
    Q_OBJECT
public:
    explicit fmUpdateLog(QWidget *parent = nullptr);
    // Fills both grids for the booking and shows the window modally at the lower right of the screen.
    void ShowForm(const QString &rsvCode);
    // Fills both grids (also used by tests without showing).
    void Fill(const QString &rsvCode);
    FlexGrid *fgDeptNote() const { return m_note; }
    FlexGrid *fgUpdateLog() const { return m_log; }
    static inline std::function<void(fmUpdateLog *)> execHook;

private:
    FlexGrid *m_note = nullptr;
    FlexGrid *m_log = nullptr;
};
