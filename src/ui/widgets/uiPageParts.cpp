/*
 * Builders that create a control with an optional parent and give it a Latin-1 name as its
 * objectName. SetBackColor paints a widget from a 0xBBGGRR value, setting both the Base and Window
 * palette roles.
 */
#include "ui/widgets/uiPageParts.h"
#include "ui/widgets/FlexGrid.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace qmp::ui {

QPushButton *Button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // With autoDefault off, the button does not become the dialog's default button when it gets
    // the focus.
    b->setAutoDefault(false);
    return b;
}

FlexGrid *Grid(const char *name, QWidget *parent)
{
    auto *g = new FlexGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

QLineEdit *Field(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QCheckBox *Check(const char *name, const QString &caption, QWidget *parent)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

void SetBackColor(QWidget *w, qint64 bgr)
{
    // Red is the low byte, so 0x0000FF gives red 255, and 0xC0FFFF gives red 255, green 255, blue
    // 192.
    const QColor c(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

}
