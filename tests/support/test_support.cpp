#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "core/child_process.h"
#include "core/path_text.h"
#include "core/platform.h"
#include "test_platform.h"

namespace tarvo::test {
namespace fs = std::filesystem;

namespace {

void restore_env(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        set_env(name, *value);
    } else {
        unset_env(name);
    }
}

}  // namespace

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (;;) {
        path_ = fs::temp_directory_path() /
                ("tarvo_test_" + std::to_string(this_process_id()) + "_" +
                 std::to_string(counter++) + "_" + std::to_string(rd() % 100000));
        // create_directory gives false when the folder already exists, and the next counter value
        // makes another name; other failures throw, so the loop cannot spin on them.
        if (fs::create_directory(path_)) break;
    }
}

fs::path TempDir::operator/(const std::string& name) const { return path_ / path_from_utf8(name); }

TempDir::~TempDir() {
    // With an error code the removal reports a failure without throwing, which in a destructor
    // would end the test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::vector<std::string> native_form(std::vector<std::string> args) {
    for (auto& a : args) {
        if (a == "/dev/null") {
            a = null_device_name();
        } else if (a.starts_with("/")) {
            a = native_separators(a);
        }
    }
    return args;
}

std::vector<std::vector<std::string>> recorded_runs(const fs::path& args_file) {
    // The last list is the run being filled, and "--" closes it by starting another. The lines a,
    // b, --, c, -- give {a, b}, {c} and an empty list, which is dropped at the end, as is a run
    // with no closing "--".
    std::vector<std::vector<std::string>> runs(1);
    std::ifstream in(args_file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (line == "--") {
            runs.emplace_back();
        } else {
            runs.back().push_back(line);
        }
    }
    runs.pop_back();
    return runs;
}

bool make_symlink(const fs::path& target, const fs::path& link) {
    std::error_code ec;
    fs::create_symlink(target, link, ec);
    return !ec;
}

fs::path fake_tool_program() { return path_from_utf8(TARVO_FAKE_TOOL); }

FakeTools::FakeTools(const std::vector<std::string>& names, bool only) {
    for (const auto& name : names) put_program(fake_tool_program(), dir_.path(), name);
    old_path_ = get_env("PATH");
    std::string path = utf8_of(dir_.path());
    // With no old PATH the separator is left out too: it would add an empty entry, which POSIX
    // systems take for the current folder.
    if (!only && old_path_) path += path_list_separator() + *old_path_;
    set_env("PATH", path);
}

FakeTools::~FakeTools() {
    for (const auto& [name, value] : old_vars_) restore_env(name, value);
    // PATH goes last: if set() was used on it, old_vars_ holds the constructor's value, not the
    // one from before.
    restore_env("PATH", old_path_);
}

void FakeTools::set(const std::string& name, const std::string& value) {
    // Saved on the first call for a name only; a second call would otherwise record the test's own
    // value as the old one.
    if (!old_vars_.count(name)) old_vars_[name] = get_env(name);
    set_env(name, value);
}

// `name` is moved from before old_ is initialized, so get_env reads name_; this needs name_
// declared ahead of old_.
ScopedEnv::ScopedEnv(std::string name, const std::string& value)
    : name_(std::move(name)), old_(get_env(name_)) {
    set_env(name_, value);
}

ScopedEnv::~ScopedEnv() { restore_env(name_, old_); }

void run_ffmpeg(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ffmpeg",    "-hide_banner", "-nostdin",
                                     "-loglevel", "error",        "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    const CapturedRun run = run_captured(argv);
    if (run.status != 0) throw std::runtime_error("ffmpeg failed: " + run.err);
}

bool ffmpeg_has_filter(const std::string& name) {
    const CapturedRun run = run_captured({"ffmpeg", "-hide_banner", "-filters"});
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string flags;
        std::string filter;
        // The name is the second word of its line and must match whole, so "scale" does not find
        // "scale2ref".
        if (words >> flags >> filter && filter == name) return true;
    }
    return false;
}

fs::path make_clip(const fs::path& out, const std::string& lavfi,
                   const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"-f", "lavfi", "-i", lavfi};
    // ffmpeg applies options to the file named next, so `extra` must stand after the input and
    // before the output.
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(utf8_of(out));
    run_ffmpeg(args);
    return out;
}

// For the stream, "width=160" becomes streams.stream.0.width="160" and "TAG:ALPHA_MODE=1" becomes
// streams.stream.0.tags.ALPHA_MODE="1". Lines without "=" are skipped.
std::string flat_probe_answer(std::string_view stream_lines, std::string_view file_lines) {
    std::string out;
    const auto add = [&out](std::string_view lines, std::string_view section) {
        while (!lines.empty()) {
            const std::size_t end = std::min(lines.find('\n'), lines.size());
            std::string_view line = lines.substr(0, end);
            // The last line may lack its "\n"; end + 1 would then lie past the text, which
            // remove_prefix does not allow.
            lines.remove_prefix(std::min(end + 1, lines.size()));
            // Taken off here and written again after the closing quote, so that it does not end up
            // inside the value.
            const bool cr = line.ends_with('\r');
            if (cr) line.remove_suffix(1);
            const std::size_t eq = line.find('=');
            if (eq == std::string_view::npos) continue;
            std::string_view key = line.substr(0, eq);
            out += section;
            if (key.starts_with("TAG:")) {
                out += "tags.";
                key.remove_prefix(4);
            }
            out.append(key).append("=\"").append(line.substr(eq + 1)).append("\"");
            out += cr ? "\r\n" : "\n";
        }
    };
    add(stream_lines, "streams.stream.0.");
    add(file_lines, "format.");
    return out;
}

std::map<std::string, std::string> probe_stream(const fs::path& file) {
    const CapturedRun run = run_captured({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                          "-show_entries", "stream=codec_name,pix_fmt:stream_tags",
                                          "-of", "default=noprint_wrappers=1", utf8_of(file)});
    std::map<std::string, std::string> values;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        // The case of tag keys depends on the container, so "TAG:alpha_mode" is stored as
        // "TAG:ALPHA_MODE"; codec_name and pix_fmt keep theirs.
        if (key.rfind("TAG:", 0) == 0) {
            for (auto& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        values[key] = line.substr(eq + 1);
    }
    return values;
}

bool has_audio_stream(const fs::path& file, const std::string& codec) {
    const CapturedRun run = run_captured({"ffprobe", "-v", "error", "-select_streams", "a:0",
                                          "-show_entries", "stream=codec_name", "-of",
                                          "default=noprint_wrappers=1:nokey=1", utf8_of(file)});
    return run.status == 0 && run.out.find(codec) != std::string::npos;
}

int min_decoded_alpha(const fs::path& webm) {
    TempDir dir;
    const fs::path raw = dir / "alpha.gray";
    run_ffmpeg({"-c:v", "libvpx-vp9", "-i", utf8_of(webm), "-vf", "alphaextract,format=gray", "-f",
                "rawvideo", utf8_of(raw)});
    const std::string bytes = read_file(raw);
    // Without this, a clip that gave no frames would return 255 and pass for fully opaque.
    if (bytes.empty()) throw std::runtime_error("no alpha decoded from " + utf8_of(webm));
    int lowest = 255;
    // Each byte is one pixel's alpha. Where char is signed, 255 would read as -1 without the cast
    // and become the minimum.
    for (char c : bytes) lowest = std::min(lowest, static_cast<int>(static_cast<unsigned char>(c)));
    return lowest;
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& file, std::string_view text, int hours_ago) {
    // The temporary stream closes at the end of this statement; a write flushed later would undo
    // the time set below.
    std::ofstream(file, std::ios::binary) << text;
    if (hours_ago != 0) {
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(hours_ago));
    }
}

std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    // Subfolders are listed but not entered, and a missing folder throws.
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(utf8_of(entry.path().filename()));
    }
    return names;
}

}  // namespace tarvo::test
