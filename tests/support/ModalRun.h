#pragma once
// Drives a modal window in a widget test: body runs on the modal window that open brings up.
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

inline ModalRun runModal(const std::function<void()> &open, const std::function<void(QWidget *)> &body)
{
    ModalRun run;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget *w = QApplication::activeModalWidget(); w && w->isVisible()) {
            poll.stop();
            run.shown = true;
            body(w);
        }
    });
    poll.start(10);
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            run.stuck = true;
            w->hide();
        }
    });
    safety.start(5000);
    open();
    return run;
}
