/*
 * Turns wishes for a moment of a clip into images on a worker thread. want() leaves the newest
 * wish in a one-place slot under the mutex and wakes loop(), which takes it out, lets fetch() work
 * with the mutex released and hands the answer to the callback. fetch() needs the clip's timing
 * first, then looks in the frame cache, and runs ffmpeg when the frame is not there. Timings and
 * frames are kept under the file's stamp, so a changed time or size means new runs. An empty
 * result without error text means a stop and ends the loop undelivered.
 */
#include "ui/frame_fetcher.h"

#include <exception>
#include <string>
#include <system_error>

#include "core/child_process.h"
#include "core/media_probe.h"
#include "core/number_text.h"
#include "ui/qt_text.h"

namespace tarvo {
namespace {

// A handful of clips is all one pane is shown in a session; more are forgotten.
constexpr std::size_t kept_timings = 32;

// The captured run of `argv`, or the error text of a child that could not be started or
// gave no answer in time; nothing when stopped.
std::optional<CapturedRun> run_tool(const std::vector<std::string>& argv, RunLimit limit,
                                    const std::stop_token& stop, QString& error) {
    try {
        return run_captured_bytes(argv, limit, stop);
    } catch (const std::exception& e) {
        error = to_qstring(argv.front() + " failed: " + e.what());
        return std::nullopt;
    }
}

}  // namespace

FrameFetcher::FrameFetcher(Deliver deliver) : deliver_(std::move(deliver)) {}

FrameFetcher::~FrameFetcher() { shut_down(); }

void FrameFetcher::want(const std::filesystem::path& file, double seconds) {
    {
        const std::lock_guard lock(mutex_);
        if (shut_) return;
        wish_ = Wish{file, seconds};
    }
    // Read without the lock, since the owner's thread alone starts and joins it. The wish is
    // already in its slot, so a new thread finds it even when the notify below comes before its
    // first wait.
    if (!thread_.joinable()) {
        try {
            thread_ = std::jthread([this](std::stop_token stop) { loop(stop); });
        } catch (const std::system_error& e) {
            // No thread to be had (the user's limit of processes reached): the pane says so,
            // and the next wish tries again.
            forget_wish();
            deliver_(FetchedFrame{file, seconds, std::nullopt, QImage(),
                                  to_qstring(std::string("Exception: ") + e.what())});
            return;
        }
    }
    wake_.notify_one();
}

void FrameFetcher::shut_down() {
    {
        const std::lock_guard lock(mutex_);
        shut_ = true;
    }
    // The mutex must be free by now: the loop takes it again to leave its wait, and a join under
    // the lock would never end. Without a thread, or on a second call, both steps do nothing.
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void FrameFetcher::forget_wish() {
    const std::lock_guard lock(mutex_);
    wish_.reset();
}

void FrameFetcher::loop(const std::stop_token& stop) {
    for (;;) {
        Wish wish;
        {
            std::unique_lock lock(mutex_);
            // A stop ends the wait too, which then returns whether a wish is there. With one still
            // waiting the loop goes on, and the check after fetch() drops its answer.
            if (!wake_.wait(lock, stop, [this] { return wish_.has_value(); })) return;
            wish = std::move(*wish_);
            wish_.reset();
        }
        std::optional<FetchedFrame> answer = fetch(wish, stop);
        if (!answer || stop.stop_requested()) return;
        deliver_(std::move(*answer));
    }
}

std::optional<ClipTiming> FrameFetcher::timing_of(const std::filesystem::path& file,
                                                  const std::optional<FileStamp>& stamp,
                                                  const std::stop_token& stop, QString& error) {
    if (stamp) {
        if (const auto known = timings_.find(*stamp); known != timings_.end()) return known->second;
    }
    const std::optional<CapturedRun> run =
        run_tool(clip_timing_command(file), PROBE_TIME_LIMIT, stop, error);
    if (!run) return std::nullopt;
    if (run->status != 0) {
        const std::string message = trim(run->err);
        error = to_qstring("ffprobe failed: " + (message.empty() ? "no answer" : message));
        return std::nullopt;
    }
    const std::optional<ClipTiming> timing = parse_clip_timing(run->out);
    if (!timing) {
        error = QStringLiteral("ffprobe failed: no video stream with a duration");
        return std::nullopt;
    }
    if (stamp) {
        // With 32 timings kept, the next new clip empties the map and is then its sole entry; the
        // others cost another ffprobe run when seen again.
        if (timings_.size() >= kept_timings) timings_.clear();
        timings_[*stamp] = *timing;
    }
    return timing;
}

std::optional<FetchedFrame> FrameFetcher::fetch(const Wish& wish, const std::stop_token& stop) {
    FetchedFrame answer{wish.file, wish.seconds, std::nullopt, QImage(), QString()};
    const std::optional<FileStamp> stamp = stamp_of(wish.file);
    const std::optional<ClipTiming> timing = timing_of(wish.file, stamp, stop, answer.error);
    if (!timing) {
        if (answer.error.isEmpty()) return std::nullopt;
        return answer;
    }
    // Set before the grab, so that an answer whose ffmpeg run fails still carries the duration.
    answer.duration = timing->duration;

    // The cache goes by this whole millisecond, not by the wished seconds, so wishes that come to
    // the same one share an image.
    const std::int64_t ms = frame_millisecond(*timing, wish.seconds);
    if (stamp) {
        if (std::optional<QImage> kept = cache_.find(*stamp, ms)) {
            answer.image = std::move(*kept);
            return answer;
        }
    }
    const std::optional<CapturedRun> run =
        run_tool(frame_grab_command(wish.file, ms, *timing), frame_time_limit, stop, answer.error);
    if (!run) {
        if (answer.error.isEmpty()) return std::nullopt;
        return answer;
    }
    if (const std::optional<std::string> failure = frame_grab_failure(*run, ms)) {
        answer.error = to_qstring(*failure);
        return answer;
    }
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(run->out.data()),
                            static_cast<int>(run->out.size()), "PNG")) {
        answer.error = QStringLiteral("ffmpeg gave no readable frame");
        return answer;
    }
    // Converted before it is kept, so that cached and fresh frames arrive in the same format.
    answer.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (stamp) cache_.keep(*stamp, ms, answer.image);
    return answer;
}

}  // namespace tarvo
