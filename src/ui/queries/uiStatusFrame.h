#pragma once
// The frame shared by the booking status windows (fmQryBook1, fmQryBook2): the heading
// band elaHead with lblHead(0..2), a row of query boxes, "查詢" and "列印", the grid
// fgList and the status bar with "&Z離開", the message area and the mode label.
// Date boxes select their text on entry, move on Enter/Down/Up, open the date picker
// on a double-click and refuse a text that is no date when left.
#include <QDialog>
#include <QList>
#include <functional>

class FlexGrid;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class PageDocument;

class uiStatusFrame : public QDialog
{
    Q_OBJECT
public:
    explicit uiStatusFrame(const QString &name, const QString &heading, QWidget *parent = nullptr);

    FlexGrid *fgList() const { return m_fgList; }
    QLabel *lblHead(int i) const { return m_lblHead[i]; }
    QString message() const;
    // "查詢", "列印", "&Z離開" (also driven by tests).
    virtual void cmdQry_Click() = 0;
    virtual void cmdPrint_Click() = 0;
    void cmdExit_Click();
    // The check of a box on leaving it; false keeps the focus there (message in elaMsg).
    virtual bool Box_Validate(QLineEdit *box);
    void Box_DblClick(QLineEdit *box);
    // Instead of the modal show, the window is handed to this hook (tests drive it there).
    static inline std::function<void(uiStatusFrame *)> execHook;

protected:
    QLineEdit *addBox(const char *name, const QString &label, int width, bool dateBox);
    // After the boxes: "查詢" and "列印", and the editing conventions of the boxes.
    void finishQueryRow();
    void showMsg(const QString &text);
    void showModal();
    // The stored date ("yyyy/MM/dd" as a QDate) of a date box; invalid when it holds none.
    static QDate boxDate(const QLineEdit *box);
    // A date handed by the caller: stored form "yyyy/MM/dd" or typed display form; invalid when none.
    static QDate dateArg(const QString &text);
    // Page set-up and heading of the printed grid: title, the query line and, when the
    // report has more than one page, "頁次:" + page.
    static void printHeading(PageDocument *doc, const QString &title, const QStringList &queryLine, int page, bool numbered);
    // Prints the data rows 27 to a page: the first printed column, then the slot cells as runs.
    void printGrid(const QString &title, const QStringList &queryLine, int firstWidth, int firstCol, int slotCol, int nSlots,
                   const std::function<QString(int row)> &firstText);
    // The slot columns (nSlots from slotCol) share what the view shows beside the columns before
    // them, in equal widths, each run of a booking over its slots wide enough for its text
    // (then the grid scrolls); called after each query and when the window is resized.
    void fitSlotColumns(int slotCol, int nSlots);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

    QHBoxLayout *m_boxes = nullptr;
    FlexGrid *m_fgList = nullptr;
    QPushButton *m_cmdQry = nullptr, *m_cmdPrint = nullptr, *m_cmdExit = nullptr;
    QLabel *m_lblHead[3] = {};
    QLabel *m_elaMsg = nullptr;
    QList<QLineEdit *> m_dateBoxes;
    QLineEdit *m_hallBox = nullptr;
    int m_slotCol = -1, m_nSlots = 0;
};
