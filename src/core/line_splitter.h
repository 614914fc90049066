#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarvo {

// Cuts a byte stream into lines with universal line ends: "\n", "\r\n" and a lone "\r"
// each end one line. A "\r" at the end of one chunk whose "\n" comes in the next still
// ends only one line. The line handed on carries no line end. A line that grows past
// `max_line_bytes` is handed on in pieces of at most that size, cut between characters:
// a stream that never ends its line is not held in memory whole, and the log view, which
// lays out a line as one block (in a time that grows faster than its length: 9 s for a
// line of 1 MB), never gets one that keeps the window waiting. ffmpeg's own lines are far
// shorter.
class LineSplitter {
  public:
    using Sink = std::function<void(std::string_view)>;
    static constexpr std::size_t max_line_bytes = 16 * 1024;

    // Hands every line completed by `chunk` to `sink`.
    void feed(std::string_view chunk, const Sink& sink);
    // End of the stream: an unfinished last line is handed on.
    void finish(const Sink& sink);

  private:
    // The pending line goes on with `rest` and ends.
    void end_line(std::string_view rest, const Sink& sink);
    // `part` of a line not ended yet.
    void hold(std::string_view part, const Sink& sink);

    std::string pending_;
    bool after_cr_ = false;
};

// The whole text with every line end turned into "\n".
std::string normalize_line_ends(std::string_view text);

}  // namespace tarvo
