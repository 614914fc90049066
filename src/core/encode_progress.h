#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/banner_names.h"

namespace tarvo {

// Follows a conversion from the lines the job logs: the "$ " line that starts each
// child, ffmpeg's input banner ("Duration: HH:MM:SS.cc") and its progress lines
// ("frame=… time=HH:MM:SS.cc … speed=N.NNx"). Knows nothing of how it is shown.
class EncodeProgress {
  public:
    // `input` and `output`: the files of the conversion as the tools get them, whose names
    // ffmpeg's banner repeats.
    explicit EncodeProgress(std::string input = {}, std::string output = {});

    // Takes one logged line; returns whether what is shown changed.
    bool feed(std::string_view line);
    // The conversion succeeded: the current pass is complete.
    void complete();

    // "Pass 1 of 2", "Pass 2 of 2", "Encoding", "Fitting 1 of 3"; empty before the first child.
    const std::string& phase() const { return phase_; }
    // Share of the current pass done, 0 to 1; nothing while it cannot be known.
    std::optional<double> fraction() const { return fraction_; }
    std::optional<double> seconds_left() const { return seconds_left_; }
    // "Pass 2 of 2 · 64% · 0:23 left", or fewer parts while they are not known.
    std::string text() const;
    // The same without the time left: "Pass 2 of 2 · 64%".
    std::string phase_and_share() const;

  private:
    void start_child(std::string_view command);

    void read_input_stream(std::string_view line);
    void read_mapping(std::string_view line);

    std::string input_name_;
    std::string output_name_;
    BannerNames names_;
    std::string phase_;
    std::optional<double> duration_;
    // Frame rate of the video being encoded: the first pass of a two-pass encode writes no
    // packets, so its "time=" stays at zero and only the frame count tells how far it is.
    // ffmpeg encodes the largest video (or the one marked default), which need not be the
    // first one listed: its "Stream mapping:" lines say which.
    std::optional<double> input_fps_;
    std::vector<std::pair<long long, double>> video_fps_;  // of the first input, by number
    bool first_pass_ = false;
    // Whether the first input's "Duration:" is where it ends rather than how long it lasts.
    bool duration_is_end_ = false;
    bool in_first_input_ = false;
    bool in_mapping_ = false;
    bool mapped_ = false;
    std::optional<double> fraction_;
    std::optional<double> seconds_left_;
    int fitting_try_ = 0;  // announced by the job before each extra run
};

// "HH:MM:SS.cc" (hours of any length, fraction optional) in seconds; nothing for "N/A",
// negative or malformed times.
std::optional<double> parse_clock_time(std::string_view text);

// Remaining time as "0:23", "12:05" or "1:02:03".
std::string clock_text(double seconds);

}  // namespace tarvo
