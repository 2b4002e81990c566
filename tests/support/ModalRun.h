#pragma once
// Drives a modal window in a widget test: body runs on the modal window that open brings up (or
// on the list it drops under a box, which is not modal: a click elsewhere leaves it).
// A window still open after a few seconds is hidden so that no test hangs, and the run counts
// as stuck.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

struct ModalRun
{
    bool shown = false;
    bool stuck = false;
};

inline QWidget *openModalWindow()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->property("dropDown").toBool())
            return w;
    return nullptr;
}

inline ModalRun runModal(const std::function<void()> &open, const std::function<void(QWidget *)> &body)
{
    ModalRun run;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget *w = openModalWindow(); w && w->isVisible()) {
            poll.stop();
            run.shown = true;
            body(w);
        }
    });
    poll.start(10);
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] {
        if (QWidget *w = openModalWindow()) {
            run.stuck = true;
            w->hide();
        }
    });
    safety.start(5000);
    open();
    return run;
}
