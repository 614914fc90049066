#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarvo {

// Cuts a byte stream into lines with universal line ends: "\n", "\r\n" and a lone "\r"
// each end one line. A "\r" at the end of one chunk whose "\n" comes in the next still
// ends only one line. The line handed on carries no line end.
class LineSplitter {
  public:
    using Sink = std::function<void(std::string_view)>;

    // Hands every line completed by `chunk` to `sink`.
    void feed(std::string_view chunk, const Sink& sink);
    // End of the stream: an unfinished last line is handed on.
    void finish(const Sink& sink);

  private:
    std::string pending_;
    bool after_cr_ = false;
};

// The whole text with every line end turned into "\n".
std::string normalize_line_ends(std::string_view text);

}  // namespace tarvo
