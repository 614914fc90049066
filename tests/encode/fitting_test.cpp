#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "encode/ffmpeg_job.h"
#include "encode/output_check.h"
#include "encode/output_shares.h"
#include "job_fixture.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using test::Lines;

// In bytes. Scaling a whole 60000-byte file to this limit keeps 3 % in reserve: 500 * 0.97 * 40000
// / 60000 = 323.3, which is cut to 323 kb/s.
constexpr std::int64_t limit = 40000;
// Sizes are shown in units of 1024 bytes: 60000 / 1024 = 58.6 and 40000 / 1024 = 39.1. The line is
// compared as a whole, so a change to its wording or rounding must be made here too.
const std::string over_line =
    "Output 58.6 KB is over the target 39.1 KB; encoding again at 323 kb/s (try 1 of 3)";

// The stand-in writes the output at a size of the test's choosing; with FAKE_ARGS_FILE
// set, a _RUN<n> variable picks the n-th child of the job. Before each extra run the job
// lists the output's packets; the stand-in lists none unless told, so the file is scaled
// whole, as without that listing.
class Fitting : public test::JobTest {
  protected:
    // Counts exact matches of the full line. The log is held in a local so that begin and end
    // belong to the same container.
    std::size_t count(const std::string& line) const {
        const Lines log = log_.lines();
        return std::count(log.begin(), log.end(), line);
    }
    // Recognises a try by the middle of its message, so it counts tries at whatever sizes and
    // bitrates they name.
    std::size_t tries_logged() const {
        const Lines log = log_.lines();
        return std::count_if(log.begin(), log.end(), [](const auto& l) {
            return l.find(" is over the target ") != l.npos;
        });
    }
    // The encodes among the children: every run but the listings of the output's packets.
    std::vector<Lines> passes() const {
        std::vector<Lines> runs = received();
        // The listing is known by an argument that is exactly "framecrc". Because it is dropped
        // here, indexes into passes() differ from the _RUN<n> numbers: run 4 of a two-pass job is
        // passes()[2].
        std::erase_if(runs, [](const Lines& args) {
            return std::find(args.begin(), args.end(), "framecrc") != args.end();
        });
        return runs;
    }
    // Builds the expected command of an extra run from an earlier one, which shows that nothing
    // but the bitrate changed. Whole arguments are compared, so a "500k" inside a longer argument
    // is left as it is. The arguments are taken by value, and the caller's run stays intact.
    static Lines with_bitrate(Lines args, const std::string& from, const std::string& to) {
        std::replace(args.begin(), args.end(), from, to);
        return args;
    }
};

TEST_F(Fitting, TwoPassRunsPassTwoAgainOnTheSameStatistics) {
    tools_.set("FAKE_OUTPUT_BYTES_PASS2", "60000");
    // The extra run is itself a pass 2, so the setting above fits it as well; the one for run 4
    // has to win for the file to end at 30000 bytes.
    tools_.set("FAKE_OUTPUT_BYTES_RUN4", "30000");
    std::size_t passlogs_at_line = 0;
    auto collect = log_.callback();
    FFmpegJob job(settings(true), [&](const std::string& line) {
        // Looks at the statistics files at the moment the extra run is announced. They must still
        // be there, since the repeated pass 2 reads them, and may go only when the job ends.
        if (line == over_line) passlogs_at_line = passlogs_left();
        collect(line);
    });
    job.set_size_limit(limit);
    EXPECT_TRUE(job.run()) << testing::PrintToString(log_.lines());

    const auto runs = passes();
    ASSERT_EQ(runs.size(), 3u);
    // The extra run is held against pass 2, not pass 1: the analysis is not repeated.
    EXPECT_EQ(runs[2], with_bitrate(runs[1], "500k", "323k"));
    EXPECT_EQ(count(over_line), 1u);
    // Between the echo of pass 2 and that of the extra run.
    const Lines log = log_.lines();
    // Two echoes, the message and the echo of the extra run make four lines, so the listing in
    // between leaves no line in the log.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], over_line);
    EXPECT_TRUE(log[3].starts_with("$ ffmpeg ")) << log[3];
    EXPECT_EQ(passlogs_at_line, 2u);
    EXPECT_EQ(passlogs_left(), 0u);
    // The lowered bitrate belongs to the extra run alone; the job's own settings keep the value
    // they were given.
    EXPECT_EQ(job.settings.video_kbps, 500);
    EXPECT_EQ(fs::file_size(work_ / "out.webm"), 30000u);
}

TEST_F(Fitting, AudioNamedByThePassIsKeptOutOfTheScaling) {
    tools_.set("FAKE_OUTPUT_BYTES_PASS2", "60000");
    tools_.set("FAKE_OUTPUT_BYTES_RUN4", "30000");
    // The closing summary of pass 2, written to its error output. Its audio figure is what the job
    // can subtract when the listing gives no packets.
    tools_.set("FAKE_ERR_RUN2",
               "video:19kB audio:20kB subtitle:0kB other streams:0kB global headers:0kB "
               "muxing overhead: 1.0%\\n");
    FFmpegJob job(settings(true), log_.callback());
    job.set_size_limit(limit);
    EXPECT_TRUE(job.run());
    const auto runs = passes();
    ASSERT_EQ(runs.size(), 3u);
    // With 20 kB of audio as 20480 bytes, 19520 bytes of the limit and 39520 of the file are left
    // for the rest: 500 * 0.97 * 19520 / 39520 = 239.6, cut to 239. Scaling the audio along with
    // the video would give 323.
    EXPECT_EQ(runs[2], with_bitrate(runs[1], "500k", "239k"));
    EXPECT_EQ(count("Output 58.6 KB is over the target 39.1 KB; encoding again at 239 kb/s "
                    "(try 1 of 3)"),
              1u);
}

TEST_F(Fitting, OnePassRunsTheOnePassAgain) {
    tools_.set("FAKE_OUTPUT_BYTES_RUN1", "60000");
    // Without a first pass the numbers move down by one: run 1 encodes, run 2 is the listing and
    // run 3 is the extra run.
    tools_.set("FAKE_OUTPUT_BYTES_RUN3", "30000");
    FFmpegJob job(settings(false), log_.callback());
    job.set_size_limit(limit);
    EXPECT_TRUE(job.run());
    const auto runs = passes();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1], with_bitrate(runs[0], "500k", "323k"));
    EXPECT_EQ(count(over_line), 1u);
}

struct SizeCase {
    const char* name;
    // Empty means that set_size_limit is not called at all, which is a different case from a large
    // limit.
    std::optional<std::int64_t> limit;
    // Compared with received(), which includes listings, so 2 also means that the output's packets
    // were never listed.
    std::size_t runs;
};
// GoogleTest finds this by the argument's type, so it must stay in the namespace of SizeCase.
// Without it a failure would print the bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class NoFitting : public Fitting, public testing::WithParamInterface<SizeCase> {};

TEST_P(NoFitting, AcceptsTheFileAsItCame) {
    tools_.set("FAKE_OUTPUT_BYTES_PASS2", "60000");
    FFmpegJob job(settings(true), log_.callback());
    if (GetParam().limit) job.set_size_limit(*GetParam().limit);
    EXPECT_TRUE(job.run());
    EXPECT_EQ(received().size(), GetParam().runs);
    EXPECT_EQ(tries_logged(), 0u);
}

// The limit is inclusive: a file of exactly 60000 bytes passes a limit of 60000. The names become
// parts of test names, so they have to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Limits, NoFitting,
                         testing::Values(SizeCase{"without_a_limit", std::nullopt, 2},
                                         SizeCase{"exactly_at_the_limit", 60000, 2},
                                         SizeCase{"under_the_limit", 60001, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

class StillTooLarge : public Fitting, public testing::WithParamInterface<bool> {};

TEST_P(StillTooLarge, FailsAfterThreeTriesAndLeavesTheFile) {
    const bool two_pass = GetParam();
    // Has no pass or run suffix, so every encode comes out at 60000 bytes and no try can succeed.
    tools_.set("FAKE_OUTPUT_BYTES", "60000");
    FFmpegJob job(settings(two_pass), log_.callback());
    job.set_size_limit(limit);
    EXPECT_FALSE(job.run());

    const Lines log = log_.lines();
    EXPECT_EQ(log.back(), "Could not bring the output under the target size");
    // The regular passes, two or one, and then three tries. Listings are not counted.
    EXPECT_EQ(passes().size(), (two_pass ? 2u : 1u) + 3u);
    EXPECT_EQ(tries_logged(), 3u);
    for (const char* end : {"(try 1 of 3)", "(try 2 of 3)", "(try 3 of 3)"}) {
        EXPECT_EQ(
            std::count_if(log.begin(), log.end(), [&](const auto& l) { return l.ends_with(end); }),
            1)
            << end;
    }
    // Each try asks for less than the one before: 323, then 208, then 134.
    EXPECT_EQ(passes().back(), with_bitrate(passes()[two_pass ? 1 : 0], "500k", "134k"));
    EXPECT_EQ(fs::file_size(work_ / "out.webm"), 60000u);
    EXPECT_EQ(passlogs_left(), 0u);
    // The last child succeeded and only the size was wrong, so the failure must not be reported as
    // one of the pass.
    EXPECT_EQ(count("Pass 2 failed."), 0u);
}

INSTANTIATE_TEST_SUITE_P(Passes, StillTooLarge, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "two_pass" : "one_pass"; });

struct FailCase {
    const char* name;
    bool two_pass;
    // Run 4 with two passes, run 3 with one, as the listing takes a number too.
    const char* exit_var;  // the extra run that fails
    // Counted by passes(), without the listing: the regular passes and the one extra run that
    // fails.
    std::size_t runs;
    const char* message;  // the last line logged, or "" for the echo of the failed run
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class FailedExtraRun : public Fitting, public testing::WithParamInterface<FailCase> {};

TEST_P(FailedExtraRun, FailsLikeTheLastPass) {
    const FailCase& c = GetParam();
    tools_.set("FAKE_OUTPUT_BYTES", "60000");
    tools_.set(c.exit_var, "1");
    FFmpegJob job(settings(c.two_pass), log_.callback());
    job.set_size_limit(limit);
    EXPECT_FALSE(job.run());
    EXPECT_EQ(passes().size(), c.runs);
    // A child that fails ends the fitting at once. Tries 2 and 3 are for files that were written
    // but are still too large.
    EXPECT_EQ(tries_logged(), 1u);
    const Lines log = log_.lines();
    if (*c.message) {
        EXPECT_EQ(log.back(), c.message);
    } else {
        EXPECT_TRUE(log.back().starts_with("$ ")) << log.back();
    }
    EXPECT_EQ(count("Could not bring the output under the target size"), 0u);
    EXPECT_EQ(passlogs_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Passes, FailedExtraRun,
                         testing::Values(FailCase{"two_pass", true, "FAKE_EXIT_RUN4", 3,
                                                  "Pass 2 failed."},
                                         FailCase{"one_pass", false, "FAKE_EXIT_RUN3", 2, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fitting, StopDuringAnExtraRunEndsItAndCleansUp) {
    tools_.set("FAKE_OUTPUT_BYTES_PASS2", "60000");
    tools_.set("FAKE_MODE_RUN4", "hang");
    // Output of the hanging child, which tells the test that the extra run is under way before it
    // calls stop().
    tools_.set("FAKE_OUT_RUN4", "fitting\\n");
    FFmpegJob job(settings(true), log_.callback());
    job.set_size_limit(limit);
    // Must be declared after job: the future of std::async waits for its thread when destroyed, so
    // the job outlives the run that uses it.
    auto result = std::async(std::launch::async, [&] { return job.run(); });
    ASSERT_TRUE(log_.wait_for([](const auto& l) { return l == "fitting"; }));
    job.stop();
    EXPECT_FALSE(result.get());
    // Pass 1, pass 2 and the stopped extra run. The listing is not in this count.
    EXPECT_EQ(job.started_children(), 3u);
    EXPECT_EQ(passlogs_left(), 0u);
    EXPECT_EQ(count("Pass 2 failed."), 0u);
    EXPECT_EQ(count("Could not bring the output under the target size"), 0u);
}

TEST_F(Fitting, StopAfterTheLastPassStartsNoExtraRun) {
    tools_.set("FAKE_OUTPUT_BYTES_PASS2", "60000");
    tools_.set("FAKE_OUT_PASS2", "last line\\n");
    // The callback needs the job that is still being constructed with it. The pointer is filled in
    // before run(), and no child can print "last line" earlier than that.
    FFmpegJob* self = nullptr;
    auto collect = log_.callback();
    FFmpegJob job(settings(true), [&](const std::string& line) {
        collect(line);
        // Calls stop() from inside the log callback while run() is still going on, so stop() must
        // not wait for the run to end.
        if (line == "last line") self->stop();
    });
    self = &job;
    job.set_size_limit(limit);
    EXPECT_FALSE(job.run());
    // Neither the listing nor an extra run follows: the stop is noticed before the oversized file
    // is looked into.
    EXPECT_EQ(received().size(), 2u);
    EXPECT_EQ(tries_logged(), 0u);
    EXPECT_EQ(passlogs_left(), 0u);
}

// 1 s of video: 25000 bytes of colour and 25000 of alpha (each far under its budget of
// 62500 bytes at 500 kb/s), so 10000 bytes of the 60000 are audio and container.
const char* const listing =
    "#tb 0: 1/1000\\n0, 0, 0, 500, 12000, 0x1, S=1, 12008\\n"
    "0, 500, 500, 500, 13000, 0x2, F=0x0, S=1, 13008\\n";

TEST_F(Fitting, NextBitrateComesFromTheMeasuredColourAndAlpha) {
    tools_.set("FAKE_OUTPUT_BYTES_PASS2", "60000");
    tools_.set("FAKE_OUTPUT_BYTES_RUN4", "30000");
    // In a packet line the fifth field is the colour size and the last one the size of the side
    // data, of which 8 bytes are not alpha: 12008 + 13008 - 16 = 25000.
    tools_.set("FAKE_OUT_FRAMECRC", listing);
    FFmpegJob job(settings(true), log_.callback());
    job.set_size_limit(limit);
    EXPECT_TRUE(job.run()) << testing::PrintToString(log_.lines());

    const auto runs = received();
    ASSERT_EQ(runs.size(), 4u);
    const Lines expected = video_shares_command(work_ / "out.webm");
    // The first element, the program, is skipped on both sides; the test pins the arguments that
    // follow it.
    EXPECT_EQ(Lines(runs[2].begin() + 1, runs[2].end()),
              Lines(expected.begin() + 1, expected.end()));
    // Each share fills its budget once that is the smaller: 2 * 125 * kbps + 10000 bytes
    // meets 97 % of the 40000 at 115.2 kb/s.
    EXPECT_EQ(runs[3], with_bitrate(runs[1], "500k", "115k"));
    EXPECT_EQ(count("Output 58.6 KB is over the target 39.1 KB; encoding again at 115 kb/s "
                    "(try 1 of 3)"),
              1u);
    EXPECT_EQ(job.started_children(), 3u);  // the listing is a helper, not a pass
    EXPECT_EQ(passlogs_left(), 0u);
}

TEST_F(Fitting, ListingThatFailsFallsBackToScalingTheWholeFile) {
    tools_.set("FAKE_OUTPUT_BYTES_PASS2", "60000");
    tools_.set("FAKE_OUTPUT_BYTES_RUN4", "30000");
    tools_.set("FAKE_OUT_FRAMECRC", listing);
    // The packets are printed in full, but the exit status is 1, so they must not be used: the
    // result is 323 kb/s and not the 115 they would give.
    tools_.set("FAKE_EXIT_FRAMECRC", "1");
    FFmpegJob job(settings(true), log_.callback());
    job.set_size_limit(limit);
    EXPECT_TRUE(job.run());
    ASSERT_EQ(passes().size(), 3u);
    EXPECT_EQ(passes()[2], with_bitrate(passes()[1], "500k", "323k"));
    EXPECT_EQ(count(over_line), 1u);
}

TEST_F(Fitting, TargetThatNoBitrateCanReachEndsWithoutATry) {
    tools_.set("FAKE_OUTPUT_BYTES_PASS2", "60000");
    // 10000 bytes of video: the other 50000 alone are over the 40000.
    tools_.set("FAKE_OUT_FRAMECRC", "#tb 0: 1/1000\\n0, 0, 0, 1000, 5000, 0x1, S=1, 5008\\n");
    FFmpegJob job(settings(true), log_.callback());
    job.set_size_limit(limit);
    EXPECT_FALSE(job.run());
    EXPECT_EQ(log_.lines().back(), "Could not bring the output under the target size");
    EXPECT_EQ(tries_logged(), 0u);
    // Pass 1 and pass 2 alone. The listing is enough to see that the target is out of reach, so no
    // time goes into another encode.
    EXPECT_EQ(passes().size(), 2u);
    EXPECT_EQ(passlogs_left(), 0u);
    EXPECT_EQ(fs::file_size(work_ / "out.webm"), 60000u);
}

TEST_F(Fitting, AlphaThatDoesNotShrinkEndsTheFittingInsteadOfTryingOneKbps) {
    // Every pass 2 comes out at 60000 bytes, 45000 of them alpha far over its budget; after
    // the first try the alpha is seen not to move, and alone it is over the 40000.
    tools_.set("FAKE_OUTPUT_BYTES_PASS2", "60000");
    // At 500 kb/s a share's budget for this 0.1 s is 6250 bytes. The 5000 bytes of colour keep
    // within it, while the 45008 - 8 = 45000 of alpha do not.
    tools_.set("FAKE_OUT_FRAMECRC", "#tb 0: 1/1000\\n0, 0, 0, 100, 5000, 0x1, S=1, 45008\\n");
    FFmpegJob job(settings(true), log_.callback());
    job.set_size_limit(limit);
    EXPECT_FALSE(job.run());
    EXPECT_EQ(log_.lines().back(), "Could not bring the output under the target size");
    // One try is needed to learn that the alpha stays the same at a lower bitrate; the measurement
    // after it ends the fitting.
    EXPECT_EQ(tries_logged(), 1u);
    const auto runs = passes();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(std::count(runs[2].begin(), runs[2].end(), "1k"), 0);
    EXPECT_EQ(passlogs_left(), 0u);
}

TEST_F(Fitting, WithoutAListingNoTryRepeatsTheBitrateBeforeIt) {
    // Scaled whole, a 200-byte target comes to 1 kb/s at once, and the file does not shrink.
    tools_.set("FAKE_OUTPUT_BYTES_PASS2", "60000");
    FFmpegJob job(settings(true), log_.callback());
    // 500 * 0.97 * 200 / 60000 = 1.6, cut to 1 kb/s. Scaling again from there cannot give a lower
    // whole bitrate, so a second try would repeat the first.
    job.set_size_limit(200);
    EXPECT_FALSE(job.run());
    EXPECT_EQ(log_.lines().back(), "Could not bring the output under the target size");
    EXPECT_EQ(tries_logged(), 1u);
    const auto runs = passes();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2], with_bitrate(runs[1], "500k", "1k"));
    EXPECT_EQ(passlogs_left(), 0u);
}

TEST_F(Fitting, StopEndsTheListingAndStartsNoExtraRun) {
    tools_.set("FAKE_OUTPUT_BYTES_PASS2", "60000");
    tools_.set("FAKE_MODE_FRAMECRC", "hang");
    FFmpegJob job(settings(true), log_.callback());
    job.set_size_limit(limit);
    auto result = std::async(std::launch::async, [&] { return job.run(); });
    // Waits up to about 30 s for the third child to be recorded. The log cannot serve as the
    // signal here, because the listing writes nothing to it.
    for (int i = 0; i < 3000 && received().size() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(received().size(), 3u);
    job.stop();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(result.get());
    // The cut-off listing must not count as a failed one, which would fall back to scaling the
    // whole file and start a try.
    EXPECT_EQ(tries_logged(), 0u);
    EXPECT_EQ(received().size(), 3u);
    EXPECT_EQ(passlogs_left(), 0u);
    EXPECT_EQ(count("Could not bring the output under the target size"), 0u);
}

struct CheckCase {
    const char* name;
    const char* out;
    const char* mode;
    const char* exit;
    // Empty stands for "no answer", which is kept apart from false, "opaque".
    std::optional<bool> expected;
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class TransparencyAnswer : public test::JobTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(TransparencyAnswer, FollowsTheDecodedAlphaMinimum) {
    const CheckCase& c = GetParam();
    tools_.set("FAKE_OUT", c.out);
    tools_.set("FAKE_MODE", c.mode);
    tools_.set("FAKE_EXIT", c.exit);
    FFmpegJob job(settings(true), log_.callback());
    // Called without run(): the check reads the file at the output path and needs no pass by this
    // job.
    EXPECT_EQ(job.output_has_transparency(), c.expected);
    const auto runs = received();
    ASSERT_EQ(runs.size(), 1u);
    const Lines expected = transparency_check_command(work_ / "out.webm");
    EXPECT_EQ(Lines(runs[0].begin() + 1, runs[0].end()),
              Lines(expected.begin() + 1, expected.end()));
    EXPECT_TRUE(log_.lines().empty());  // a check, not a pass: nothing in the log
}

// A minimum of 255 in every frame means opaque, but that holds only if the decoder also ends with
// status 0. A negative value, one in exponent form and one too large for 64 bits are all passed
// over, which leaves the same result as no value at all.
INSTANTIATE_TEST_SUITE_P(
    Answers, TransparencyAnswer,
    testing::Values(
        CheckCase{"opaque_frames",
                  "frame:0\\nlavfi.signalstats.YMIN=255\\nframe:1\\n"
                  "lavfi.signalstats.YMIN=255\\n",
                  "", "0", false},
        CheckCase{"one_frame_see_through",
                  "lavfi.signalstats.YMIN=255\\r\\nlavfi.signalstats.YMIN=12", "", "0", true},
        // The first see-through frame settles it: the decoder is not waited for.
        CheckCase{"answer_before_the_end", "lavfi.signalstats.YMIN=0\\n", "hang", "0", true},
        CheckCase{"decoder_failed", "lavfi.signalstats.YMIN=255\\n", "", "1", std::nullopt},
        CheckCase{"nothing_decoded", "", "", "0", std::nullopt},
        CheckCase{"malformed_values",
                  "lavfi.signalstats.YMIN=-3\\nlavfi.signalstats.YMIN=1e9\\n"
                  "lavfi.signalstats.YMIN=99999999999999999999\\n",
                  "", "0", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fitting, TransparencyCheckTakesThePlainFormWhereFfmpegLacksTheDirectOption) {
    // ffmpeg before 4.4 refuses the option before it decodes anything.
    const Lines plain = transparency_check_command(work_ / "out.webm", false);
    const struct {
        const char* name;
        const char* second_out;
        const char* second_exit;
        std::optional<bool> expected;
    } cases[] = {
        {"see-through", "lavfi.signalstats.YMIN=255\\nlavfi.signalstats.YMIN=40\\n", "0", true},
        {"opaque", "lavfi.signalstats.YMIN=255\\n", "0", false},
        {"no answer either way", "", "1", std::nullopt},
    };
    for (const auto& c : cases) {
        // Drops the record of the case before. Otherwise received() would start with its two runs,
        // and the new job's children would not be runs 1 and 2.
        std::filesystem::remove(work_ / "args");
        // The first run fails with the message about the option, and that is what makes the job
        // start a second one in the plain form.
        tools_.set("FAKE_EXIT_RUN1", "1");
        tools_.set("FAKE_ERR_RUN1", "[Parsed_metadata_3 @ 0x1] Option 'direct' not found.\\n");
        tools_.set("FAKE_OUT_RUN2", c.second_out);
        tools_.set("FAKE_EXIT_RUN2", c.second_exit);
        FFmpegJob job(settings(true), log_.callback());
        EXPECT_EQ(job.output_has_transparency(), c.expected) << c.name;
        const auto runs = received();
        ASSERT_EQ(runs.size(), 2u) << c.name;
        EXPECT_EQ(Lines(runs[1].begin() + 1, runs[1].end()), Lines(plain.begin() + 1, plain.end()))
            << c.name;
    }
    // Element 10 is the argument that holds the filters; the index has to follow if arguments are
    // added in front of it.
    EXPECT_EQ(plain[10].find("direct"), std::string::npos) << plain[10];
}

TEST_F(Fitting, StopEndsTheTransparencyCheck) {
    // An opaque frame does not settle the answer, so the check goes on waiting for the hanging
    // decoder until stop() ends it.
    tools_.set("FAKE_OUT", "lavfi.signalstats.YMIN=255\\n");
    tools_.set("FAKE_MODE", "hang");
    FFmpegJob job(settings(true), log_.callback());
    auto answer = std::async(std::launch::async, [&] { return job.output_has_transparency(); });
    for (int i = 0; i < 3000 && received().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    job.stop();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The 255 already printed does not become "opaque", as the remaining frames were not seen.
    EXPECT_EQ(answer.get(), std::nullopt);

    // Once stopped, no further check starts.
    EXPECT_EQ(job.output_has_transparency(), std::nullopt);
    EXPECT_EQ(received().size(), 1u);
}

}  // namespace
}  // namespace tarvo
