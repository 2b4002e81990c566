/*
 * Builds a keypad dialog with one text, m_text, as the single source of what is typed. The digit,
 * "00", back and clear keys, and the keyboard handler, change m_text through append, back or
 * clearText. Each of these then calls show_ to copy it into txtDisp. ShowInput and EnterPWD both
 * go through run, which calls Prepare to set the mode, the starting text and an unconfirmed state,
 * then blocks in exec(). enter and leave record the outcome and hide the dialog, which ends
 * exec(). In password mode the box is editable, and typed text flows back into m_text.
 */
#include "ui/dialogs/frmNumKey.h"
#include "core/base/Logs.h"
#include "ui/widgets/FormPosition.h"
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Twips to pixels at 1440 per inch, using the horizontal DPI; 900 twips is 60 pixels at 96 dpi.
int twips(const QWidget *w, int t) { return qRound(t * w->logicalDpiX() / 1440.0); }
}

frmNumKey::frmNumKey(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNumKey"));
    setWindowTitle(QStringLiteral("數字輸入"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 4);

    lblCaption = new QLabel(QStringLiteral("主管密碼"), this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    layout->addWidget(lblCaption);
    txtDisp = new QLineEdit(this);
    txtDisp->setObjectName(QStringLiteral("txtDisp"));
    txtDisp->setReadOnly(true);
    txtDisp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtDisp->setFocusPolicy(Qt::NoFocus);
    QFont big = txtDisp->font();
    big.setPointSize(20);
    big.setBold(true);
    txtDisp->setFont(big);
    layout->addWidget(txtDisp);

    auto *keys = new QGridLayout;
    keys->setSpacing(4);
    const QSize keySize(twips(this, 900), twips(this, 720));
    QFont keyFont = font();
    keyFont.setPointSize(14);
    auto makeKey = [&](const QString &caption, const QString &name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setMinimumSize(keySize);
        b->setFont(keyFont);
        // No digit key may take Enter when focused; only 確定 is the default.
        b->setAutoDefault(false);
        return b;
    };
    for (int i = 0; i <= 10; ++i) {
        cmdNum[i] = makeKey(i == 10 ? QStringLiteral("00") : QString::number(i), QStringLiteral("cmdNum%1").arg(i));
        // Captured by value so each lambda keeps its own digits after the loop ends.
        const QString digits = i == 10 ? QStringLiteral("00") : QString::number(i);
        connect(cmdNum[i], &QPushButton::clicked, this, [this, digits] {
            append(digits);
            // After a click, focus returns to the password box so keyboard typing goes on, or to
            // 確定 in number mode.
            focusBack();
        });
    }
    // 7 8 9 | 清除
    // 4 5 6 | 離開
    // 1 2 3 | 確定
    // 0 00 ← | 確定
    for (int i = 1; i <= 9; ++i)
        keys->addWidget(cmdNum[i], 2 - (i - 1) / 3, (i - 1) % 3);
    // Grid placement for 1..9: row 2 - (i-1)/3, column (i-1)%3. So 7 lands at (0,0), 1 at (2,0)
    // and 9 at (0,2), giving the layout sketched above.
    keys->addWidget(cmdNum[0], 3, 0);
    keys->addWidget(cmdNum[10], 3, 1);
    cmdBack = makeKey(QStringLiteral("←"), QStringLiteral("cmdBack"));
    cmdBack->setToolTip(QStringLiteral("倒退"));
    keys->addWidget(cmdBack, 3, 2);
    cmdDel = makeKey(QStringLiteral("清除"), QStringLiteral("cmdDel"));
    cmdExit = makeKey(QStringLiteral("離開"), QStringLiteral("cmdExit"));
    cmdEnter = makeKey(QStringLiteral("確定"), QStringLiteral("cmdEnter"));
    cmdEnter->setDefault(true);
    // The Expanding vertical policy lets 確定 fill both rows it spans in column 3.
    cmdEnter->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    keys->addWidget(cmdDel, 0, 3);
    keys->addWidget(cmdExit, 1, 3);
    keys->addWidget(cmdEnter, 2, 3, 2, 1);
    layout->addLayout(keys);

    elaStatus = new QLabel(QStringLiteral("數字輸入視窗"), this);
    elaStatus->setObjectName(QStringLiteral("elaStatus"));
    elaStatus->setFrameShape(QFrame::Panel);
    elaStatus->setFrameShadow(QFrame::Sunken);
    layout->addWidget(elaStatus);
    // The dialog keeps exactly its layout's size hint; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdBack, &QPushButton::clicked, this, [this] { back(); focusBack(); });
    connect(cmdDel, &QPushButton::clicked, this, [this] { clearText(); focusBack(); });
    // A password is typed into the box itself (any character); the keypad only adds to it.
    connect(txtDisp, &QLineEdit::textEdited, this, [this](const QString &t) { m_text = t; });
    connect(cmdExit, &QPushButton::clicked, this, &frmNumKey::leave);
    connect(cmdEnter, &QPushButton::clicked, this, &frmNumKey::enter);
}

void frmNumKey::show_()
{
    txtDisp->setText(m_text);
    // In password mode the cursor is moved to the end, so keyboard typing continues after digits
    // added by the keypad.
    if (m_mask)
        txtDisp->setCursorPosition(int(m_text.size()));
}

void frmNumKey::focusBack()
{
    if (m_mask)
        txtDisp->setFocus();
    else
        cmdEnter->setFocus();
}

void frmNumKey::append(const QString &digits)
{
    m_text += digits;
    show_();
}

void frmNumKey::back()
{
    // chop on an empty text leaves it empty.
    m_text.chop(1);
    show_();
}

void frmNumKey::clearText()
{
    m_text.clear();
    show_();
}

void frmNumKey::enter()
{
    m_confirmed = true;
    // Hiding ends exec() in run, which then reads m_confirmed.
    hide();
}

void frmNumKey::leave()
{
    m_confirmed = false;
    hide();
}

void frmNumKey::Prepare(bool mask, const QString &pvDefault)
{
    m_mask = mask;
    m_text = pvDefault;
    // Reset so that closing from the title bar, which calls neither enter nor leave, counts as not
    // confirmed.
    m_confirmed = false;
    setWindowTitle(mask ? QStringLiteral("主管密碼") : QStringLiteral("數字輸入"));
    lblCaption->setVisible(mask);
    // Only the password mode lets the box be typed into and focused; number mode shows a
    // right-aligned, read-only display.
    txtDisp->setReadOnly(!mask);
    txtDisp->setEchoMode(mask ? QLineEdit::Password : QLineEdit::Normal);
    txtDisp->setFocusPolicy(mask ? Qt::StrongFocus : Qt::NoFocus);
    txtDisp->setAlignment(mask ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
    elaStatus->setText(mask ? QStringLiteral("請輸入主管密碼") : QStringLiteral("數字輸入視窗"));
    show_();
    // Polishing and activating the layout before adjustSize gives the final size, so SetFormPosBR
    // places the dialog from the right size.
    ensurePolished();
    layout()->activate();
    adjustSize();
    SetFormPosBR(this);
    focusBack();
}

bool frmNumKey::run(bool mask, QString &pvInputText, const QString &pvDefault)
{
    Prepare(mask, pvDefault);
    exec();
    // On leave or a title-bar close, pvInputText keeps its earlier value.
    if (!m_confirmed)
        return false;
    pvInputText = m_text;
    return true;
}

bool frmNumKey::ShowInput(QString &pvInputText, const QString &pvDefault)
{
    return run(false, pvInputText, pvDefault);
}

bool frmNumKey::EnterPWD(QString &pvInputText, const QString &pvDefault)
{
    return run(true, pvInputText, pvDefault);
}

void frmNumKey::showEvent(QShowEvent *event)
{
    // Placed again once the window has its frame, so that the frame ends at the corner.
    SetFormPosBR(this);
    QDialog::showEvent(event);
}

void frmNumKey::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Qt's key codes for 0..9 are consecutive, so Key_5 - Key_0 gives 5 and appends "5".
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        append(QString::number(key - Qt::Key_0));
    else if (key == Qt::Key_Backspace)
        back();
    else if (key == Qt::Key_Delete || ((key == Qt::Key_Period || key == Qt::Key_Comma) && (event->modifiers() & Qt::KeypadModifier)))
        clearText();   // Delete and the keypad's decimal point clear the display
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        enter();
    else if (key == Qt::Key_Escape)
        leave();
    else
        QDialog::keyPressEvent(event);
}
