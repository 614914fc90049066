#include "ui/conversion_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include "core/file_replace.h"
#include "core/number_text.h"
#include "core/path_text.h"
#include "ui/constants.h"
#include "ui/folder_of.h"

namespace tarvo {
namespace fs = std::filesystem;

namespace {

// The length is compared first because the subtraction is unsigned and would wrap for a name
// shorter than the suffix.
bool ends_with_webm(std::string_view name) {
    constexpr std::string_view suffix = ".webm";
    return name.size() >= suffix.size() &&
           equals_ignoring_case(name.substr(name.size() - suffix.size()), suffix);
}

}  // namespace

bool names_something(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path_from_utf8(path), ec);
}

std::string path_field_text(const std::string& text) {
    const std::string trimmed = trim(text);
    if (trimmed == text || !names_something(text)) return trimmed;
    // Windows drops a last name's trailing blanks when it looks it up, so there the text as
    // typed names the trimmed folder too, and its blank would break every path made in it.
    const bool one_thing = names_something(trimmed) &&
                           same_file_on_disk(path_from_utf8(text), path_from_utf8(trimmed));
    return one_thing ? trimmed : text;
}

const ResolutionChoice* find_resolution(std::string_view label) {
    for (const ResolutionChoice& row : VIDEO_RES_PRESETS) {
        // The row lies in a constant table that lives as long as the program, so the pointer stays
        // valid and must not be deleted.
        if (row.label == label) return &row;
    }
    return nullptr;
}

fs::path output_folder_for(const std::string& input, const std::string& folder) {
    if (folder.empty()) return folder_of(path_from_utf8(input));
    // The field keeps what the folder dialog gave ("C:/clips" on Windows); the paths the log
    // shows and the tools get are in the system's own form.
    return path_from_utf8(folder).make_preferred();
}

std::string output_name_for(const std::string& input, const std::string& name) {
    // An input "a.mov" without a name gives "a_webm.webm"; a typed "a.mp4" becomes "a.mp4.webm",
    // as its own extension is kept.
    std::string out = name.empty() ? utf8_of(path_from_utf8(input).stem()) + "_webm.webm" : name;
    if (!ends_with_webm(out)) out += ".webm";
    return out;
}

fs::path output_path_for(const fs::path& folder, const std::string& name) {
    return folder / path_from_utf8(name);
}

std::optional<fs::path> free_output_path(const fs::path& folder, const std::string& stem,
                                         const std::vector<fs::path>& taken) {
    constexpr int kMostTries = 10000;
    for (int n = 1; n <= kMostTries; ++n) {
        const std::string suffix = n == 1 ? std::string() : " (" + std::to_string(n) + ")";
        fs::path candidate = folder / path_from_utf8(stem + suffix + ".webm");
        std::error_code ec;
        if (std::find(taken.begin(), taken.end(), candidate) != taken.end()) continue;
        // Anything there, even a dangling link, is taken.
        const fs::file_status status = fs::symlink_status(candidate, ec);
        // A name that cannot be looked at (too long for the folder, or in a folder that cannot
        // be searched) is no taken one: the output's own check says why it cannot be written.
        if (ec && ec != std::errc::no_such_file_or_directory) return candidate;
        if (fs::exists(status)) continue;
        return candidate;
    }
    return std::nullopt;
}

std::optional<std::int64_t> read_speed(std::string_view text) {
    // Whole numbers are tried first so that long ones do not lose digits in a double. "2.9" fails
    // here and ends as 2, "-2.9" as -2.
    if (const auto whole = parse_whole(text)) return whole;
    const auto decimal = parse_decimal(text);
    if (!decimal) return std::nullopt;
    // A double beyond the 64-bit range has no whole value to cast to.
    constexpr double limit = 9.2e18;
    return static_cast<std::int64_t>(std::trunc(std::clamp(*decimal, -limit, limit)));
}

std::int64_t size_limit_bytes(double target_mb) {
    // A target of 1.5 gives 1572864 bytes. The test for zero is written negated so that a NaN also
    // ends as 0.
    const double bytes = std::floor(target_mb * 1024.0 * 1024.0);
    // No file is smaller than nothing; a target beyond the 64-bit range limits nothing.
    if (!(bytes > 0.0)) return 0;
    // 2 to the 63rd, the first double past the range.
    if (bytes >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(bytes);
}

}  // namespace tarvo
