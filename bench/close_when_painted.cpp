/*
 * Watches one window through an event filter and, at its first paint, queues the close on the
 * event loop, so that the paint is finished before the window goes.
 */
#include "close_when_painted.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace tarvo::bench {

CloseWhenPainted::CloseWhenPainted(QWidget* window, Step step)
    : window_(window), step_(std::move(step)) {
    window_->installEventFilter(this);
}

bool CloseWhenPainted::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Paint && !closing_) {
        closing_ = true;
        if (step_) step_("first paint of the window");
        QTimer::singleShot(0, window_, [this] {
            if (step_) step_("first paint done");
            window_->close();
        });
    }
    // Filters nothing out: the paint must still reach the window.
    return false;
}

}  // namespace tarvo::bench
