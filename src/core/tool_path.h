#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// A relative path that a tool could take for an option ("-x.mov") or a protocol
// ("rtmp:x", "c:d") gets "./" in front; every other path is returned unchanged.
std::string tool_safe_path(const std::string& path);

// What goes before an input `path` for a tool: ffmpeg's picture reader takes a name that
// holds one frame-number pattern and ends as a picture ("logo%d.png") for a numbered series
// and reads "logo1.png" instead, unless told "-pattern_type none" (or, for an animated PNG,
// which that reader would take for its first frame, "-f apng"); no other reader takes that
// option, so every other path gets nothing.
std::vector<std::string> input_options_for(std::string_view path);

// The endings ffmpeg's picture reader claims by name, in any case: the only names that reader
// takes, and so the only ones that may be given its option.
std::span<const std::string_view> picture_reader_endings();

// The arguments that hand a tool the input `tool_path` (as tool_safe_path gives it): those
// options, then the path for ffprobe, or "-i" and the path for ffmpeg.
std::vector<std::string> probe_input(const std::string& tool_path);
std::vector<std::string> ffmpeg_input(const std::string& tool_path);

}  // namespace tarvo
