#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "ui/app.h"
#include "ui/queue_page.h"

namespace tarvo {
namespace {

// The local files a drag carries, in its order; folders and remote addresses are no clips.
QStringList local_files(const QMimeData* mime) {
    QStringList files;
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile()) continue;
        // In the system's own form, as the folder filled in from it is ("C:\\..." on Windows,
        // where a URL gives "C:/...").
        const QString path = QDir::toNativeSeparators(url.toLocalFile());
        if (!path.isEmpty() && !QFileInfo(path).isDir()) files << path;
    }
    return files;
}

}  // namespace

bool App::_judge_drag(QDropEvent* event) {
    const bool takes = !local_files(event->mimeData()).isEmpty();
    if (takes) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
    return takes;
}

void App::dragEnterEvent(QDragEnterEvent* event) { _judge_drag(event); }

void App::dragMoveEvent(QDragMoveEvent* event) { _judge_drag(event); }

void App::dropEvent(QDropEvent* event) { _drop(event, _over_queue(event->position())); }

bool App::_over_queue(const QPointF& at) const {
    return tab_queue->isVisible() &&
           tab_queue->rect().contains(tab_queue->mapFrom(this, at.toPoint()));
}

void App::_drop(QDropEvent* event, bool to_queue) {
    const QStringList files = local_files(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (files.size() == 1 && !to_queue) {
        _use_input_file(files.front());
        return;
    }
    _queue_clips(files);
    nb->setCurrentWidget(tab_queue);
}

bool App::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        // QDragEnterEvent and QDragMoveEvent are drop events too. A drag of text stays the
        // field's own business.
        auto* drop = static_cast<QDropEvent*>(event);
        if (!local_files(drop->mimeData()).isEmpty()) {
            if (type == QEvent::Drop) {
                _drop(drop, false);
            } else {
                _judge_drag(drop);
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tarvo
