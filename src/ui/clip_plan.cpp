#include "ui/clip_plan.h"

#include <exception>
#include <system_error>

#include "core/file_replace.h"
#include "core/path_text.h"
#include "core/size_math.h"
#include "encode/temporary_output.h"
#include "ui/conversion_rules.h"

namespace tarvo {
namespace fs = std::filesystem;

namespace {

// Bytes free for an ordinary user on the file system that holds `folder`; nothing when the
// system does not say.
std::optional<std::uintmax_t> free_bytes(const fs::path& folder) {
    std::error_code ec;
    // With a separator after it: GCC 12's std::filesystem::space on Windows asks about what is
    // left once the last name is taken off, the parent, which is another volume where the
    // folder is a mounted volume, a junction or a link to another drive.
    const fs::space_info space = fs::space(folder / "", ec);
    // A capacity of nothing is a file system that keeps its figures to itself (FUSE ones
    // without statfs), not a full one.
    if (ec || space.available == static_cast<std::uintmax_t>(-1) || space.capacity == 0) {
        return std::nullopt;
    }
    return space.available;
}

}  // namespace

std::shared_ptr<TemporaryOutput> prepare_output(const std::string& input, const fs::path& output,
                                                std::string& error, std::vector<fs::path> waiting) {
    // Windows would write "NUL.webm" into the null device, and the rename after the whole
    // encode would fail.
    if (names_a_device(output.filename())) {
        error = "Cannot write " + utf8_of(output) + ": the system keeps that name for a device";
        return nullptr;
    }
    // Otherwise found only at the rename after the whole encode.
    if (name_holds_refused_characters(output.filename())) {
        error = "Cannot write " + utf8_of(output) +
                ": a file name cannot hold any of < > : \" | ? * or a control character";
        return nullptr;
    }
    // The next conversion into the folder would take such a file for one left behind.
    if (is_partial_file_name(utf8_of(output.filename()))) {
        error = "Cannot use the output name " + utf8_of(output.filename()) +
                ": the program gives that form to its partial files";
        return nullptr;
    }
    // The encoder writes beside the output and the result takes its name only when it is
    // whole, so an earlier file survives a stop or a failure. Making that file now also
    // finds an unwritable folder before a whole first pass has been spent on it.
    std::shared_ptr<TemporaryOutput> temporary;
    try {
        waiting.push_back(path_from_utf8(input));
        temporary = std::make_shared<TemporaryOutput>(output, waiting);
    } catch (const OutputNameRefused& e) {
        error = "Cannot write " + utf8_of(output) + ": " + e.what();
        return nullptr;
    } catch (const std::system_error& e) {
        const bool name =
            e.code() == std::errc::filename_too_long || e.code() == std::errc::is_a_directory;
        error = name ? "Cannot write " + utf8_of(output) + ": " + e.code().message()
                     : "Cannot write to the output folder: " + e.code().message();
        return nullptr;
    }
    // ffmpeg would truncate the very clip it is about to read.
    if (same_file_on_disk(path_from_utf8(input), output)) {
        error = OVERWRITES_INPUT_TEXT;
        return nullptr;
    }
    return temporary;
}

std::optional<ClipPlan> plan_clip(const FormChoices& form, const std::string& input,
                                  const fs::path& output,
                                  std::shared_ptr<TemporaryOutput> temporary, std::string& error) {
    std::int64_t video_k = form.video_kbps.value_or(0);
    std::optional<std::int64_t> size_limit;
    // What the finished file will take on the disk, as far as it can be told beforehand.
    std::optional<std::int64_t> needed_bytes;
    if (form.target_mb) {
        if (!form.video_kbps) {
            try {
                const ProbeResult probe = ffprobe_get_duration_and_resolution(input);
                video_k = compute_video_bitrate_kbps_from_target_mb(*form.target_mb, probe.duration,
                                                                    form.audio_kbps);
            } catch (const std::exception& e) {
                error = std::string("ffprobe failed: ") + e.what();
                return std::nullopt;
            }
        }
        needed_bytes = size_limit_bytes(*form.target_mb);
        if (form.fit_target) size_limit = needed_bytes;
    } else {
        // Without a duration there is no estimate; the encoder then finds out for itself. A
        // clip that gives no answer at all would keep the encoder waiting for good.
        try {
            const ProbeResult probe = ffprobe_get_duration_and_resolution(input);
            needed_bytes =
                size_limit_bytes(estimate_output_size_mb(probe.duration, video_k, form.audio_kbps));
        } catch (const ProbeTimeoutError& e) {
            error = std::string("ffprobe failed: ") + e.what();
            return std::nullopt;
        } catch (const std::exception&) {
            needed_bytes.reset();
        }
    }

    const fs::path output_folder = temporary->path().parent_path();
    if (const std::optional<std::uintmax_t> free = free_bytes(output_folder);
        needed_bytes && free && byte_count(*free) < *needed_bytes) {
        const auto [needed_text, free_text] = human_sizes_apart(*needed_bytes, byte_count(*free));
        error = "Not enough free space in " + utf8_of(output_folder) + ": about " + needed_text +
                " needed, " + free_text + " free";
        return std::nullopt;
    }

    EncodeSettings settings{
        .input_path = path_from_utf8(input).make_preferred(),
        .output_path = temporary->path(),
        .video_kbps = video_k,
        .audio_kbps = form.audio_kbps,
        .keep_resolution = form.keep_resolution,
        .resolution_override = form.resolution_override,
        .two_pass = form.two_pass,
        .speed = form.speed,
        .row_mt = form.row_mt,
    };
    return ClipPlan{std::move(settings), output, std::move(temporary), size_limit};
}

}  // namespace tarvo
