#pragma once
// The numeric keypad: types a number; or asks for the supervisor's password ("主管密碼"), a
// masked box that takes any character from the keyboard, with the keypad as an aid.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class frmNumKey : public QDialog
{
    Q_OBJECT
public:
    explicit frmNumKey(QWidget *parent = nullptr);

    // Shows the keypad modally; true and the typed digits in pvInputText when confirmed,
    // false (pvInputText unchanged) when left.
    bool ShowInput(QString &pvInputText, const QString &pvDefault = QString());
    // The supervisor's password: a captioned, masked box; the keyboard types any character
    // into it, the keypad's buttons add digits.
    bool EnterPWD(QString &pvInputText, const QString &pvDefault = QString());

    // Loads the keypad (everything but showing it).
    void Prepare(bool mask, const QString &pvDefault);
    QString text() const { return m_text; }
    bool confirmed() const { return m_confirmed; }

    QLabel *lblCaption = nullptr;   // "主管密碼", shown for a password only
    QLineEdit *txtDisp = nullptr;
    QPushButton *cmdNum[11] = {};   // digits 0..9, and "00" at 10
    QPushButton *cmdBack = nullptr;
    QPushButton *cmdDel = nullptr;
    QPushButton *cmdExit = nullptr;
    QPushButton *cmdEnter = nullptr;
    QLabel *elaStatus = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool run(bool mask, QString &pvInputText, const QString &pvDefault);
    void append(const QString &digits);
    void back();
    void clearText();
    void enter();
    void leave();
    void show_();
    void focusBack();   // after a button: the password box, else 確定
    QString m_text;
    bool m_mask = false;
    bool m_confirmed = false;
};
