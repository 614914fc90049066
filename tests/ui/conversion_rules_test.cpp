/*
 * Checks the functions behind the converter's form, which build output paths, read a speed, look
 * up a resolution and turn a target size into bytes. Those that need no disk mostly run through
 * tables of input and expected result, and a failing row prints its input. The same-file check and
 * the search for a free name work on real files, links and folders in a temporary directory. A
 * failed look-up, such as a missing file or an overlong name, is ordinary input there, with a
 * defined answer.
 */
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "core/file_replace.h"
#include "test_support.h"
#include "ui/constants.h"
#include "ui/conversion_rules.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

// An empty name becomes the input's stem plus "_webm.webm". A name that already ends in .webm, in
// capitals too, is kept; another ending stays and gets .webm after it, so clip.mp4 becomes
// clip.mp4.webm. An absolute name overrides the folder, and an empty folder means the input's own.
TEST(OutputPath, FollowsTheNamingRules) {
    const struct {
        const char* input;
        const char* folder;
        const char* name;
        const char* path;
    } cases[] = {
        {"/clips/a.mov", "/out", "clip", "/out/clip.webm"},
        {"/clips/a.mov", "/out", "Clip.WEBM", "/out/Clip.WEBM"},
        {"/clips/a.mov", "/out", "clip.mp4", "/out/clip.mp4.webm"},
        {"/clips/a.mov", "/out", "clip.webm.txt", "/out/clip.webm.txt.webm"},
        {"/clips/a.mov", "/out", "/abs/x.webm", "/abs/x.webm"},
        {"/clips/a.mov", "/out", "sub/x", "/out/sub/x.webm"},
        {"/clips/a.mov", "", "x.webm", "/clips/x.webm"},
        {"/clips/alert.final.mov", "", "", "/clips/alert.final_webm.webm"},
        {"alert.mov", "", "", "./alert_webm.webm"},
        {"/clips/./deep//alert.mov", "", "", "/clips/deep/alert_webm.webm"},
        {"/clips/a.mov", "/out/", ".webm", "/out/.webm"},
        {"/clips/my clip: 'x'.mov", "/o u t", "", "/o u t/my clip: 'x'_webm.webm"},
    };
    for (const auto& c : cases) {
        const fs::path folder = output_folder_for(c.input, c.folder);
        // Paths compare element by element: a doubled slash makes no difference, but a "." element
        // does. The "/clips/./deep//alert.mov" row passes only if the dot has really been dropped.
        EXPECT_EQ(output_path_for(folder, output_name_for(c.input, c.name)), fs::path(c.path))
            << c.input << " | " << c.folder << " | " << c.name;
    }
}

TEST(OutputPath, SurvivesAVeryLongName) {
    const std::string stem(5000, 'n');
    const std::string name = output_name_for("/c/" + stem + ".mov", "");
    EXPECT_EQ(name, stem + "_webm.webm");
}

// Cutting toward zero makes -3.9 into -3, where rounding down would give -4. Huge values stop at
// 9.2e18 on either side of zero, just inside the 64-bit limit of about 9.223e18. Text that is not
// one finite number gives no value.
TEST(ReadSpeed, TakesWholeNumbersAndCutsDecimalsTowardZero) {
    const struct {
        const char* text;
        std::optional<std::int64_t> speed;
    } cases[] = {
        {"1", 1},
        {" 12 ", 12},
        {"3.7", 3},
        {"2.9", 2},
        {"-0.5", 0},
        {"-3.9", -3},
        {"1e1", 10},
        {"-7", -7},
        {"1e300", std::int64_t{9200000000000000000}},
        {"-1e300", -std::int64_t{9200000000000000000}},
        {"99999999999999999999", std::int64_t{9200000000000000000}},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"3 4", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(read_speed(c.text), c.speed) << '"' << c.text << '"';
}

TEST(SameFile, SeesThroughLinksAndSpellingsOnly) {
    TempDir dir;
    const fs::path clip = dir / "clip.webm";
    std::ofstream(clip) << "x";
    // The content equals that of clip.webm, so comparing bytes would take two files for one.
    std::ofstream(dir / "other.webm") << "x";
    fs::create_hard_link(clip, dir / "hard.webm");
    // Windows lets only some users make symbolic links.
    const bool linked = test::make_symlink(clip, dir / "soft.webm");

    EXPECT_TRUE(same_file_on_disk(clip, clip));
    EXPECT_TRUE(same_file_on_disk(clip, dir.path() / "." / "clip.webm"));
    EXPECT_TRUE(same_file_on_disk(clip, dir / "hard.webm"));
    if (linked) {
        EXPECT_TRUE(same_file_on_disk(clip, dir / "soft.webm"));
        EXPECT_TRUE(same_file_on_disk(dir / "soft.webm", clip));
    }
    EXPECT_FALSE(same_file_on_disk(clip, dir / "other.webm"));
    // A path that cannot be looked up, missing or 5000 characters long, must give false and not
    // throw.
    EXPECT_FALSE(same_file_on_disk(clip, dir / "missing.webm"));
    EXPECT_FALSE(same_file_on_disk(dir / "missing.mov", dir / "missing.webm"));
    EXPECT_FALSE(same_file_on_disk(clip, fs::path(std::string(5000, 'p'))));
}

#ifdef _WIN32
// The C runtime's idea of a file's device is the drive letter of its spelling, or the current
// drive for a "\\?\" form: with the current folder on another drive, one file spelt both
// ways counted as two, and the clip was converted over itself.
TEST(NamesSameFile, OneFileSpeltInTheLongFormFromAnotherDriveIsStillItself) {
    TempDir dir;
    std::ofstream(dir / "clip.webm") << "x";
    std::ofstream(dir / "other.webm") << "x";
    const fs::path plain = fs::absolute(dir / "clip.webm");
    const fs::path long_form = L"\\\\?\\" + plain.native();
    const fs::path before = fs::current_path();
    const DWORD drives = ::GetLogicalDrives();
    bool moved = false;
    for (wchar_t letter = L'Z'; letter >= L'C' && !moved; --letter) {
        const std::wstring root = std::wstring(1, letter) + L":\\";
        // Bit 0 of the mask is drive A:, so C: is bit 2.
        if ((drives & (1u << (letter - L'A'))) && root != plain.root_path().native()) {
            std::error_code ec;
            // With an error code nothing is thrown: a drive that cannot be entered sets ec, and
            // the loop tries the next letter.
            fs::current_path(root, ec);
            moved = !ec;
        }
    }
    if (!moved) GTEST_SKIP() << "no other drive to start from";
    EXPECT_TRUE(same_file_on_disk(plain, long_form));
    EXPECT_TRUE(same_file_on_disk(long_form, plain));
    EXPECT_FALSE(same_file_on_disk(plain, L"\\\\?\\" + fs::absolute(dir / "other.webm").native()));
    // The current folder belongs to the whole process, so later tests need it back. The checks
    // above use EXPECT, so a failed one still lets the test get here.
    fs::current_path(before);
}
#endif

// Numbering starts at 2. The names up to clip (3) are taken on disk and clip (4) only by the list,
// so the first call gives clip (5), and the last, with an empty list, gives clip (4).
TEST(FreeOutputPath, SkipsEveryNameThatIsTakenInAnyWay) {
    TempDir dir;
    std::ofstream(dir / "clip.webm") << "x";
    fs::create_directory(dir / "clip (2).webm");
    // A dangling link; where links cannot be made, a plain file takes the name instead.
    if (!make_symlink(dir / "nowhere", dir / "clip (3).webm")) std::ofstream(dir / "clip (3).webm");
    const std::vector<fs::path> taken = {dir / "clip (4).webm", dir / "other.webm"};
    EXPECT_EQ(free_output_path(dir.path(), "clip", taken), dir / "clip (5).webm");
    EXPECT_EQ(free_output_path(dir.path(), "other", taken), dir / "other (2).webm");
    EXPECT_EQ(free_output_path(dir.path(), "alert.final", {}), dir / "alert.final.webm");
    EXPECT_EQ(free_output_path(dir.path(), "clip", {}), dir / "clip (4).webm");
}

// Where no name can be looked at (a folder that cannot be searched or is no folder), none is
// taken: the first is given, and writing it says why it cannot be; ten thousand looks ended
// in "No free name for the output" for a folder that held nothing.
TEST(FreeOutputPath, AFolderThatCannotBeLookedIntoTakesNoName) {
    TempDir dir;
    std::ofstream(dir / "plain") << "x";
    EXPECT_EQ(free_output_path(dir / "plain", "clip", {}), dir / "plain" / "clip.webm");
    const fs::path too_long = dir / (std::string(300, 'n') + ".webm");
    EXPECT_EQ(free_output_path(dir.path(), std::string(300, 'n'), {}), too_long);
}

TEST(FindResolution, TakesTheExactLabelOnly) {
    ASSERT_NE(find_resolution("1280x720"), nullptr);
    EXPECT_EQ(find_resolution("1280x720")->size->width, 1280);
    EXPECT_EQ(find_resolution("1280x720")->size->height, 720);
    ASSERT_NE(find_resolution("Keep"), nullptr);
    // "Keep" is a known label without a size, which differs from the null pointer an unknown label
    // gives.
    EXPECT_FALSE(find_resolution("Keep")->size);
    EXPECT_EQ(find_resolution("1280X720"), nullptr);
    EXPECT_EQ(find_resolution(" 1280x720"), nullptr);
    EXPECT_EQ(find_resolution(""), nullptr);
}

// A megabyte is 1024 x 1024 bytes, so 1.5 gives 1572864. Targets of zero or less give 0.
// 8796093022208 is 2^43, and times 2^20 that is 2^63, one more than the type can hold, so the
// result stays at the maximum; one megabyte less still fits exactly.
TEST(SizeLimit, IsTheTargetInWholeBytesWithinTheRange) {
    const struct {
        double target_mb;
        std::int64_t bytes;
    } cases[] = {
        {30.0, 31457280},
        {1.5, 1572864},
        {0.0000001, 0},
        {0.0, 0},
        {-3.0, 0},
        {1e300, std::numeric_limits<std::int64_t>::max()},
        {8796093022208.0, std::numeric_limits<std::int64_t>::max()},
        {8796093022207.0, 9223372036853727232},
    };
    for (const auto& c : cases) EXPECT_EQ(size_limit_bytes(c.target_mb), c.bytes) << c.target_mb;
}

}  // namespace
}  // namespace tarvo::test
