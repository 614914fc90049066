#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "core/file_hold.h"

namespace tarvo {

class FFmpegJob;

// Thrown where the output folder's file system refuses the output's name itself (":" or "?"
// on FAT and exFAT), which would otherwise be found only at the rename after every pass.
struct OutputNameRefused : std::runtime_error {
    OutputNameRefused()
        : std::runtime_error("the file system of its folder does not take that name") {}
};

// The file a conversion writes into while it runs: a fresh name in the output's own folder,
// ending in ".webm" so that ffmpeg picks the same muxer. Only a finished file takes the
// output's name, in one rename; anything else leaves an earlier file of that name exactly as
// it was. Made on the window's thread, then handed to the worker that runs the job.
//
// The file is held while it exists, so that the next conversion into the same folder, in this
// copy of the program or another, can tell it from what a conversion that nothing tidied
// after (a crash, a kill, a power cut) left there, and removes only the latter.
class TemporaryOutput {
  public:
    // Removes what ended conversions left in the folder, then creates the empty file. Throws
    // std::system_error, whose code says why the folder cannot be written to or why the
    // output cannot take its name (std::errc::filename_too_long, std::errc::is_a_directory).
    // No file of `keep` (the clips being converted or waiting their turn) is taken for a
    // left-behind file.
    explicit TemporaryOutput(std::filesystem::path final_path,
                             const std::vector<std::filesystem::path>& keep = {});
    // Removes the file unless it has become the output.
    ~TemporaryOutput();
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The output's name; after a commit, the name the file took.
    const std::filesystem::path& final_path() const { return final_path_; }

    // For an output whose name was chosen as one that nothing had: should something take
    // that name while the conversion runs (another copy of the program, say), the commit
    // leaves it alone and takes the first name `next_free` gives instead. Without this the
    // commit replaces whatever has the output's name.
    using NextFreeName = std::function<std::optional<std::filesystem::path>()>;
    void keep_what_appears(NextFreeName next_free);
    // For an output that replaces an earlier file: should the system refuse to replace it (on
    // Windows, while a player or OBS holds the earlier file open), the finished file takes
    // the first name `next_free` gives, rather than being thrown away.
    void keep_aside_when_refused(NextFreeName next_free);
    // Why the earlier file could not be replaced, once the finished file was kept aside.
    const std::optional<std::error_code>& refused() const { return refused_; }

    // Whether anything has been written into the file; an encoder that wrote nothing has
    // made no output, whatever its exit status said.
    bool written() const;
    // Renames the file over the output (or to a free name, see above). On failure the file is
    // removed and `ec` says why.
    bool commit(std::error_code& ec);
    // Removes the file now; later calls do nothing.
    void discard() noexcept;

  private:
    std::filesystem::path final_path_;
    std::filesystem::path path_;
    FileHold hold_;
    NextFreeName next_free_;
    NextFreeName aside_;
    std::optional<std::error_code> refused_;
    bool done_ = false;
};

// Whether a file name has the form of the partial files; no output may take such a name.
bool is_partial_file_name(std::string_view name);

// Why an output is refused that is the clip itself, at Start or, where its folder was replaced
// meanwhile, at the rename.
inline constexpr const char* OVERWRITES_INPUT_TEXT = "Output file would overwrite the input file";

// Runs `job`, whose settings write into `temporary`, and settles the output: a whole file (also
// one that stayed over its size limit) takes the output's place, anything else is removed. The
// result is the job's, and false when the rename fails, the file went away or the output is now
// the clip, with the reason in `error`. An exception out of the job leaves only after the file
// is removed.
bool run_replacing_output(FFmpegJob& job, TemporaryOutput& temporary, std::string& error);

}  // namespace tarvo
