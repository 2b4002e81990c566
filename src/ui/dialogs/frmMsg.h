#pragma once
// The timed message: a message in bold dark red on light yellow that beeps once
// a second and closes by itself after a number of seconds, or at once on any key
// or a click on the text or the frame.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QTimer;

class frmMsg : public QDialog
{
    Q_OBJECT
public:
    explicit frmMsg(QWidget *parent = nullptr);

    // Loads the window for one message (everything but showing it and starting the timer).
    void Prepare(const QString &pvMsg, int pvSeconds = 3);
    // Shows the message modally until it closes.
    void ShowMsg(const QString &pvMsg, int pvSeconds = 3);
    int counter() const { return m_counter; }
    int seconds() const { return m_seconds; }

    QPlainTextEdit *txtMsg = nullptr;
    QLabel *imgLogo = nullptr;
    QLabel *lblCustName = nullptr;
    QLabel *lblMsg = nullptr;
    QTimer *Timer1 = nullptr;

public slots:
    // One tick of the one-second timer: beep while the seconds are not over, then close.
    void Timer1_Timer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void closeNow();
    int m_counter = 0;
    int m_seconds = 3;
};
