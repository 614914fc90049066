#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// What the video of a finished output holds: the colour packets, the alpha plane that
// rides along with them, and the video's length.
struct VideoShares {
    std::int64_t colour_bytes = 0;
    std::int64_t alpha_bytes = 0;
    double seconds = 0;
};

// Copies the output's video packets, undecoded, into ffmpeg's framecrc listing: one line per
// packet with its duration and size, and ", S=1, N" where the packet carries the alpha as
// side data (N is its size with the 8-byte block number in front).
std::vector<std::string> video_shares_command(const std::filesystem::path& output);

// Adds up the listing line by line.
class VideoSharesReader {
  public:
    void read_line(std::string_view line);
    // Nothing when no packet was listed or a packet line did not read.
    std::optional<VideoShares> result() const;

  private:
    std::int64_t colour_ = 0;
    std::int64_t alpha_ = 0;
    std::int64_t duration_ticks_ = 0;
    std::int64_t packets_ = 0;
    std::int64_t tb_num_ = 0;
    std::int64_t tb_den_ = 0;
    bool broken_ = false;
};

}  // namespace tarvo
