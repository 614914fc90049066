#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "core/path_text.h"
#include "encode/ffmpeg_job.h"
#include "test_support.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

TEST(CleanupPasslogs, DeletesExactlyTheEntriesBeginningWithThePrefixName) {
    test::TempDir dir;
    // Windows takes no '*' or '?' in a name; there the stem holds other characters that a
    // match by pattern would read as more than themselves.
    const std::string stem = test::can_name_a_file("*?") ? "a[b]*?c" : "a[b]~%c";
    const std::string name = "tarvo_pass_17_" + stem;
    std::set<std::string> deleted = {name, name + "-0.log", name + "-0.log.mbtree", name + "X"};
    std::set<std::string> kept = {
        "tarvo_pass_17_aXbYc-0.log",      // what the stem would match as a pattern
        name.substr(0, name.size() - 1),  // shorter than the prefix name
        "x_" + name + "-0.log",           // the name further inside
        "other.txt"};
    // Case counts where the system tells names apart by it, and not where it does not.
    (test::file_names_ignore_case() ? deleted : kept).insert("TARVO_PASS_17_" + stem + "-0.log");
    for (const auto& n : deleted) touch(dir / n);
    for (const auto& n : kept) touch(dir / n);
    fs::create_directory(dir / (name + "_folder"));
    touch(dir / (name + "_folder") / (name + "-0.log"));

    FFmpegJob job(EncodeSettings{}, [](const std::string&) {});
    job._cleanup_passlogs(dir / name);

    std::set<std::string> expected = kept;
    expected.insert(name + "_folder");
    EXPECT_EQ(test::names_in(dir.path()), expected);
    EXPECT_TRUE(fs::exists(dir / (name + "_folder") / (name + "-0.log")));
}

TEST(CleanupPasslogs, NeverFails) {
    test::TempDir dir;
    FFmpegJob job(EncodeSettings{}, [](const std::string&) {});
    touch(dir / "keep");
    job._cleanup_passlogs(dir / "missing folder" / "tarvo_pass_1_x");
    job._cleanup_passlogs(dir / "tarvo_pass_1_nothing_matches");
    job._cleanup_passlogs(dir / std::string(5000, 'n'));
    job._cleanup_passlogs(dir.path() / "");  // no name: selects nothing, not everything
    EXPECT_EQ(test::names_in(dir.path()), std::set<std::string>{"keep"});
}

}  // namespace
}  // namespace tarvo
