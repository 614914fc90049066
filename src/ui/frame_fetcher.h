#pragma once

#include <QImage>
#include <QString>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "encode/frame_grab.h"
#include "ui/frame_cache.h"

namespace tarvo {

// One answer of a FrameFetcher: the frame, or why there is none.
struct FetchedFrame {
    std::filesystem::path file;
    // The time that was wished for.
    double seconds = 0.0;
    // The clip's duration, once ffprobe has told it.
    std::optional<double> duration;
    // Null when the frame could not be had; `error` then says why.
    QImage image;
    QString error;
};

// Takes single frames out of clips with ffmpeg on a thread of its own, one ffmpeg at a time.
// A wish made while a frame is being taken replaces any wish still waiting, so that the next
// frame taken is always the newest wish. Frames already seen come from a small cache.
class FrameFetcher {
  public:
    using Deliver = std::function<void(FetchedFrame)>;

    // `deliver` is called on the fetcher's own thread with the answer to every wish taken, and
    // on the caller's where no thread could be started for it.
    explicit FrameFetcher(Deliver deliver);
    // As shut_down.
    ~FrameFetcher();
    FrameFetcher(const FrameFetcher&) = delete;
    FrameFetcher& operator=(const FrameFetcher&) = delete;

    // The first wish starts the thread. Called, like shut_down, from the owner's thread.
    void want(const std::filesystem::path& file, double seconds);
    // Kills a running ffmpeg or ffprobe and waits for the thread, a moment at most; nothing is
    // delivered afterwards and later wishes are ignored.
    void shut_down();
    // Drops a wish not yet taken; a frame being taken is still delivered.
    void forget_wish();

    // How long one frame may take before its ffmpeg is killed.
    static constexpr std::chrono::milliseconds frame_time_limit{30'000};
    // What the cache of one fetcher may hold.
    static constexpr std::size_t cache_budget_bytes = 64u << 20;

  private:
    struct Wish {
        std::filesystem::path file;
        double seconds;
    };

    void loop(const std::stop_token& stop);
    // Nothing when a stop cut it short.
    std::optional<FetchedFrame> fetch(const Wish& wish, const std::stop_token& stop);
    // The clip's timing, or the error text in `error`; nothing with no error when stopped.
    std::optional<ClipTiming> timing_of(const std::filesystem::path& file,
                                        const std::optional<FileStamp>& stamp,
                                        const std::stop_token& stop, QString& error);

    const Deliver deliver_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<Wish> wish_;
    bool shut_ = false;

    // The fetcher's thread only.
    FrameCache cache_{cache_budget_bytes};
    std::map<FileStamp, ClipTiming> timings_;

    // Last, so that it is stopped before anything it uses goes; started by the first wish, so
    // that a page never looked at costs no thread.
    std::jthread thread_;
};

}  // namespace tarvo
