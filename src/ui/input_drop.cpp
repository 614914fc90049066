#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QSysInfo>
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
#ifndef _WIN32
        // "file://host/path" names a file on another machine, except where the host is this
        // one; Qt keeps the host as a leading "//host" that reads as a local path here.
        QUrl local = url;
        const QString host = url.host();
        if (!host.isEmpty()) {
            if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0 &&
                host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0) {
                continue;
            }
            local.setHost(QString());
        }
#else
        const QUrl& local = url;  // file://server/share is a UNC path the system reaches
#endif
        // In the system's own form, as the folder filled in from it is ("C:\\..." on Windows,
        // where a URL gives "C:/...").
        const QString path = QDir::toNativeSeparators(local.toLocalFile());
        if (!path.isEmpty() && !QFileInfo(path).isDir()) files << path;
    }
    return files;
}

// The window only reads the clip: it takes a copy or a link, never a move, which would tell
// the source to delete its file once the drop is done.
bool accept_as_copy(QDropEvent* event) {
    const Qt::DropActions offered = event->possibleActions();
    const Qt::DropAction action = offered & Qt::CopyAction   ? Qt::CopyAction
                                  : offered & Qt::LinkAction ? Qt::LinkAction
                                                             : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) return false;
    event->setDropAction(action);
    event->accept();
    return true;
}

}  // namespace

bool App::_judge_drag(QDropEvent* event) {
    const bool takes = !local_files(event->mimeData()).isEmpty() && accept_as_copy(event);
    if (!takes) {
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
    if (files.isEmpty() || !accept_as_copy(event)) {
        event->ignore();
        return;
    }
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
