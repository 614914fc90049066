#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "test_platform.h"

namespace tarvo::test {

// A fresh folder under the system temporary directory, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // `name` is UTF-8 text.
    std::filesystem::path operator/(const std::string& name) const;

  private:
    std::filesystem::path path_;
};

// Puts the stand-in tool first on PATH under the given names (or, with `only`, makes
// PATH hold nothing else) and sets FAKE_* variables; everything is undone on destruction.
class FakeTools {
  public:
    explicit FakeTools(const std::vector<std::string>& names = {"ffmpeg", "ffprobe"},
                       bool only = false);
    ~FakeTools();
    FakeTools(const FakeTools&) = delete;
    FakeTools& operator=(const FakeTools&) = delete;

    void set(const std::string& name, const std::string& value);
    const std::filesystem::path& dir() const { return dir_.path(); }

  private:
    TempDir dir_;
    std::optional<std::string> old_path_;
    std::map<std::string, std::optional<std::string>> old_vars_;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// Sets PATH for the lifetime of the object.
class ScopedPath : public ScopedEnv {
  public:
    explicit ScopedPath(const std::string& value) : ScopedEnv("PATH", value) {}
};

// Makes `link` a symbolic link to `target`; whether the system let it (Windows needs a
// privilege or developer mode for one).
bool make_symlink(const std::filesystem::path& target, const std::filesystem::path& link);

// A command line written as on POSIX, as this system gives it: its paths ("/...") in the
// system's own form, its null device for "/dev/null". Nothing changes on POSIX.
std::vector<std::string> native_form(std::vector<std::string> args);

// The runs that the stand-in recorded in a FAKE_ARGS_FILE, each the list of its arguments.
std::vector<std::vector<std::string>> recorded_runs(const std::filesystem::path& args_file);

// The stand-in tool program.
std::filesystem::path fake_tool_program();

// Runs the real ffmpeg with "-hide_banner -loglevel error -y" and `args`; throws
// std::runtime_error with its error output when it fails.
void run_ffmpeg(const std::vector<std::string>& args);

// Whether the real ffmpeg has the filter (or source) `name`; older ones lack some.
bool ffmpeg_has_filter(const std::string& name);

// Makes a clip with ffmpeg's test sources: `lavfi` is the video source graph
// (for example "testsrc2=size=160x90:rate=10:duration=1"), `extra` goes before the output.
std::filesystem::path make_clip(const std::filesystem::path& out, const std::string& lavfi,
                                const std::vector<std::string>& extra = {});

// What the real ffprobe says of the first video stream: codec_name, pix_fmt, and the
// stream tags (keys in upper case, e.g. "TAG:ALPHA_MODE").
std::map<std::string, std::string> probe_stream(const std::filesystem::path& file);
bool has_audio_stream(const std::filesystem::path& file, const std::string& codec);

// ffprobe's flat answer ("-of flat") holding `stream_lines` as entries of the first video
// stream and `file_lines` as the file's, each given as key=value lines ("TAG:ALPHA_MODE=1"
// for a tag); a line's "\r" before its "\n" is kept.
std::string flat_probe_answer(std::string_view stream_lines, std::string_view file_lines = {});

// Smallest alpha value over every decoded frame, decoded with libvpx-vp9 so that the
// alpha plane is not dropped; 255 means fully opaque.
int min_decoded_alpha(const std::filesystem::path& webm);

// The whole file as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& file);

// Writes `text` into `file`; `hours_ago` puts its last write that far back, as for a file
// that a program ended long ago left behind.
void write_file(const std::filesystem::path& file, std::string_view text, int hours_ago = 0);

// The names of the entries of `folder`.
std::set<std::string> names_in(const std::filesystem::path& folder);

// `text` written `times` times over, for names that fill a file name.
std::string repeated(std::string_view text, int times);

}  // namespace tarvo::test
