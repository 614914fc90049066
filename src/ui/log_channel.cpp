#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/app.h"
#include "ui/qt_text.h"

namespace tarvo {
namespace {

using Clock = std::chrono::steady_clock;

// A drain gives the event loop back after about this long, so that a child printing faster
// than the view can take its lines never freezes the window.
constexpr std::chrono::nanoseconds kDrainBudget = std::chrono::milliseconds(30);
constexpr int kPollIdleMs = 60;
// How many entries, or bytes of them, are formatted between two looks at the clock.
constexpr std::size_t kClockStride = 256;
constexpr std::size_t kClockBytes = 64 * 1024;

// How long the view goes without a repaint while a flood lasts. Painting it after every drain
// took as long as putting a tenth of the flood's lines into it.
constexpr std::chrono::nanoseconds kFloodRepaint = std::chrono::milliseconds(100);

std::string_view prefix_for(const std::string& level) {
    if (level == "warn") return "[!] ";
    if (level == "err") return "[X] ";
    return {};
}

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

}  // namespace

void App::_log(const std::string& msg, const std::string& level) { _log_queue->put({level, msg}); }

void App::_poll_log_queue() {
    const Clock::time_point started = Clock::now();
    // Gathered as UTF-8 and turned into text once: one conversion per drain, not per entry.
    std::string batch;
    bool cut_short = false;
    std::size_t formatted = 0;
    std::size_t next_look = kClockBytes;
    bool progress_moved = false;
    while (!cut_short) {
        if (_log_pending.empty()) _log_pending = _log_queue->take_all();
        if (_log_pending.empty()) break;
        while (!_log_pending.empty()) {
            const LogEntry& entry = _log_pending.front();
            if (entry.run != 0 && entry.run == _progress_run) {
                progress_moved = _progress.feed(entry.message) || progress_moved;
            }
            batch += prefix_for(entry.level);
            batch += entry.message;
            batch += '\n';
            _log_pending.pop_front();
            if (++formatted % kClockStride != 0 && batch.size() < next_look) continue;
            next_look = batch.size() + kClockBytes;
            const auto insert_cost = std::chrono::nanoseconds(
                static_cast<std::int64_t>(_log_ns_per_char * static_cast<double>(batch.size())));
            if (Clock::now() - started + insert_cost >= kDrainBudget) {
                cut_short = true;
                break;
            }
        }
    }
    if (!batch.empty()) _append_log_batch(to_qstring(batch));
    if (progress_moved) _show_progress();
    const bool more = !_log_pending.empty() || !_log_queue->empty();
    _hold_log_painting(more);
    _log_timer->start(more ? 0 : kPollIdleMs);
}

void App::_hold_log_painting(bool flooded) {
    if (!flooded) {
        _log_held_since_ns = 0;
        if (!log_text->updatesEnabled()) log_text->setUpdatesEnabled(true);
        return;
    }
    // The first drain of a flood is painted at once, and so is one every kFloodRepaint after
    // it, with the end of the log in view; the view and its scroll bar hold still in between.
    const std::int64_t now = now_ns();
    if (_log_held_since_ns != 0 &&
        std::chrono::nanoseconds(now - _log_held_since_ns) < kFloodRepaint) {
        return;
    }
    _log_held_since_ns = now;
    log_text->setUpdatesEnabled(true);
    log_text->repaint();
    log_text->setUpdatesEnabled(false);
}

void App::_append_log_batch(const QString& batch) {
    const Clock::time_point started = Clock::now();
    // A cursor of our own: the user's caret and selection stay where they are. Qt carries
    // along a cursor that sits where text goes in, so a selection reaching the end is put back,
    // or it would take in every line appended after it.
    QTextCursor end(log_text->document());
    end.movePosition(QTextCursor::End);
    QTextCursor user = log_text->textCursor();
    const bool selected_to_end =
        user.hasSelection() && std::max(user.anchor(), user.position()) == end.position();
    const int anchor = user.anchor();
    const int position = user.position();
    end.insertText(batch);
    if (selected_to_end) {
        user.setPosition(anchor);
        user.setPosition(position, QTextCursor::KeepAnchor);
        log_text->setTextCursor(user);
    }
    QScrollBar* bar = log_text->verticalScrollBar();
    bar->setValue(bar->maximum());

    // Small batches say little about the cost per character; large ones refine the estimate.
    if (batch.size() >= 4096) {
        const double ns = static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started).count());
        const double measured = ns / static_cast<double>(batch.size());
        _log_ns_per_char = std::clamp(0.5 * _log_ns_per_char + 0.5 * measured, 1.0, 1e5);
    }
}

}  // namespace tarvo
