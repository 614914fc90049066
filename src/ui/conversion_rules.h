#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

struct ResolutionChoice;

// Whether the path text names anything (a file or a folder). Never throws.
bool names_something(const std::string& path);

// A path field's text without the blanks around it, unless the text names something as it
// stands: a file dialog gives a file or folder whose name begins or ends in a blank exactly.
std::string path_field_text(const std::string& text);

// The first row of VIDEO_RES_PRESETS with exactly this label, or nothing.
const ResolutionChoice* find_resolution(std::string_view label);

// The folder a conversion writes into: the save folder text, or the input's own folder when
// that text is empty. Both texts are already trimmed.
std::filesystem::path output_folder_for(const std::string& input, const std::string& folder);

// The output file name: the trimmed name text, or the input's stem with "_webm.webm" when it
// is empty; ".webm" is appended unless the name already ends so in any letter case.
std::string output_name_for(const std::string& input, const std::string& name);

// The folder joined with the name; a name that is an absolute path stands alone.
std::filesystem::path output_path_for(const std::filesystem::path& folder, const std::string& name);

// "{stem}.webm" in `folder`, or "{stem} (2).webm", "{stem} (3).webm"… when a file of that
// name exists or `taken` holds it; nothing when no free name is found among the first 10000.
std::optional<std::filesystem::path> free_output_path(
    const std::filesystem::path& folder, const std::string& stem,
    const std::vector<std::filesystem::path>& taken);

// The encoder speed typed into its field: a whole number, or a decimal number cut toward
// zero (saturated at the 64-bit range); anything else does not read.
std::optional<std::int64_t> read_speed(std::string_view text);

// The size an output may have in target-size mode, in bytes (MB being 1024 x 1024 bytes):
// whole bytes, rounded down, and kept within 0 and the 64-bit range for any target.
std::int64_t size_limit_bytes(double target_mb);

}  // namespace tarvo
