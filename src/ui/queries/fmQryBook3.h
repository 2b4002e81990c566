#pragma once
// The copy-source picker "選擇要複製的記錄": the bookings of one date (hall, tables, contact,
// title, sales person, the hidden booking code). Enter, a double-click or "確定" chooses the
// current row; Escape or "&Z離開" leaves without a choice.
#include <QDate>
#include <QDialog>

class FlexGrid;
class QLineEdit;
class QPushButton;

class fmQryBook3 : public QDialog
{
    Q_OBJECT
public:
    explicit fmQryBook3(QWidget *parent = nullptr);

    // Main bookings of the date only (codes of 11 characters) / also their copies (up to 14).
    // True with the chosen code and hall; a date without such bookings tells "當日無訂席記錄"
    // in the timed message window and gives false, as does leaving the window.
    bool ShowForm(const QDate &date, QString &code, QString &hall);
    bool ShowForm5(const QDate &date, QString &code, QString &hall);
    // Loads the list without showing it; false when it is empty.
    bool Prepare(const QDate &date, bool withCopies);

    void cmdOK_Click();
    void cmdExit_Click();
    bool chosen() const { return m_chosen; }
    QString RsvCode, TblName;

    FlexGrid *fgList = nullptr;
    QLineEdit *txtDate = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdExit = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool run(const QDate &date, bool withCopies, QString &code, QString &hall);
    bool m_chosen = false;
};
