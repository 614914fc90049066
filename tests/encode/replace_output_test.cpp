#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "core/file_replace.h"
#include "core/path_text.h"
#include "encode/ffmpeg_job.h"
#include "encode/temporary_output.h"
#include "job_fixture.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using test::JobTest;

// Every name in `folder` but the stand-in's record of its runs.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names = test::names_in(folder);
    names.erase("args");
    return names;
}

// A run that never finishes its file: the one of the same name from before must come
// through byte for byte, and the folder must hold nothing new. The third child of a
// two-pass run that fits is the listing of the output's packets; the extra run is the fourth.
struct CutShortCase {
    const char* name;
    bool two_pass;
    std::vector<std::pair<const char*, const char*>> env;
    // Stop once this many children have been started; 0 for no stop.
    std::size_t stop_at_child;
    std::optional<std::int64_t> size_limit;
};
void PrintTo(const CutShortCase& c, std::ostream* os) { *os << c.name; }

class CutShort : public JobTest, public testing::WithParamInterface<CutShortCase> {};

TEST_P(CutShort, LeavesTheEarlierOutputAsItWas) {
    const CutShortCase& c = GetParam();
    for (const auto& [name, value] : c.env) tools_.set(name, value);
    EncodeSettings settings = this->settings(c.two_pass);
    const fs::path output = settings.output_path;
    const std::string earlier("an earlier good file\0\x01\xff", 23);
    std::ofstream(output, std::ios::binary) << earlier;
    const std::set<std::string> before = names_in(work_.path());

    TemporaryOutput temporary(output);
    settings.output_path = temporary.path();
    FFmpegJob job(settings, log_.callback());
    if (c.size_limit) job.set_size_limit(*c.size_limit);
    std::string error;
    auto result =
        std::async(std::launch::async, [&] { return run_replacing_output(job, temporary, error); });
    if (c.stop_at_child > 0) {
        ASSERT_TRUE(log_.wait_until(
            [&](const test::Lines& lines) { return echoes_in(lines) >= c.stop_at_child; }));
        // The child has begun writing once the file beside the output holds something.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!temporary.written() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(temporary.written());
        job.stop();
    }
    EXPECT_FALSE(result.get());
    EXPECT_EQ(error, "");
    EXPECT_EQ(test::read_file(output), earlier);
    EXPECT_EQ(names_in(work_.path()), before);
    EXPECT_EQ(passlogs_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CutShort,
    testing::Values(CutShortCase{"stop_in_pass_two",
                                 true,
                                 {{"FAKE_OUTPUT_BYTES", "5000"}, {"FAKE_MODE_PASS2", "hang"}},
                                 2,
                                 std::nullopt},
                    CutShortCase{"pass_two_fails",
                                 true,
                                 {{"FAKE_OUTPUT_BYTES", "5000"}, {"FAKE_EXIT_PASS2", "1"}},
                                 0,
                                 std::nullopt},
                    CutShortCase{"pass_two_killed",
                                 true,
                                 {{"FAKE_OUTPUT_BYTES", "5000"}, {"FAKE_MODE_PASS2", "sigkill"}},
                                 0,
                                 std::nullopt},
                    CutShortCase{"extra_fitting_run_stopped",
                                 true,
                                 {{"FAKE_OUTPUT_BYTES", "5000"}, {"FAKE_MODE_RUN4", "hang"}},
                                 3,
                                 1000},
                    CutShortCase{"extra_fitting_run_fails",
                                 true,
                                 {{"FAKE_OUTPUT_BYTES", "5000"}, {"FAKE_EXIT_RUN4", "1"}},
                                 0,
                                 1000},
                    CutShortCase{"one_pass_stopped",
                                 false,
                                 {{"FAKE_OUTPUT_BYTES", "5000"}, {"FAKE_MODE", "hang"}},
                                 1,
                                 std::nullopt},
                    CutShortCase{"success_without_a_byte_written", true, {}, 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct WholeCase {
    const char* name;
    std::optional<std::int64_t> size_limit;
    bool ok;
};
void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.name; }

class Whole : public JobTest, public testing::WithParamInterface<WholeCase> {};

// A finished file replaces the earlier one, also when it stayed over its target after every
// try: it is whole, only too large.
TEST_P(Whole, ReplacesTheEarlierOutput) {
    const WholeCase& c = GetParam();
    tools_.set("FAKE_OUTPUT_BYTES", "5000");
    EncodeSettings settings = this->settings(true);
    const fs::path output = settings.output_path;
    std::ofstream(output) << "earlier";

    TemporaryOutput temporary(output);
    settings.output_path = temporary.path();
    FFmpegJob job(settings, log_.callback());
    if (c.size_limit) job.set_size_limit(*c.size_limit);
    std::string error;
    EXPECT_EQ(run_replacing_output(job, temporary, error), c.ok);
    EXPECT_EQ(fs::file_size(output), 5000u);
    EXPECT_EQ(names_in(work_.path()), (std::set<std::string>{"out.webm"}));
    // The encoder was pointed at the file beside the output, never at the output itself.
    for (const test::Lines& run : received()) EXPECT_NE(run.back(), utf8_of(output));
}

INSTANTIATE_TEST_SUITE_P(Runs, Whole,
                         testing::Values(WholeCase{"plain", std::nullopt, true},
                                         WholeCase{"still_over_the_target", 1000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TemporaryOutputTest, IsANewWebmFileBesideTheOutputAndGoesWithoutACommit) {
    test::TempDir dir;
    const fs::path output = dir / "my alert.webm";
    fs::path made;
    {
        TemporaryOutput first(output);
        TemporaryOutput second(output);
        made = first.path();
        EXPECT_EQ(made.parent_path(), dir.path());
        EXPECT_EQ(made.extension(), ".webm");
        EXPECT_NE(made, second.path());
        EXPECT_TRUE(fs::exists(made));
        EXPECT_FALSE(first.written());
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// What a conversion that ended without tidying up leaves is its partial file, whole or not,
// unheld and untouched since. The next conversion into that folder removes exactly those.
TEST(TemporaryOutputTest, ANewOneRemovesWhatEndedConversionsLeftAndNothingElse) {
    test::TempDir dir;
    const auto make = [&](const std::string& name, bool old) {
        test::write_file(dir / name, "part of a clip", old ? 1 : 0);
    };
    make(".tarvo-partial-0123abcd.webm", true);
    make(".tarvo-partial-fedcba98.webm", true);
    // Just written: a conversion whose file is not held yet, or no longer.
    make(".tarvo-partial-89abcdef.webm", false);
    // Not of the partial file's own form.
    make(".tarvo-partial-0123ABCD.webm", true);
    make(".tarvo-partial-0123abc.webm", true);
    make(".tarvo-partial-0123abcd.webm.webm", true);
    make("tarvo-partial-0123abcd.webm", true);
    make("follow alert.webm", true);
    fs::create_directory(dir / ".tarvo-partial-00000000.webm");
    const bool linked =
        test::make_symlink(dir / "follow alert.webm", dir / ".tarvo-partial-11111111.webm");

    // A conversion under way, in its pass 1 for an hour: held, so it stays.
    TemporaryOutput running(dir / "raid.webm");
    test::write_file(running.path(), "", 1);
    const std::string running_name = utf8_of(running.path().filename());

    std::set<std::string> expected = names_in(dir.path());
    expected.erase(".tarvo-partial-0123abcd.webm");
    expected.erase(".tarvo-partial-fedcba98.webm");

    TemporaryOutput next(dir / "sub.webm");
    expected.insert(utf8_of(next.path().filename()));
    EXPECT_EQ(names_in(dir.path()), expected);
    EXPECT_TRUE(expected.count(running_name));
    if (linked) {
        EXPECT_EQ(test::read_file(dir / "follow alert.webm"), "part of a clip");
    }

    // The clip a conversion reads, though of the form and old, is no file left behind.
    make(".tarvo-partial-a1b2c3d4.webm", true);
    TemporaryOutput rescue(dir / "rescued.webm", {dir / ".tarvo-partial-a1b2c3d4.webm"});
    EXPECT_TRUE(fs::exists(dir / ".tarvo-partial-a1b2c3d4.webm"));

    // The one running still finishes into its output.
    std::ofstream(running.path()) << "whole";
    std::error_code ec;
    EXPECT_TRUE(running.commit(ec)) << ec.message();
    EXPECT_EQ(test::read_file(dir / "raid.webm"), "whole");
}

TEST(TemporaryOutputTest, CommitPutsTheFileInTheOutputsPlace) {
    test::TempDir dir;
    const fs::path output = dir / "out.webm";
    std::ofstream(output) << "old";
    TemporaryOutput temporary(output);
    std::ofstream(temporary.path()) << "new";
    EXPECT_TRUE(temporary.written());
    std::error_code ec;
    EXPECT_TRUE(temporary.commit(ec)) << ec.message();
    EXPECT_EQ(test::read_file(output), "new");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"out.webm"}));
}

// A name chosen as free can be taken by another writer before the conversion ends; what
// took it stays, and the output goes to the next free name, or nowhere when none is left.
TEST(TemporaryOutputTest, AnOutputThatKeepsWhatAppearsTakesTheNextFreeName) {
    test::TempDir dir;
    const fs::path output = dir / "alert.webm";
    TemporaryOutput temporary(output);
    std::vector<fs::path> offered{dir / "alert (2).webm", dir / "alert (3).webm"};
    temporary.keep_what_appears([&]() -> std::optional<fs::path> {
        if (offered.empty()) return std::nullopt;
        fs::path next = offered.front();
        offered.erase(offered.begin());
        return next;
    });
    std::ofstream(temporary.path()) << "ours";
    std::ofstream(output) << "theirs";
    // Taken again between the choice and the move.
    std::ofstream(dir / "alert (2).webm") << "theirs too";
    std::error_code ec;
    ASSERT_TRUE(temporary.commit(ec)) << ec.message();
    EXPECT_EQ(temporary.final_path(), dir / "alert (3).webm");
    EXPECT_EQ(test::read_file(dir / "alert (3).webm"), "ours");
    EXPECT_EQ(test::read_file(output), "theirs");
    EXPECT_EQ(test::read_file(dir / "alert (2).webm"), "theirs too");
    EXPECT_EQ(names_in(dir.path()),
              (std::set<std::string>{"alert.webm", "alert (2).webm", "alert (3).webm"}));

    // A link that leads nowhere takes its name as much as a file does.
    test::TempDir other;
    const bool linked = test::make_symlink(other / "gone.webm", other / "raid.webm");
    TemporaryOutput without_room(other / (linked ? "raid.webm" : "sub.webm"));
    without_room.keep_what_appears([] { return std::optional<fs::path>(); });
    std::ofstream(without_room.path()) << "ours";
    if (!linked) std::ofstream(other / "sub.webm") << "theirs";
    EXPECT_FALSE(without_room.commit(ec));
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_EQ(names_in(other.path()), (std::set<std::string>{linked ? "raid.webm" : "sub.webm"}));
}

TEST(TemporaryOutputTest, AFolderThatIsNotThereSaysWhy) {
    test::TempDir dir;
    try {
        TemporaryOutput temporary(dir / "missing" / "out.webm");
        ADD_FAILURE() << "made " << temporary.path();
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
}

TEST(TemporaryOutputTest, AFailedRenameRemovesTheFileAndSaysWhy) {
    test::TempDir dir;
    const fs::path output = dir / "out.webm";
    // A folder in the output's place cannot be replaced by a file: one there from the start
    // is found at once, one that appears during the run at the rename.
    fs::create_directory(output);
    EXPECT_THROW(TemporaryOutput{output}, std::system_error);
    fs::remove(output);
    TemporaryOutput temporary(output);
    fs::create_directory(output);
    fs::create_directory(output / "inside");
    std::ofstream(temporary.path()) << "new";
    std::error_code ec;
    EXPECT_FALSE(temporary.commit(ec));
    EXPECT_TRUE(ec);
    EXPECT_FALSE(fs::exists(temporary.path()));
    EXPECT_TRUE(fs::is_directory(output / "inside"));
}

TEST(TemporaryOutputTest, AReplaceTheSystemRefusesKeepsTheFileAside) {
    test::TempDir dir;
    const fs::path output = dir / "out.webm";
    TemporaryOutput temporary(output);
    temporary.keep_aside_when_refused(
        [&] { return std::optional<fs::path>(dir / "out (2).webm"); });
    // What stands in the way: a folder that appeared during the run here; on Windows also an
    // earlier file that a player holds open.
    fs::create_directories(output / "inside");
    std::ofstream(temporary.path()) << "new";
    std::error_code ec;
    EXPECT_TRUE(temporary.commit(ec)) << ec.message();
    EXPECT_EQ(temporary.final_path(), dir / "out (2).webm");
    ASSERT_TRUE(temporary.refused().has_value());
    EXPECT_TRUE(*temporary.refused());
    EXPECT_EQ(test::read_file(dir / "out (2).webm"), "new");
    EXPECT_TRUE(fs::is_directory(output / "inside"));

    // No other name to be had either: the output's own refusal is what is told.
    TemporaryOutput nowhere(dir / "other.webm");
    nowhere.keep_aside_when_refused(
        [&] { return std::optional<fs::path>(dir / "gone" / "x.webm"); });
    fs::create_directories(dir / "other.webm" / "inside");
    std::ofstream(nowhere.path()) << "new";
    EXPECT_FALSE(nowhere.commit(ec));
    EXPECT_TRUE(ec);
    EXPECT_NE(ec, std::errc::no_such_file_or_directory) << ec.message();
    EXPECT_EQ(nowhere.final_path(), dir / "other.webm");
    EXPECT_FALSE(nowhere.refused().has_value());
    EXPECT_FALSE(fs::exists(nowhere.path()));
#ifdef _WIN32
    const fs::path held = dir / "held.webm";
    std::ofstream(held) << "earlier";
    // As a player or OBS opens a clip: shared for reading and writing, not for deletion.
    HANDLE player = ::CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(player, INVALID_HANDLE_VALUE);
    TemporaryOutput again(held);
    again.keep_aside_when_refused([&] { return std::optional<fs::path>(dir / "held (2).webm"); });
    std::ofstream(again.path()) << "newer";
    EXPECT_TRUE(again.commit(ec)) << ec.message();
    ::CloseHandle(player);
    EXPECT_EQ(test::read_file(dir / "held (2).webm"), "newer");
    EXPECT_EQ(test::read_file(held), "earlier");
#endif
}

TEST(NameFitsFolder, TheNameAndOnWindowsTheWholePathStayWithinTheirLimits) {
    test::TempDir dir;
    EXPECT_TRUE(name_fits_folder(dir.path(), "output.webm"));
    EXPECT_TRUE(name_fits_folder(dir.path(), std::string(200, 'a') + ".webm"));
    EXPECT_FALSE(name_fits_folder(dir.path(), std::string(251, 'a') + ".webm"));
    // A whole path of some 300 characters, each of its parts short.
    const std::size_t room = 300 - dir.path().native().size();
    const bool fits = name_fits_folder(dir.path() / std::string(room / 2, 'b'),
                                       std::string(room / 2, 'a') + ".webm");
#ifdef _WIN32
    EXPECT_FALSE(fits);
#else
    EXPECT_TRUE(fits);
#endif
}

// On Windows the partial file's name, longer than a short output's, must fit the whole-path
// limit as well: the refusal comes before the encode, not as "Cannot write to the output
// folder" for a folder that can be written to.
TEST(TemporaryOutputTest, AShortNameInAFolderOnlyItFitsIsRefusedWhereThePathHasALimit) {
    test::TempDir dir;
    const std::size_t taken = dir.path().native().size() + 1;
    const fs::path folder = dir / std::string(250 - taken, 'f');
    fs::create_directory(folder);
    const fs::path output = folder / "a.webm";
    ASSERT_LT(output.native().size(), 260u);
    std::error_code ec;
    try {
        TemporaryOutput temporary(output);
    } catch (const std::system_error& e) {
        ec = e.code();
    }
#ifdef _WIN32
    EXPECT_EQ(ec, std::errc::filename_too_long);
#else
    EXPECT_FALSE(ec) << ec.message();
#endif
}

#ifndef _WIN32
// Each name fits its folder, but the whole path passes what the system takes: found before an
// encode, not at the rename after it.
TEST(TemporaryOutputTest, AnOutputWhoseWholePathPassesTheSystemsLimitIsRefusedAtOnce) {
    test::TempDir dir;
    const long limit = ::pathconf(dir.path().c_str(), _PC_PATH_MAX);
    ASSERT_GT(limit, 0);
    fs::path folder = dir.path();
    while (folder.native().size() + 201 < static_cast<std::size_t>(limit) - 100) {
        folder /= std::string(200, 'f');
    }
    fs::create_directories(folder);
    // The longest name whose whole path, with its NUL, the system still takes.
    const std::size_t room = static_cast<std::size_t>(limit) - 1 - folder.native().size() - 1;
    ASSERT_GT(room, 40u);
    ASSERT_LT(room, 256u);
    for (const auto& [extra, refused] : {std::pair{0, false}, std::pair{1, true}}) {
        const fs::path output = folder / (std::string(room - 5 + extra, 'n') + ".webm");
        std::error_code ec;
        try {
            TemporaryOutput temporary(output);
        } catch (const std::system_error& e) {
            ec = e.code();
        }
        EXPECT_EQ(ec == std::errc::filename_too_long, refused) << extra << ": " << ec.message();
    }
}
#endif

TEST(NamesADevice, OnlyWindowsKeepsNamesForDevices) {
    const std::pair<const char*, bool> cases[] = {
        {"NUL.webm", true},      {"con.webm", true},   {"COM1.webm", true},
        {"aux .webm", true},     {"lpt9", true},       {"COM0.webm", false},
        {"console.webm", false}, {"nul2.webm", false}, {"output.webm", false},
        {"CONIN$.webm", true},
    };
    for (const auto& [name, device] : cases) {
#ifdef _WIN32
        EXPECT_EQ(names_a_device(name), device) << name;
#else
        EXPECT_FALSE(names_a_device(name)) << name << (device ? " is a device on Windows" : "");
#endif
    }
}

TEST(NameHoldsRefusedCharacters, OnlyWindowsRefusesCharactersInAName) {
    const std::pair<const char*, bool> cases[] = {
        {"alert?.webm", true},   {"a*b.webm", true},        {"a<b>.webm", true},
        {"a|b.webm", true},      {"say \"hi\".webm", true}, {"clip.mov:x.webm", true},
        {"nul:.webm", true},     {"tab\there.webm", true},  {"output (2).webm", false},
        {"a%b&c^!.webm", false}, {"out.webm.", false},      {"\u0412\u0441\u2728.webm", false},
    };
    for (const auto& [name, refused] : cases) {
        const fs::path path = path_from_utf8(name);
#ifdef _WIN32
        EXPECT_EQ(name_holds_refused_characters(path), refused) << name;
#else
        EXPECT_FALSE(name_holds_refused_characters(path)) << name;
        (void)refused;
#endif
    }
}

}  // namespace
}  // namespace tarvo
