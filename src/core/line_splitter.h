#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarvo {

// Cuts a byte stream into lines with universal line ends: "\n", "\r\n" and a lone "\r"
// each end one line. A "\r" at the end of one chunk whose "\n" comes in the next still
// ends only one line. The line handed on carries no line end. A line that grows past
// `max_line_bytes` is handed on in pieces of about that size, so that a stream that never
// ends its line is not held in memory whole.
class LineSplitter {
  public:
    using Sink = std::function<void(std::string_view)>;
    static constexpr std::size_t max_line_bytes = 1024 * 1024;

    // Hands every line completed by `chunk` to `sink`.
    void feed(std::string_view chunk, const Sink& sink);
    // End of the stream: an unfinished last line is handed on.
    void finish(const Sink& sink);

  private:
    std::string pending_;
    bool after_cr_ = false;
    // The pending line was handed on in part: its line end ends it without an empty line.
    bool cut_ = false;
};

// The whole text with every line end turned into "\n".
std::string normalize_line_ends(std::string_view text);

}  // namespace tarvo
