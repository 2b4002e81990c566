/*
 * Moves a window to a spot on its own screen, else the primary screen, else a 1024 by 768 area.
 * Both placements use the frame size and keep a task-bar allowance free at the bottom, with the
 * vertical offset clamped at 0.
 */
#include "ui/widgets/FormPosition.h"
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
// 375 twips at the screen's resolution (1440 twips to the inch).
int taskBarAllowance(const QWidget *w)
{
    const QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    // At 96 dpi this is 375 * 96 / 1440 = 25 pixels, the same value used when no screen is found.
    return s ? qRound(375.0 * s->logicalDotsPerInchY() / 1440.0) : 25;
}

QRect screenRect(const QWidget *w)
{
    const QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}
}

void SetFormPosBR(QWidget *w)
{
    const QRect r = screenRect(w);
    const QSize size = w->frameGeometry().size();
    w->move(r.left() + r.width() - size.width(), r.top() + qMax(0, r.height() - size.height() - taskBarAllowance(w)));
}

void SetFormCenter(QWidget *w)
{
    const QRect r = screenRect(w);
    const QSize size = w->frameGeometry().size();
    w->move(r.left() + (r.width() - size.width()) / 2, r.top() + qMax(0, (r.height() - size.height() - taskBarAllowance(w)) / 2));
}
