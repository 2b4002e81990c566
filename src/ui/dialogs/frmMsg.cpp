/*
 * Builds and runs a timed message dialog with a header row (optional logo and the customer name),
 * a read-only text area and a label. ShowMsg first calls Prepare, which loads the text, resets the
 * counter and places the logo. It then starts a one-second timer and blocks in exec(). Each tick
 * raises m_counter and beeps until the count reaches m_seconds, and then closes. A key or click on
 * the text, its viewport or the dialog closes at once. Every close path goes through closeNow,
 * which stops the timer and hides the dialog, and hiding is what ends exec().
 */
#include "ui/dialogs/frmMsg.h"
#include "core/base/DialogService.h"
#include "core/base/Globals.h"
#include "core/base/Logs.h"
#include "ui/widgets/FormPosition.h"
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Converts twips to pixels at 1440 per inch, using the horizontal logical DPI for both axes. At 96
// dpi, 720 twips gives 48 pixels.
int twips(const QWidget *w, int t) { return qRound(t * w->logicalDpiX() / 1440.0); }
}

frmMsg::frmMsg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMsg"));
    // A title bar without buttons: it closes by itself, on a key or on a click.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 6);

    auto *head = new QHBoxLayout;
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    // 720 twips square, which is 48×48 pixels at 96 dpi; the pixmap is scaled into that box.
    imgLogo->setFixedSize(twips(this, 720), twips(this, 720));
    imgLogo->setScaledContents(true);
    head->addWidget(imgLogo);
    lblCustName = new QLabel(this);
    lblCustName->setObjectName(QStringLiteral("lblCustName"));
    QFont nameFont = lblCustName->font();
    nameFont.setPointSize(12);
    nameFont.setBold(true);
    lblCustName->setFont(nameFont);
    head->addWidget(lblCustName, 1);
    layout->addLayout(head);

    txtMsg = new QPlainTextEdit(this);
    txtMsg->setObjectName(QStringLiteral("txtMsg"));
    txtMsg->setReadOnly(true);
    txtMsg->setFocusPolicy(Qt::NoFocus);
    txtMsg->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont msgFont = txtMsg->font();
    msgFont.setPointSize(12);
    msgFont.setBold(true);
    txtMsg->setFont(msgFont);
    QPalette pal = txtMsg->palette();
    pal.setColor(QPalette::Base, QColor(255, 255, 192));   // light yellow
    pal.setColor(QPalette::Text, QColor(128, 0, 0));       // dark red
    txtMsg->setPalette(pal);
    // Key presses arrive at the text edit itself, while mouse presses arrive at its viewport, so
    // both are watched to close on either.
    txtMsg->installEventFilter(this);
    txtMsg->viewport()->installEventFilter(this);
    layout->addWidget(txtMsg, 1);

    lblMsg = new QLabel(QStringLiteral("訂席登錄作業"), this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(lblMsg);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &frmMsg::Timer1_Timer);

    // 6000×3600 twips, which is 400×240 pixels at 96 dpi.
    setFixedSize(twips(this, 6000), twips(this, 3600));
}

void frmMsg::Prepare(const QString &pvMsg, int pvSeconds)
{
    setWindowTitle(AppTitle());
    m_seconds = pvSeconds;
    m_counter = 0;
    txtMsg->setPlainText(pvMsg);
    lblCustName->setText(gvCustName);
    // The logo is loaded only when a file name is set and the file exists. Otherwise the pixmap is
    // null and the label is hidden, so the customer name takes the row.
    const QPixmap logo = !gvLogoFile.isEmpty() && QFileInfo::exists(gvLogoFile) ? QPixmap(gvLogoFile) : QPixmap();
    imgLogo->setPixmap(logo);
    imgLogo->setVisible(!logo.isNull());
    SetFormCenter(this);
}

void frmMsg::ShowMsg(const QString &pvMsg, int pvSeconds)
{
    qmp::Guard(QStringLiteral("frmMsg_ShowMsg"), Reporter::Msg, [&] {
        Prepare(pvMsg, pvSeconds);
        Timer1->start();
        // Blocks until closeNow hides the dialog; the timer is stopped again afterwards in case
        // exec ended another way.
        exec();
        Timer1->stop();
        return true;
    });
}

void frmMsg::Timer1_Timer()
{
    qmp::Guard(QStringLiteral("frmMsg_Timer1_Timer"), Reporter::Msg, [&] {
        // With pvSeconds = 3: ticks 1 and 2 beep, and tick 3 closes, about three seconds after the
        // start. A value of 0 or less closes on the first tick without a beep.
        ++m_counter;
        if (m_counter < m_seconds)
            Dialogs().beep();
        else
            closeNow();
        return true;
    });
}

void frmMsg::closeNow()
{
    Timer1->stop();
    hide();
}

bool frmMsg::eventFilter(QObject *watched, QEvent *event)
{
    // Presses on the text area are consumed here so they close the dialog rather than reach the
    // editor.
    if ((watched == txtMsg || watched == txtMsg->viewport())
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)) {
        closeNow();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmMsg::keyPressEvent(QKeyEvent *)
{
    closeNow();
}

void frmMsg::mousePressEvent(QMouseEvent *)
{
    closeNow();
}
