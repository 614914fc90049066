#pragma once

#include <cstddef>
#include <string_view>

namespace tarvo {

// ffmpeg prints the names of its input and output unquoted in its banner ("Input #0, mov,
// from 'clip.mov':", "Output #0, webm, to 'out.webm':"), line ends and all. A name's later
// lines are none of ffmpeg's own, whatever they read like; as many of them follow the banner's
// line as the name has line ends.
class BannerNames {
  public:
    BannerNames() = default;
    BannerNames(std::string_view input, std::string_view output);

    // Whether `line` (one line of ffmpeg's output, in order) continues one of the names.
    bool continues_a_name(std::string_view line);

  private:
    std::size_t input_breaks_ = 0;
    std::size_t output_breaks_ = 0;
    std::size_t left_ = 0;
};

// How many lines the LineSplitter would end in `text`: "\n", "\r\n" and a lone "\r" one each.
std::size_t line_ends_in(std::string_view text);

}  // namespace tarvo
