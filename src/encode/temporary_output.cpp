#include "encode/temporary_output.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string_view>
#include <thread>
#include <utility>

#include "core/file_replace.h"
#include "core/number_text.h"
#include "core/path_text.h"
#include "encode/ffmpeg_job.h"

namespace tarvo {
namespace fs = std::filesystem;

namespace {

std::uint64_t random_bits() {
    // One engine per thread, seeded on first use, so callers on different threads share no state
    // and need no lock.
    static thread_local std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    return engine();
}

std::string hex8(std::uint64_t bits) {
    // Eight digits and the terminating null. The mask keeps the value within 32 bits, so the text
    // is never longer: 0x1234 gives "00001234".
    char text[9];
    std::snprintf(text, sizeof text, "%08llx",
                  static_cast<unsigned long long>(bits & 0xffffffffULL));
    return text;
}

constexpr std::string_view kPartialStart = ".tarvo-partial-";
constexpr std::string_view kPartialEnd = ".webm";
constexpr std::size_t kPartialDigits = 8;

std::string partial_name(std::uint64_t bits) {
    return std::string(kPartialStart) + hex8(bits) + std::string(kPartialEnd);
}

// A scanner or an indexer that has the earlier file open for a moment refuses the rename as
// a player does for good; a second of tries tells the two apart.
bool replace_allowing_a_moment(const fs::path& from, const fs::path& to, std::error_code& ec) {
    for (int attempt = 0;; ++attempt) {
        if (replace_file(from, to, ec)) return true;
        const bool refused =
            ec == std::errc::permission_denied || ec == std::errc::device_or_resource_busy;
        if (!refused || attempt == 9) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Whether the folder of `path` takes that name, tried where nothing has it yet by making the
// file and removing it again (the folder takes a file, as the partial one shows, so a refusal
// is the name's).
bool takes_the_name(const fs::path& path) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) return true;
    FileHold probe;
    if (!create_new_file(path, probe, ec)) return ec == std::errc::file_exists;
    probe.release();
    fs::remove(path, ec);
    return true;
}

}  // namespace

bool is_partial_file_name(std::string_view name) {
    if (name.size() != kPartialStart.size() + kPartialDigits + kPartialEnd.size() ||
        !name.starts_with(kPartialStart) || !name.ends_with(kPartialEnd)) {
        return false;
    }
    for (const char c : name.substr(kPartialStart.size(), kPartialDigits)) {
        if (!is_ascii_digit(c) && !(c >= 'a' && c <= 'f')) return false;
    }
    return true;
}

TemporaryOutput::TemporaryOutput(fs::path final_path, const std::vector<fs::path>& keep)
    : final_path_(std::move(final_path)) {
    const fs::path folder = final_path_.has_parent_path() ? final_path_.parent_path() : ".";
    // Found now rather than at the rename, after the whole encode (a link is replaced, not
    // followed, so only a folder of that very name stands in the way).
    // The partial file's name counts too: on Windows the whole path has a limit, and that
    // name may be the longer one.
    if (!name_fits_folder(folder, final_path_.filename()) ||
        !name_fits_folder(folder, partial_name(0))) {
        throw std::system_error(std::make_error_code(std::errc::filename_too_long));
    }
    std::error_code taken;
    if (fs::is_directory(fs::symlink_status(final_path_, taken))) {
        throw std::system_error(std::make_error_code(std::errc::is_a_directory));
    }
    remove_abandoned_files(folder, [&](std::string_view name) {
        if (!is_partial_file_name(name)) return false;
        const fs::path found = folder / path_from_utf8(std::string(name));
        return std::none_of(keep.begin(), keep.end(),
                            [&](const fs::path& clip) { return same_file_on_disk(found, clip); });
    });
    std::error_code ec;
    // A short fixed shape, so that an output name near the system's length limit still
    // leaves room; a name that is taken is simply drawn again.
    for (int attempt = 0; attempt < 64; ++attempt) {
        fs::path candidate = folder / partial_name(random_bits());
        if (create_new_file(candidate, hold_, ec)) {
            path_ = std::move(candidate);
            if (!takes_the_name(final_path_)) {
                discard();
                throw OutputNameRefused();
            }
            return;
        }
        if (ec != std::errc::file_exists) break;
    }
    throw std::system_error(ec);
}

TemporaryOutput::~TemporaryOutput() { discard(); }

bool TemporaryOutput::written() const {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path_, ec);
    // On failure file_size returns the largest uintmax_t, which is above 0, so `ec` has to be
    // tested as well.
    return !done_ && !ec && size > 0;
}

bool TemporaryOutput::commit(std::error_code& ec) {
    if (done_) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    hold_.release();
    const fs::path wanted = final_path_;
    if (!next_free_) {
        if (replace_allowing_a_moment(path_, final_path_, ec)) {
            done_ = true;
            return true;
        }
        std::optional<fs::path> aside = aside_ ? aside_() : std::nullopt;
        if (!aside) {
            discard();
            return false;
        }
        refused_ = ec;
        next_free_ = aside_;
        final_path_ = std::move(*aside);
    }
    // Each free name tried was free when it was chosen; another may be taken in between again.
    for (int attempt = 0; attempt < 64; ++attempt) {
        if (place_file_anew(path_, final_path_, ec)) {
            done_ = true;
            return true;
        }
        if (ec != std::errc::file_exists) break;
        std::optional<fs::path> next = next_free_();
        if (!next) break;
        final_path_ = std::move(*next);
    }
    // Where no other name took the file either, the refusal of the output's own is the news.
    if (refused_) {
        ec = *std::exchange(refused_, std::nullopt);
        final_path_ = wanted;
    }
    discard();
    return false;
}

void TemporaryOutput::keep_what_appears(NextFreeName next_free) {
    next_free_ = std::move(next_free);
}

void TemporaryOutput::keep_aside_when_refused(NextFreeName next_free) {
    aside_ = std::move(next_free);
}

void TemporaryOutput::discard() noexcept {
    if (done_) return;
    done_ = true;
    hold_.release();
    std::error_code ignored;
    fs::remove(path_, ignored);
}

bool run_replacing_output(FFmpegJob& job, TemporaryOutput& temporary, std::string& error) {
    bool ok = false;
    try {
        ok = job.run();
    } catch (...) {
        temporary.discard();
        throw;
    }
    if (!job.output_complete()) {
        temporary.discard();
        return false;
    }
    if (!temporary.written()) {
        // The encode ended well, but its file is not where it was written: it, or its folder,
        // was removed or moved meanwhile, which the log would otherwise not say.
        std::error_code status;
        if (fs::symlink_status(temporary.path(), status).type() == fs::file_type::not_found) {
            error = "Cannot replace " + utf8_of(temporary.final_path()) + ": " +
                    utf8_of(temporary.path()) + " was removed or moved during the conversion";
        }
        temporary.discard();
        return false;
    }
    // Start found the output to be another file than the clip, but the folder may have been
    // replaced since (by a link to the clip's own folder, say).
    if (same_file_on_disk(job.settings.input_path, temporary.final_path())) {
        temporary.discard();
        error = OVERWRITES_INPUT_TEXT;
        return false;
    }
    std::error_code ec;
    if (!temporary.commit(ec)) {
        error = "Cannot replace " + utf8_of(temporary.final_path()) + ": " + ec.message();
        return false;
    }
    return ok;
}

}  // namespace tarvo
