#include "encode/ffmpeg_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <thread>

#include "core/file_hold.h"
#include "core/path_text.h"
#include "core/platform.h"
#include "encode/command_lines.h"
#include "job_fixture.h"
#include "job_log.h"
#include "test_support.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using test::JobTest;
using Lines = test::Lines;

struct StreamCase {
    const char* name;
    const char* mode;
    const char* out;
    Lines expected;
};
// GoogleTest finds PrintTo by the argument's type, so it must stay in the namespace of StreamCase.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class Streaming : public JobTest, public testing::WithParamInterface<StreamCase> {};

TEST_P(Streaming, LogsEachLineAsTheChildCompletesIt) {
    const StreamCase& c = GetParam();
    tools_.set("FAKE_MODE", c.mode);
    tools_.set("FAKE_OUT", c.out);
    FFmpegJob job(settings(false), log_.callback());
    EXPECT_TRUE(job.run());
    EXPECT_EQ(output_of(log_.lines()), c.expected);
}

// A lone "\r" ends a line and "\r\n" counts as one end, so "a\rb\r\nc\n" gives a, b and c with no
// empty line between b and c. The "pieces" case wants the same when the two characters arrive in
// different reads. In the third case the blanks and the tab before "\r\n" go, the next "\n" makes
// the empty line, and the leading tab of "\tx" stays.
INSTANTIATE_TEST_SUITE_P(
    Output, Streaming,
    testing::Values(
        StreamCase{"universal_line_ends", "", "a\\rb\\r\\nc\\n", {"a", "b", "c"}},
        StreamCase{"line_ends_split_across_reads", "pieces", "a\\rb\\r\\nc\\n", {"a", "b", "c"}},
        StreamCase{"trailing_space_goes_leading_stays_empty_kept",
                   "",
                   "  frame=1 \\t \\r\\n\\n\\tx\\n",
                   {"  frame=1", "", "\tx"}},
        StreamCase{"bytes_that_are_not_utf8_do_not_end_the_reading",
                   "",
                   "ok \\xff\\xfe\\xc3 bad\\nnext\\n",
                   {"ok \xff\xfe\xc3 bad", "next"}},
        StreamCase{"unfinished_last_line", "", "first\\nlast", {"first", "last"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobTest, EchoesTheCommandJoinedByBlanksAndPassesEachArgumentWhole) {
    // Counted before the job exists and again after it is destroyed, so that a pipe end left open
    // by run() or by the destructor shows as a difference.
    const int before = test::open_fd_count();
    auto job = std::make_unique<FFmpegJob>(settings(false), log_.callback());
    EXPECT_TRUE(job->run());
    EXPECT_EQ(job->started_children(), 1u);
    job.reset();
    EXPECT_EQ(test::open_fd_count(), before);

    const Lines log = log_.lines();
    ASSERT_EQ(log.size(), 1u);
    const std::string in = utf8_of(work_ / "my clip.mov");
    const std::string out = utf8_of(work_ / "out.webm");
    // The echo puts no quotes around the blank in "my clip.mov", so it cannot show where one
    // argument ends. The arguments the child received, checked below, do.
    EXPECT_EQ(log[0], "$ ffmpeg -y -i " + in +
                          " -c:v libvpx-vp9 -b:v 500k -pix_fmt yuva420p -auto-alt-ref 0 -speed 8"
                          " -row-mt 1 -c:a libopus -b:a 96k -metadata:s:v:0 alpha_mode=1 " +
                          out);
    const auto runs = received();
    ASSERT_EQ(runs.size(), 1u);
    // Index 3 is the input because the program, "-y" and "-i" come before it; a decoder option
    // would move it further back.
    EXPECT_EQ(runs[0][3], in);
    EXPECT_EQ(runs[0].back(), out);
}

// The single log line is the echo of the command. A failed single pass shows in the result of
// run() alone, unlike the passes of a two-pass run, which log a message.
TEST_F(JobTest, OnePassIsJudgedByTheExitStatusWithoutAMessage) {
    tools_.set("FAKE_EXIT", "3");
    FFmpegJob job(settings(false), log_.callback());
    EXPECT_FALSE(job.run());
    EXPECT_EQ(log_.lines().size(), 1u);
}

TEST_F(JobTest, OnePassNeedsNoTemporaryFolder) {
    // The folder named here does not exist. One pass keeps no statistics, so run() must succeed
    // without looking for a place to put them.
    tools_.set(test::temp_dir_variable(), utf8_of(tmp_.path() / "gone"));
    FFmpegJob job(settings(false), log_.callback());
    EXPECT_TRUE(job.run());
    EXPECT_EQ(received().size(), 1u);
}

// A text for the stand-in to print: it reads "\\" as one backslash, of which a Windows path
// has several.
std::string for_stand_in(const std::string& text) {
    std::string out;
    // A real line end passes through unchanged, which the tests with line ends in folder names
    // rely on.
    for (const char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

// ffmpeg ends with 0 when the end of its output cannot be written; the file is cut off.
TEST_F(JobTest, AnOutputFfmpegCouldNotFinishFailsThoughItEndsWithZero) {
    // ffmpeg names the output as it was handed to it.
    const std::string out = for_stand_in(tool_path_text(settings(false).output_path));
    for (const std::string start : {"Error writing trailer of ", "Error closing file "}) {
        const std::string line = start + out + ": No space left on device\\n";
        tools_.set("FAKE_ERR", line);
        FFmpegJob job(settings(false), log_.callback());
        EXPECT_FALSE(job.run()) << line;
    }
#ifndef _WIN32  // where names may hold line ends
    // Its name holding a line end, the output's line comes in two; a control character, which
    // ffmpeg's log prints as "?".
    for (const auto& [folder, printed] : {std::pair<std::string, std::string>{"/a\nb", "/a\nb"},
                                          {"/a\x01"
                                           "b",
                                           "/a?b"}}) {
        // In the list above, "\x01" and "b" are separate literals because a hex escape would take
        // the b as one more digit. That case gives the job a name with the control character but a
        // message with "?", so comparing the raw name would miss it.
        EncodeSettings odd = settings(false);
        odd.output_path = path_from_utf8(utf8_of(work_.path()) + folder) / "out.webm";
        tools_.set("FAKE_ERR", for_stand_in("Error writing trailer of " + utf8_of(work_.path()) +
                                            printed + "/out.webm: No space left on device\n"));
        FFmpegJob job(odd, log_.callback());
        EXPECT_FALSE(job.run()) << printed;
    }
#endif
}

// The input's name comes back unquoted in ffmpeg's banner ("from 'a\nError writing ...'").
TEST_F(JobTest, AnInputNameThatReadsLikeAnUnwrittenOutputDoesNotFailTheJob) {
    // Cut at the line end, the second piece starts like an error message but names x.mov, which is
    // not this job's output. The "\r" form matters because a carriage return ends a line too.
    for (const char* line : {"Input #0, mov, from 'a\\nError writing trailer of x.mov':\\n",
                             "Input #0, mov, from 'a\\rError closing file x.mov':\\n"}) {
        tools_.set("FAKE_ERR", line);
        FFmpegJob job(settings(false), log_.callback());
        EXPECT_TRUE(job.run()) << line;
        EXPECT_TRUE(job.output_complete()) << line;
    }
#ifndef _WIN32  // where names may hold line ends
    // The clip and the output in one folder whose name's second line names that folder's
    // first: that piece of the clip's name in the banner reads as ffmpeg's line about the
    // output.
    const std::string first = utf8_of(work_.path()) + "/A";
    // With W for the work folder, the folder is "W/A\nError writing trailer of W/A". The second
    // line of the clip's path is then "Error writing trailer of W/A/clip.mov", and the output's
    // path has "W/A" as its first line. A check that compared just that first line would take the
    // banner for a failure.
    const fs::path folder = path_from_utf8(first + "\nError writing trailer of " + first);
    EncodeSettings odd = settings(false);
    odd.input_path = folder / "clip.mov";
    odd.output_path = folder / "out.webm";
    for (const std::string& banner :
         {"Input #0, mov, from '" + tool_path_text(odd.input_path) + "':\n",
          "Output #0, webm, to '" + tool_path_text(odd.output_path) + "':\n"}) {
        tools_.set("FAKE_ERR", for_stand_in(banner));
        FFmpegJob job(odd, log_.callback());
        EXPECT_TRUE(job.run()) << banner;
    }
#endif
}

TEST_F(JobTest, TwoPassesShareOnePrefixInTheTempDirAndCleanUp) {
    FFmpegJob job(settings(true), log_.callback());
    EXPECT_TRUE(job.run());

    const auto runs = received();
    ASSERT_EQ(runs.size(), 2u);
    // Gives an empty string when the option is missing or has no value after it, so the checks
    // below fail instead of reading past the end.
    const auto prefix_of = [](const Lines& args) {
        const auto it = std::find(args.begin(), args.end(), "-passlogfile");
        return it == args.end() || it + 1 == args.end() ? std::string() : *(it + 1);
    };
    const fs::path prefix = prefix_of(runs[0]);
    // Pass 2 reads the statistics that pass 1 wrote, so both must be given the same prefix.
    EXPECT_EQ(prefix_of(runs[1]), utf8_of(prefix));
    EXPECT_EQ(prefix.parent_path(), tmp_.path());
    const std::string name = utf8_of(prefix.filename());
    EXPECT_TRUE(name.starts_with("tarvo_pass_")) << name;
    EXPECT_TRUE(name.ends_with("_my clip")) << name;
    // The first pass is run for its statistics, so its picture goes to the null device.
    EXPECT_EQ(runs[0].back(), null_device_name());
    EXPECT_EQ(passlogs_left(), 0u);
    EXPECT_EQ(echoes_in(log_.lines()), 2u);
}

// A two-pass run removes the statistics files that killed conversions left, and holds its
// own while it runs, so that another run does the same for it and no more.
TEST_F(JobTest, TwoPassesRemoveLeftStatisticsAndHoldTheirOwn) {
    // Of these four files just the first may be removed. The second was written a moment ago, the
    // third has no number after the prefix, and the fourth is held.
    test::write_file(tmp_ / "tarvo_pass_1700000000_follow alert-0.log", "statistics", 1);
    test::write_file(tmp_ / "tarvo_pass_1700000000_just written-0.log", "statistics");
    test::write_file(tmp_ / "tarvo_pass_notes.log", "statistics", 1);
    FileHold running;
    std::error_code ec;
    const fs::path held = tmp_ / "tarvo_pass_1700000001_still converting-0.log";
    ASSERT_TRUE(create_new_file(held, running, ec)) << ec.message();
    // Written with the same last argument as the first file, so that the hold is what keeps this
    // one from being removed.
    test::write_file(held, "", 1);
    const std::set<std::string> kept = test::names_in(tmp_.path());

    tools_.set("FAKE_MODE", "hang");
    tools_.set("FAKE_OUT", "started\\n");
    FFmpegJob job(settings(true), log_.callback());
    auto result = std::async(std::launch::async, [&] { return job.run(); });
    ASSERT_TRUE(log_.wait_for([](const auto& l) { return l == "started"; }));
    std::set<std::string> during = test::names_in(tmp_.path());
    for (const std::string& name : kept) {
        // erase() returns 1 for a name that was still there and 0 for one that was gone, so the
        // loop checks each file and at the same time strips the others' files from the set.
        EXPECT_EQ(during.erase(name), name.find("follow alert") == std::string::npos ? 1u : 0u)
            << name;
    }
    // What is left is this run's own statistics (the stand-in's ".mbtree" beside it), held.
    ASSERT_FALSE(during.empty());
    for (const std::string& name : during) {
        if (name.ends_with("-0.log")) {
            // A refused removal is what another run would meet, and it proves that the job holds
            // the file while it converts.
            EXPECT_FALSE(remove_unless_held(tmp_ / name)) << name;
        }
    }
    job.stop();
    EXPECT_FALSE(result.get());
    std::set<std::string> after = kept;
    after.erase("tarvo_pass_1700000000_follow alert-0.log");
    EXPECT_EQ(test::names_in(tmp_.path()), after);
}

// Another copy of the program converting at the same time, from a run that began this second
// or one of the next few: a clip of the same name, and one whose name begins with it. Neither
// run may write into or remove the other's statistics.
TEST_F(JobTest, RunsStartedInTheSameSecondKeepTheirStatisticsApart) {
    const EncodeSettings two_pass = settings(true);
    const std::string stem = utf8_of(two_pass.input_path.stem());
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    std::vector<fs::path> theirs;
    std::vector<FileHold> holds;
    // Five seconds, from one before now to three after, times two names make ten occupied files.
    // The spread covers the time that passes between reading the clock here and the job choosing
    // its own prefix.
    for (std::int64_t second = now - 1; second <= now + 3; ++second) {
        for (const std::string& name : {stem, stem + "_v2"}) {
            const fs::path prefix = pass_log_prefix(tmp_.path(), second, name + ".mov");
            theirs.push_back(statistics_file(prefix));
            std::error_code ec;
            // Each hold stays in the vector until the test ends, so all these files count as in
            // use while the job runs.
            ASSERT_TRUE(create_new_file(theirs.back(), holds.emplace_back(), ec)) << ec.message();
            test::write_file(theirs.back(), "their statistics");
        }
    }
    tools_.set("FAKE_PASSLOG", "1");
    FFmpegJob job(two_pass, log_.callback());
    EXPECT_TRUE(job.run());

    const std::vector<Lines> runs = received();
    ASSERT_EQ(runs.size(), 2u);
    const auto prefix_of = [](const Lines& args) {
        const auto at = std::find(args.begin(), args.end(), "-passlogfile");
        return at != args.end() && at + 1 != args.end() ? *(at + 1) : std::string();
    };
    EXPECT_EQ(prefix_of(runs[0]), prefix_of(runs[1]));
    for (const fs::path& file : theirs) {
        EXPECT_EQ(test::read_file(file), "their statistics") << file;
        EXPECT_NE(utf8_of(statistics_file(prefix_of(runs[0]))), utf8_of(file));
    }
    // The job's own statistics are gone and the ten of the others remain.
    EXPECT_EQ(passlogs_left(), theirs.size());
}

TEST_F(JobTest, FailedPassOneLogsAbortsAndCleansUp) {
    tools_.set("FAKE_EXIT_PASS1", "1");
    FFmpegJob job(settings(true), log_.callback());
    EXPECT_FALSE(job.run());
    const Lines log = log_.lines();
    // The echo of pass 1 and the message, with no echo of a second pass.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "Pass 1 failed. Aborting.");
    EXPECT_EQ(received().size(), 1u);
    EXPECT_EQ(job.started_children(), 1u);
    EXPECT_EQ(passlogs_left(), 0u);
}

TEST_F(JobTest, FailedPassTwoCleansUpBeforeItsMessage) {
    tools_.set("FAKE_EXIT_PASS2", "1");
    // A value the check cannot accept, so the test also fails if the message never arrives.
    std::size_t left_at_message = 99;
    auto collect = log_.callback();
    FFmpegJob job(settings(true), [&](const std::string& line) {
        // The files are counted at the moment the message is logged, which shows the order:
        // statistics removed first, message second.
        if (line == "Pass 2 failed.") left_at_message = passlogs_left();
        collect(line);
    });
    EXPECT_FALSE(job.run());
    EXPECT_EQ(log_.lines().back(), "Pass 2 failed.");
    EXPECT_EQ(left_at_message, 0u);
    EXPECT_EQ(job.started_children(), 2u);
}

struct StopCase {
    const char* name;
    bool two_pass;
    const char* hang_var;       // which run of the stand-in waits to be stopped
    std::size_t children;       // started by the end
    const char* mode = "hang";  // how it waits
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopWhileRunning : public JobTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StopWhileRunning, EndsTheChildWithoutFailureMessage) {
    const StopCase& c = GetParam();
    // FAKE_MODE applies to the single pass, while the _PASS1 and _PASS2 variables make one pass
    // wait and let the other end by itself.
    tools_.set(c.hang_var, c.mode);
    tools_.set("FAKE_OUT", "started\\n");
    FFmpegJob job(settings(c.two_pass), log_.callback());
    auto result = std::async(std::launch::async, [&] { return job.run(); });
    ASSERT_TRUE(log_.wait_for([](const auto& l) { return l == "started"; }));
    if (c.children == 2) {
        // Pass 2 prints "started" too; wait for its second appearance.
        ASSERT_TRUE(log_.wait_until(
            [](const Lines& all) { return std::count(all.begin(), all.end(), "started") == 2; }));
    }
    job.stop();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(result.get());

    const Lines log = log_.lines();
    // A child ended by stop() has not failed on its own account, so run() returns false without
    // either failure message.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Pass 1 failed. Aborting."), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Pass 2 failed."), 0);
    EXPECT_EQ(job.started_children(), c.children);
    EXPECT_EQ(passlogs_left(), 0u);
}

// In the last case the child keeps writing without ending a line, so stop() has to work while the
// job is still busy reading.
INSTANTIATE_TEST_SUITE_P(Moments, StopWhileRunning,
                         testing::Values(StopCase{"one_pass", false, "FAKE_MODE", 1},
                                         StopCase{"pass_one", true, "FAKE_MODE_PASS1", 1},
                                         StopCase{"pass_two", true, "FAKE_MODE_PASS2", 2},
                                         StopCase{"writing_without_line_ends", false, "FAKE_MODE",
                                                  1, "endless"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The log callback runs on the worker, so a stop made from it lands at an exact moment:
// at a "$ " echo the child is not yet started and listed.
struct EchoStopCase {
    const char* name;
    const char* echo_part;  // the echo at which stop is called
    std::size_t children;
    // Equal to children in both cases, since a child whose echo has been logged is still started
    // after the stop.
    std::size_t echoes;
};
void PrintTo(const EchoStopCase& c, std::ostream* os) { *os << c.name; }

class StopAtEcho : public JobTest, public testing::WithParamInterface<EchoStopCase> {};

TEST_P(StopAtEcho, TheWorkerEndsTheChildItStartsNext) {
    const EchoStopCase& c = GetParam();
    tools_.set("FAKE_MODE", "hang");
    // The empty value for pass 1 overrides the "hang" set for all runs, so that pass 1 can finish
    // and the echo of pass 2 is reached.
    tools_.set("FAKE_MODE_PASS1", "");
    tools_.set("FAKE_OUT", "printed\\n");
    // The callback needs the job's address, but the job is built from the callback. The pointer is
    // filled in right after construction, so no "$ " line may be logged before run().
    FFmpegJob* self = nullptr;
    auto collect = log_.callback();
    FFmpegJob job(settings(true), [&](const std::string& line) {
        collect(line);
        // stop() is called from within the callback while run() is under way. A lock held across
        // the callback and taken again by stop() would hang here.
        if (line.starts_with("$ ") && line.find(c.echo_part) != std::string::npos) self->stop();
    });
    self = &job;
    EXPECT_FALSE(job.run());
    const Lines log = log_.lines();
    EXPECT_EQ(echoes_in(log), c.echoes);
    EXPECT_EQ(job.started_children(), c.children);
    EXPECT_EQ(passlogs_left(), 0u);
    EXPECT_TRUE(log.back().starts_with("$ ")) << log.back();  // nothing read after the stop
    EXPECT_EQ(std::count(log.begin(), log.end(), "Pass 2 failed."), 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, StopAtEcho,
                         testing::Values(EchoStopCase{"before_pass_one_is_listed", "-pass 1", 1, 1},
                                         EchoStopCase{"before_pass_two_is_listed", "-pass 2", 2,
                                                      2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobTest, StopBeforeRunStillStartsAndEchoesTheFirstChildThenEndsIt) {
    tools_.set("FAKE_MODE", "hang");
    tools_.set("FAKE_OUT", "never logged\\n");
    FFmpegJob job(settings(true), log_.callback());
    // A stop made before run() is remembered: the first child is still started and then ended, and
    // no second pass follows. The repeated call must make no difference.
    job.stop();
    job.stop();
    EXPECT_FALSE(job.run());
    const Lines log = log_.lines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("$ ffmpeg ")) << log[0];
    EXPECT_EQ(job.started_children(), 1u);
    EXPECT_EQ(passlogs_left(), 0u);
}

TEST_F(JobTest, StopAfterRunChangesNothing) {
    FFmpegJob job(settings(false), log_.callback());
    EXPECT_TRUE(job.run());
    // Once run() has returned there is no child to end, and the log must keep its one line, the
    // echo.
    job.stop();
    job.stop();
    EXPECT_EQ(log_.lines().size(), 1u);
}

TEST_F(JobTest, ChildIgnoringTerminationIsKilled) {
    // The child ignores the request to end, so stop() must go on to force it.
    tools_.set("FAKE_MODE", "ignore-term");
    tools_.set("FAKE_OUT", "started\\n");
    FFmpegJob job(settings(true), log_.callback());
    auto result = std::async(std::launch::async, [&] { return job.run(); });
    ASSERT_TRUE(log_.wait_for([](const auto& l) { return l == "started"; }));
    job.stop();
    // A generous bound: the child must end, not hang Stop for ever.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(result.get());
    EXPECT_EQ(job.started_children(), 1u);
}

TEST_F(JobTest, ProgramNotFoundLeavesRunAfterTheEcho) {
    // With PATH leading nowhere, ffprobe cannot be found either. That alone does not end the run,
    // as the echo, which comes after the probe, is still logged; the exception comes from starting
    // ffmpeg.
    test::ScopedPath nowhere(utf8_of(work_ / "no such dir"));
    FFmpegJob job(settings(true), log_.callback());
    EXPECT_THROW(job.run(), std::exception);
    const Lines log = log_.lines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("$ ffmpeg -y -i ")) << log[0];
    EXPECT_EQ(job.started_children(), 0u);
    // The run made its statistics file before pass 1 and takes it back with it.
    EXPECT_EQ(passlogs_left(), 0u);
}

TEST_F(JobTest, ManyLinesArriveInOrder) {
    tools_.set("FAKE_MODE", "lines:20000");
    FFmpegJob job(settings(false), log_.callback());
    EXPECT_TRUE(job.run());
    const Lines out = output_of(log_.lines());
    ASSERT_EQ(out.size(), 20000u);
    EXPECT_EQ(out.front(), "line 0");
    EXPECT_EQ(out.back(), "line 19999");
}

// The stand-in serves as ffprobe too, so the input's alpha probe can misbehave.
class AlphaProbeTest : public JobTest {
  protected:
    AlphaProbeTest() { test::put_program(test::fake_tool_program(), tools_.dir(), "ffprobe"); }
};

TEST_F(AlphaProbeTest, AlphaVp9InputGetsTheLibvpxDecoderInEveryPass) {
    tools_.set("FAKE_OUT_FFPROBE",
               test::flat_probe_answer("codec_name=vp9\npix_fmt=yuv420p\nTAG:ALPHA_MODE=1\n"));
    FFmpegJob job(settings(true), log_.callback());
    EXPECT_TRUE(job.run());
    const auto runs = received();
    ASSERT_EQ(runs.size(), 3u);  // the probe and two passes
    // Compares the last part of the program's path; without a slash, npos + 1 wraps to 0 and the
    // whole text is compared.
    EXPECT_EQ(runs[0][0].substr(runs[0][0].rfind('/') + 1), "ffprobe");
    for (std::size_t i = 1; i < 3; ++i) {
        ASSERT_GE(runs[i].size(), 5u);
        // The option must stand before "-i", where ffmpeg applies it to the input; after it, the
        // same option chooses the encoder. ffmpeg's own VP9 decoder would drop the transparency.
        EXPECT_EQ(Lines(runs[i].begin() + 2, runs[i].begin() + 5),
                  (Lines{"-c:v", "libvpx-vp9", "-i"}));
    }
}

TEST_F(AlphaProbeTest, FailedProbeChangesNothing) {
    tools_.set("FAKE_OUT_FFPROBE", test::flat_probe_answer("codec_name=vp9\nTAG:alpha_mode=1\n"));
    // The answer names VP9 with an alpha tag, but the exit status makes the job disregard it, so
    // "-i" follows "-y" directly.
    tools_.set("FAKE_EXIT_FFPROBE", "1");
    FFmpegJob job(settings(false), log_.callback());
    EXPECT_TRUE(job.run());
    const auto runs = received();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1][2], "-i");
}

TEST_F(AlphaProbeTest, StopDuringTheProbeIsHonouredLikeAStopBeforeTheFirstChild) {
    tools_.set("FAKE_MODE_FFPROBE", "ignore-term");
    tools_.set("FAKE_MODE", "hang");
    tools_.set("FAKE_OUT", "never logged\\n");
    FFmpegJob job(settings(true), log_.callback());
    auto result = std::async(std::launch::async, [&] { return job.run(); });
    // Nothing is logged during the probe, so the test polls the record of received arguments
    // instead, for up to 3000 times 10 ms, or 30 seconds.
    for (int i = 0; i < 3000 && received().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(received().size(), 1u);
    job.stop();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(result.get());
    const Lines log = log_.lines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("$ ffmpeg ")) << log[0];
    // The probe is not counted as a child; the one counted is the ffmpeg that is started after the
    // stop and then ended.
    EXPECT_EQ(job.started_children(), 1u);
}

TEST_F(AlphaProbeTest, ProbeThatNeverAnswersIsGivenUp) {
    // No stop() is called here, so the end has to come from the job's own limit on waiting for the
    // probe. The conversion then goes ahead as if there were no answer.
    tools_.set("FAKE_MODE_FFPROBE", "hang");
    FFmpegJob job(settings(false), log_.callback());
    auto result = std::async(std::launch::async, [&] { return job.run(); });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(result.get());
    EXPECT_EQ(received().size(), 2u);
}

}  // namespace
}  // namespace tarvo
