/*
 * Feeds log lines to an EncodeProgress and checks the phase, share and time left it derives from
 * them. Most tests use hand-written ffmpeg output in the order a run prints it: the command line
 * first, which sets the phase, then the banner with the clip's length and frame rate, then status
 * lines. Some send the text through a LineSplitter, so that the cutting at line ends is covered as
 * well. The last test drives real ffmpeg runs through the same path, and a separate one covers the
 * clock parsing and formatting.
 */
#include "core/encode_progress.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/child_process.h"
#include "core/line_splitter.h"
#include "core/path_text.h"
#include "test_support.h"

namespace tarvo {
namespace {

// The command as the log shows it: a leading "$ " and the arguments joined by blanks, without
// quoting. The number after "-pass" is what tells this run from the second one.
const std::string pass1_cmd =
    "$ ffmpeg -y -i /clips/alert.mov -c:v libvpx-vp9 -b:v 8200k -pix_fmt yuva420p -auto-alt-ref 0 "
    "-speed 1 -row-mt 1 -pass 1 -passlogfile /tmp/tarvo_pass_1_alert -an -f null /dev/null";
const std::string pass2_cmd =
    "$ ffmpeg -y -i /clips/alert.mov -c:v libvpx-vp9 -b:v 8200k -pix_fmt yuva420p -auto-alt-ref 0 "
    "-speed 1 -row-mt 1 -pass 2 -passlogfile /tmp/tarvo_pass_1_alert -c:a libopus -b:a 192k "
    "-metadata:s:v:0 alpha_mode=1 /clips/out.webm";
// Without any "-pass" option the run is a single one, and its phase reads "Encoding".
const std::string one_pass_cmd =
    "$ ffmpeg -y -i /clips/alert.mov -c:v libvpx-vp9 -b:v 8200k -pix_fmt yuva420p -auto-alt-ref 0 "
    "-speed 1 -c:a libopus -b:a 192k -metadata:s:v:0 alpha_mode=1 /clips/out.webm";

// The phase is read after the last line of a case, so a case with several commands shows what the
// latest one leaves behind. In the fitting cases the "try 1 of 3" line comes before a command with
// "-pass 2", and the phase must still be "Fitting 1 of 3", not "Pass 2 of 2".
TEST(EncodeProgress, PhaseFollowsTheStartOfEachChild) {
    struct Case {
        std::vector<std::string> lines;
        std::string phase;
    };
    // In the case with the odd path the line holds "-pass 2" first, inside the input's name, and
    // the real "-pass 1" after it. Since arguments are joined without quotes, only their position
    // tells them apart.
    const Case cases[] = {
        {{pass1_cmd}, "Pass 1 of 2"},
        {{pass1_cmd, pass2_cmd}, "Pass 2 of 2"},
        {{one_pass_cmd}, "Encoding"},
        {{pass1_cmd, pass2_cmd,
          "Output 31.0 MB is over the target 30.0 MB; encoding again at 7000 kb/s (try 1 of 3)",
          pass2_cmd},
         "Fitting 1 of 3"},
        {{one_pass_cmd,
          "Output 5.0 MB is over the target 4.0 MB; encoding again at 900 kb/s (try 3 of 3)",
          one_pass_cmd},
         "Fitting 3 of 3"},
        // A path that holds pass options of its own does not fool it.
        {{"$ ffmpeg -y -i /x -pass 2 -passlogfile y.mov -c:v libvpx-vp9 -b:v 1k -pix_fmt yuva420p "
          "-auto-alt-ref 0 -speed 1 -pass 1 -passlogfile /tmp/p -an -f null /dev/null"},
         "Pass 1 of 2"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        // A new object for each case, as the phase is carried from line to line. With no lines at
        // all it stays empty.
        EncodeProgress progress;
        for (const auto& line : c.lines) progress.feed(line);
        EXPECT_EQ(progress.phase(), c.phase);
    }
}

// The share is time over duration, and the time left is the rest of the clip divided by the speed.
// In the first case 6.4 of 10 s is 64%, and the remaining 3.6 s at 2x take 1.8 s, shown as 0:02.
// In the second, 90 s at 0.5x take 180 s, shown as 3:00.
TEST(EncodeProgress, PercentAndTimeLeftComeFromDurationTimeAndSpeed) {
    struct Case {
        std::string duration;
        std::string progress;
        std::string text;
    };
    // Two cases past the end mark out the tolerance: 3.03 s of a 3 s clip is held at 100%, while 6
    // s of a 4 s clip drops the number altogether, leaving the phase alone.
    const Case cases[] = {
        {"  Duration: 00:00:10.00, start: 0.000000, bitrate: 148 kb/s",
         "frame=   64 fps=0.0 q=0.0 size=  1kB time=00:00:06.40 bitrate= 4.9kbits/s speed=2.00x",
         "Pass 2 of 2 \u00b7 64% \u00b7 0:02 left"},
        {"  Duration: 00:01:40.00, start: 0.000000, bitrate: 148 kb/s",
         "frame=  100 fps=25 q=13.0 size=  75kB time=00:00:10.00 bitrate= 202.3kbits/s speed=0.5x",
         "Pass 2 of 2 \u00b7 10% \u00b7 3:00 left"},
        {"  Duration: 01:00:00.00, start: 0.000000, bitrate: 148 kb/s",
         "frame=  100 fps=25 q=13.0 size=  75kB time=00:15:00.00 bitrate=N/A speed=0.25x",
         "Pass 2 of 2 \u00b7 25% \u00b7 3:00:00 left"},
        // No speed yet: the percentage alone.
        {"  Duration: 00:00:10.00, start: 0.000000, bitrate: 148 kb/s",
         "frame=    1 fps=0.0 q=0.0 size=  0kB time=00:00:05.00 bitrate=N/A speed=N/A",
         "Pass 2 of 2 \u00b7 50%"},
        // The last frame may end after the container's duration: never above 100%.
        {"  Duration: 00:00:03.00, start: 0.000000, bitrate: 148 kb/s",
         "frame=   30 fps=0.0 q=13.0 Lsize=  75kB time=00:00:03.03 bitrate= 202kbits/s speed=  11x",
         "Pass 2 of 2 \u00b7 100% \u00b7 0:00 left"},
        // Well past the stated end the clip is longer than its banner says: no number.
        {"  Duration: 00:00:04.00, start: 1.400000, bitrate: 148 kb/s",
         "frame=  150 fps= 50 q=13.0 size=  75kB time=00:00:06.00 bitrate= 202kbits/s speed=2x",
         "Pass 2 of 2"},
        // Missing or unreadable duration or time: indeterminate, no number at all.
        {"  Duration: N/A, start: 0.000000, bitrate: N/A",
         "frame=   30 fps=0.0 q=13.0 size=  75kB time=00:00:01.00 bitrate= 202kbits/s speed=1x",
         "Pass 2 of 2"},
        {"", "frame=   30 fps=0.0 q=13.0 size=  75kB time=00:00:01.00 bitrate= 202kbits/s speed=1x",
         "Pass 2 of 2"},
        {"  Duration: 00:00:10.00, start: 0.000000, bitrate: 148 kb/s",
         "frame=    0 fps=0.0 q=0.0 size=   0kB time=N/A bitrate=N/A speed=N/A", "Pass 2 of 2"},
        {"  Duration: 00:00:10.00, start: 0.000000, bitrate: 148 kb/s",
         "frame=    0 fps=0.0 q=0.0 size=   0kB time=-00:00:00.03 bitrate=N/A speed=N/A",
         "Pass 2 of 2"},
    };
    for (const auto& c : cases) {
        EncodeProgress progress;
        progress.feed(pass2_cmd);
        // One case passes an empty string here, which stands for a banner without a duration: the
        // line must be ignored and the later status line must yield no number.
        progress.feed(c.duration);
        progress.feed(c.progress);
        EXPECT_EQ(progress.text(), c.text) << c.progress;
    }
}

// All four banners describe 2 s of material, so a clock at 1 s must give 50% and 0:01 left. For
// Matroska and QuickTime that is 12 - 10 = 2 s. Taking the start off the MPEG-TS length would give
// 2 - 11.4, below zero, so the format named in the "Input" line decides.
TEST(EncodeProgress, AClipWhoseTimestampsStartLateIsMeasuredFromItsStart) {
    // ffmpeg's clock starts at 0; Matroska and QuickTime name the end time as the duration,
    // MPEG-TS the length.
    const std::pair<const char*, const char*> banners[] = {
        {"Input #0, matroska,webm, from 'late.mkv':",
         "  Duration: 00:00:12.00, start: 10.000000, bitrate: 63 kb/s"},
        {"Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'late.mov':",
         "  Duration: 00:00:12.00, start: 10.000000, bitrate: 10 kb/s"},
        {"Input #0, mpegts, from 'late.ts':",
         "  Duration: 00:00:02.00, start: 11.400000, bitrate: 363 kb/s"},
        // Timestamps that start early (B-frames in an MP4) take nothing off.
        {"Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'early.mp4':",
         "  Duration: 00:00:02.00, start: -0.040000, bitrate: 10 kb/s"},
    };
    for (const auto& [input, duration] : banners) {
        EncodeProgress progress;
        progress.feed(pass2_cmd);
        // The input line has to come before the duration, because it names the container that says
        // how the duration is to be read.
        progress.feed(input);
        progress.feed(duration);
        progress.feed(
            "frame=   25 fps=25 q=13.0 size=  5kB time=00:00:01.00 bitrate=1kbits/s "
            "speed=1x");
        EXPECT_EQ(progress.text(), "Pass 2 of 2 \u00b7 50% \u00b7 0:01 left") << input;
    }
}

TEST(EncodeProgress, FirstPassIsMeasuredByFramesWhileItsClockStandsStill) {
    // libvpx's first pass writes no packets, so ffmpeg's "time=" stays at zero.
    const char* banner[] = {
        "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/clips/alert.mov':",
        "  Duration: 00:00:04.00, start: 0.000000, bitrate: 10705 kb/s",
        "  Stream #0:0[0x1]: Video: prores (4444) (ap4h / 0x68347061), yuva444p12le(tv, "
        "progressive), 640x360, 9991 kb/s, SAR 1:1 DAR 16:9, 30 fps, 30 tbr, 15360 tbn (default)",
        "Input #1, lavfi, from 'sine':",
        "  Stream #1:0: Video: rawvideo, rgb24, 10x10, 25 fps, 25 tbr",
        "Output #0, null, to '/dev/null':",
        "  Stream #0:0: Video: vp9, yuva420p(tv, progressive), 640x360, q=2-31, 60 fps, 30 tbn",
    };
    struct Case {
        std::string progress;
        std::string text;
    };
    // Out of 120 frames, 60 are 50%, and the other 60 at 20 fps take 3 s. With "fps=0.0" the share
    // is shown without a time left, as there is no rate to divide by. 240 frames would be 200%, so
    // no number is shown.
    const Case cases[] = {
        {"frame=   60 fps= 20 q=0.0 size=N/A time=00:00:00.00 bitrate=N/A speed=   0x",
         "Pass 1 of 2 \u00b7 50% \u00b7 0:03 left"},
        {"frame=   30 fps=0.0 q=0.0 size=N/A time=00:00:00.00 bitrate=N/A speed=   0x",
         "Pass 1 of 2 \u00b7 25%"},
        {"frame=  120 fps=0.0 q=0.0 Lsize=N/A time=00:00:00.00 bitrate=N/A speed=   0x",
         "Pass 1 of 2 \u00b7 100%"},
        {"frame=  240 fps= 30 q=0.0 size=N/A time=00:00:00.00 bitrate=N/A speed=   0x",
         "Pass 1 of 2"},
        // The clock moves but no speed is known: the frames give the time left.
        {"frame=   60 fps= 30 q=0.0 size=N/A time=00:00:02.00 bitrate=N/A speed=N/A",
         "Pass 1 of 2 \u00b7 50% \u00b7 0:02 left"},
    };
    for (const auto& c : cases) {
        EncodeProgress progress;
        progress.feed(pass1_cmd);
        for (const char* line : banner) progress.feed(line);
        progress.feed(c.progress);
        EXPECT_EQ(progress.text(), c.text) << c.progress;
    }
    // A rate of whole thousands is written as such, and without an average rate only the
    // base rate is: 2000 frames of a 4 s clip are a quarter of it.
    for (const char* stream : {
             "  Stream #0:0: Video: ffv1, yuva420p, 64x64, 1k fps, 1k tbr, 1k tbn",
             "  Stream #0:0(eng): Video: vp9 (Profile 0), yuv420p(tv), 64x64, SAR 1:1 DAR 1:1, "
             "1k tbr, 1k tbn (default)",
         }) {
        // At 1k, read as 1000 per second, a 4 s clip has 4000 frames, and the 1000 fed below are
        // 25% of them. Reading "1k" as 1 would make 4 frames, far past the end.
        EncodeProgress progress;
        progress.feed(pass1_cmd);
        progress.feed(banner[0]);
        progress.feed(banner[1]);
        progress.feed(stream);
        progress.feed("frame= 1000 fps=0.0 q=0.0 size=N/A time=00:00:00.00 bitrate=N/A speed=0x");
        EXPECT_EQ(progress.text(), "Pass 1 of 2 \u00b7 25%") << stream;
    }
    // Without the input's frame rate there is nothing to go by.
    EncodeProgress progress;
    // Only the duration is fed here, without an input or stream line, so the frame count has no
    // total to be set against and the phase stands alone.
    progress.feed(pass1_cmd);
    progress.feed(banner[1]);
    progress.feed(cases[0].progress);
    EXPECT_EQ(progress.text(), "Pass 1 of 2");
}

// A name holding line ends comes back in pieces in ffmpeg's banner; none of them is taken
// for one of ffmpeg's lines, whatever it reads like.
TEST(EncodeProgress, ANameThatHoldsLineEndsTellsNothing) {
    // Each name hides a line that would change the result if believed: a duration of 0.2 s, one of
    // 59 minutes behind a forged end of the input line, and a status line at 5.9 s, which would
    // show 98% of the 6 s clip.
    const std::pair<std::string, std::string> names[] = {
        {"/clips/a\n  Duration: 00:00:00.20, b.mkv", "/out/out.webm"},
        {"/clips/a':\n  Duration: 00:59:00.00, start: 0.000000\r\nb.mkv", "/out/out.webm"},
        {"/clips/b.mkv", "/out/a\rframe= 10 time=00:00:05.90 speed=1x\nb/out.webm"},
    };
    for (const auto& [input, output] : names) {
        // The object is told both names up front, which lets it know the pieces of a name from
        // ffmpeg's own lines.
        EncodeProgress progress(input, output);
        progress.feed(one_pass_cmd);
        LineSplitter splitter;
        splitter.feed("Input #0, matroska,webm, from '" + input +
                          "':\n  Duration: 00:00:06.00, start: 0.000000, bitrate: 2000 kb/s\n"
                          "Output #0, webm, to '" +
                          output + "':\n",
                      [&](std::string_view line) { progress.feed(line); });
        // Checked before any real status line, so a share taken from the forged one in the
        // output's name would show here.
        EXPECT_EQ(progress.text(), "Encoding") << input << " " << output;
        // The true duration must have survived the forged ones: 2.7 of 6 s is 45%, and the 3.3 s
        // left are shown as 0:03.
        progress.feed(
            "frame=   68 fps= 25 q=0.0 size=  10kB time=00:00:02.70 bitrate=N/A speed=1x");
        EXPECT_EQ(progress.text(), "Encoding \u00b7 45% \u00b7 0:03 left")
            << input << " " << output;
    }
}

// ffmpeg encodes the larger (or default) video, not the first listed: its frames count.
TEST(EncodeProgress, FramesAreCountedAtTheRateOfTheVideoFfmpegEncodes) {
    EncodeProgress progress;
    for (const char* line : {
             "Input #0, matroska,webm, from 'two.mkv':",
             "  Duration: 00:00:06.00, start: 0.000000, bitrate: 2000 kb/s",
             "  Stream #0:0: Video: ffv1, yuv420p, 160x120, SAR 1:1 DAR 4:3, 10 fps, 10 tbr, 1k "
             "tbn",
             "  Stream #0:1(eng): Video: ffv1, yuv420p, 320x240, SAR 1:1 DAR 4:3, 30 fps, 30 tbr, "
             "1k tbn (default)",
             "  Stream #0:2: Audio: pcm_s16le, 44100 Hz, mono, s16, 705 kb/s",
             "Stream mapping:",
             "  Stream #0:1 -> #0:0 (ffv1 (native) -> vp9 (libvpx-vp9))",
             "Press [q] to stop, [?] for help",
         }) {
        if (std::string_view(line).starts_with("Input #")) progress.feed(pass1_cmd);
        progress.feed(line);
    }
    // At 30 fps the 6 s clip has 180 frames. 61 of them are 33.9%, shown as 33% because the
    // percentage is cut, not rounded; the 119 left at 20 fps take 5.95 s, which is rounded to
    // 0:06. At the first stream's 10 fps, 61 frames would already be past the total of 60.
    progress.feed("frame=   61 fps= 20 q=0.0 size=N/A time=00:00:00.00 bitrate=N/A speed=   0x");
    EXPECT_EQ(progress.text(), "Pass 1 of 2 \u00b7 33% \u00b7 0:06 left");
}

// Another run's clock stands still only while libvpx holds its first frames back, as a clip
// without sound shows: no share until it moves, so that the bar never goes back.
TEST(EncodeProgress, OnlyAFirstPassIsMeasuredByFrames) {
    // The clip has 4 s at 25 fps, so 100 frames. Counting frames would show 24% for the first
    // status line, and the clock's 0.44 s would then pull the bar back to 11%.
    for (const std::string& command : {pass2_cmd, one_pass_cmd}) {
        EncodeProgress progress;
        progress.feed(command);
        progress.feed("Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/clips/alert.mov':");
        progress.feed("  Duration: 00:00:04.00, start: 0.000000, bitrate: 10705 kb/s");
        progress.feed(
            "  Stream #0:0[0x1]: Video: prores (4444), yuva444p12le, 320x240, 25 fps, "
            "25 tbr, 12800 tbn (default)");
        progress.feed("frame=   24 fps=0.0 q=0.0 size=  0kB time=00:00:00.00 bitrate=N/A speed=0x");
        // No value at all, rather than 0, keeps the state indeterminate until the clock moves.
        EXPECT_EQ(progress.fraction(), std::nullopt) << command;
        progress.feed(
            "frame=   36 fps= 30 q=0.0 size=  1kB time=00:00:00.44 bitrate=N/A speed=0.4x");
        // This must hold before the value is read below, since dereferencing an empty optional is
        // undefined.
        ASSERT_TRUE(progress.fraction()) << command;
        EXPECT_DOUBLE_EQ(*progress.fraction(), 0.11) << command;
    }
}

TEST(EncodeProgress, OnlyRealProgressLinesCount) {
    EncodeProgress progress;
    progress.feed(one_pass_cmd);
    progress.feed("  Duration: 00:00:10.00, start: 0.000000, bitrate: 148 kb/s");
    // Lines that hold the words but are not ffmpeg's status line.
    for (const char* line : {
             "    title           : frame=1 time=00:00:09.00 speed=1x",
             "  Stream #0:0: Video: h264, yuv420p, 160x90, time=00:00:09.00",
             "[libvpx-vp9 @ 0x5581] frame=1 time=00:00:09.00 speed=1x",
             "frame=    5 fps=0.0 q=0.0 size=  0kB xtime=00:00:09.00 speed=1x",
             "frame=    5 fps=0.0 q=0.0 size=  0kB time=00:00:99.00 speed=1x",
             "frame=    5 fps=0.0 q=0.0 size=  0kB time=00:0:09.00 speed=1x",
         }) {
        // Any of these taken as a status line would show 90% or no longer leave the plain phase.
        // The last three differ from a real one only in the time: another key that ends in "time",
        // seconds above 59, and minutes of one digit.
        progress.feed(line);
    }
    EXPECT_EQ(progress.text(), "Encoding");
    // The last piece of a line longer than the splitter takes (a clip's tag of 16 KiB) may hold
    // no more than the start of an input's banner.
    EXPECT_NO_THROW(progress.feed("Input #0,"));
    // A later input's banner does not replace the first input's duration.
    progress.feed("  Duration: 00:00:01.00, start: 0.000000, bitrate: 148 kb/s");
    // Against the first duration, 5 of 10 s is 50%; against the later 1 s it would be far past the
    // end and show no number.
    progress.feed("frame=    5 fps=0.0 q=0.0 size=  0kB time=00:00:05.00 speed=1x");
    EXPECT_EQ(progress.text(), "Encoding \u00b7 50% \u00b7 0:05 left");
    // Completion sets the share to 100% and drops the time left, whatever the last status line
    // said.
    progress.complete();
    EXPECT_EQ(progress.text(), "Encoding \u00b7 100%");
}

TEST(EncodeProgress, CarriageReturnProgressArrivesLineByLine) {
    EncodeProgress progress;
    progress.feed(pass1_cmd);
    progress.feed("  Duration: 00:00:04.00, start: 0.000000, bitrate: 148 kb/s");
    std::vector<std::string> texts;
    LineSplitter splitter;
    // ffmpeg ends its status lines with a carriage return alone. Each piece here ends in one, so
    // the splitter hands over all three without a call to finish.
    splitter.feed(
        "frame=    1 size=N/A time=00:00:01.00 bitrate=N/A speed=1x    \r"
        "frame=    2 size=N/A time=00:00:02.00 bitrate=N/A speed=1x    \r"
        "frame=    3 size=N/A time=00:00:03.00 bitrate=N/A speed=1x    \r",
        [&](std::string_view line) {
            progress.feed(line);
            // The text is taken inside the callback, as reading it only at the end would show the
            // last of the three states.
            texts.push_back(progress.text());
        });
    EXPECT_EQ(texts, (std::vector<std::string>{"Pass 1 of 2 \u00b7 25% \u00b7 0:03 left",
                                               "Pass 1 of 2 \u00b7 50% \u00b7 0:02 left",
                                               "Pass 1 of 2 \u00b7 75% \u00b7 0:01 left"}));
}

TEST(ClockTime, ReadsAndWritesTimes) {
    EXPECT_EQ(parse_clock_time("00:00:06.40"), 6.4);
    EXPECT_EQ(parse_clock_time("01:02:03"), 3723.0);
    // Hours may have more than two digits: 123 * 3600 + 0.5 = 442800.5.
    EXPECT_EQ(parse_clock_time("123:00:00.5"), 442800.5);
    // Minutes and seconds need two digits and a value below 60, a dot needs digits after it, and
    // an hour count that is too large is refused rather than overflowing.
    for (const char* bad : {"N/A", "", "-00:00:01.00", "00:60:00.00", "00:00:60.00", "0:0:1",
                            "00:00:01.", "00:00:01.x", "99999999999:00:00.00", "::"}) {
        EXPECT_FALSE(parse_clock_time(bad)) << bad;
    }
    EXPECT_EQ(clock_text(0.0), "0:00");
    EXPECT_EQ(clock_text(23.4), "0:23");
    EXPECT_EQ(clock_text(725.0), "12:05");
    EXPECT_EQ(clock_text(3723.0), "1:02:03");
    // Values that make no sense as a time left still give text: negative and NaN become 0:00, and
    // huge ones stop at 100000 hours.
    EXPECT_EQ(clock_text(-5.0), "0:00");
    EXPECT_EQ(clock_text(1e300), "100000:00:00");
    EXPECT_EQ(clock_text(std::numeric_limits<double>::quiet_NaN()), "0:00");
}

// Feeds what a real ffmpeg prints for the given passes, as the job would log it, and
// checks that the bar only ever shows sane, forward-moving numbers.
void follow_real_run(const std::vector<std::vector<std::string>>& passes,
                     const std::vector<std::string>& phases) {
    // One object lives through all passes, as in a job, so what a pass leaves behind must not
    // spoil the next. The two lists run in parallel: phases needs an entry for each pass.
    EncodeProgress progress;
    for (std::size_t i = 0; i < passes.size(); ++i) {
        std::string joined = "$";
        for (const auto& a : passes[i]) joined += " " + a;
        progress.feed(joined);
        EXPECT_EQ(progress.phase(), phases[i]);
        // Starts anew with each pass, because the share goes from 0 to 1 within a pass; it may
        // only not fall inside one.
        double last = -1.0;
        bool determinate = false;
        ChildProcess child(passes[i], ChildProcess::Output::merged);
        LineSplitter splitter;
        const auto sink = [&](std::string_view line) {
            progress.feed(line);
            if (const auto f = progress.fraction()) {
                determinate = true;
                EXPECT_GE(*f, last);
                EXPECT_LE(*f, 1.0);
                last = *f;
            }
        };
        char buffer[4096];
        // Reads to the end of the output before waiting, as a child whose pipe is full would block
        // and never exit. A read may stop mid-line, which the splitter bridges.
        while (const std::size_t n = child.read_some(buffer, sizeof buffer)) {
            splitter.feed(std::string_view(buffer, n), sink);
        }
        // Hands over a last line that had no line end.
        splitter.finish(sink);
        // A fatal failure returns from this helper only, so the test that called it goes on to its
        // next run.
        ASSERT_EQ(child.wait(), 0);
        EXPECT_TRUE(determinate) << "no percentage seen in " << joined;
        // A pass that stood at 0 % until it ended would be a wrong number too.
        EXPECT_GT(last, 0.5) << joined;
    }
    progress.complete();
    EXPECT_EQ(progress.fraction(), 1.0);
}

TEST(EncodeProgress, FollowsRealOneAndTwoPassRuns) {
    test::TempDir dir;
    // Four seconds at 25 fps with sound: the first pass can be measured by its frames, the others
    // by the clock.
    const auto clip = test::make_clip(
        dir / "clip.mp4", "testsrc2=s=160x90:r=25:d=4",
        {"-f", "lavfi", "-i", "sine=d=4", "-shortest", "-c:v", "mpeg4", "-c:a", "aac"});
    const std::string out = utf8_of(dir / "out.webm");
    const std::string log = utf8_of(dir / "tarvo_pass_1_clip");
    const std::vector<std::string> base = {
        "ffmpeg", "-y",       "-i",       utf8_of(clip),   "-c:v", "libvpx-vp9", "-b:v",
        "200k",   "-pix_fmt", "yuva420p", "-auto-alt-ref", "0",    "-speed",     "8"};
    auto one = base;
    one.insert(one.end(),
               {"-c:a", "libopus", "-b:a", "64k", "-metadata:s:v:0", "alpha_mode=1", out});
    auto p1 = base;
    p1.insert(p1.end(), {"-pass", "1", "-passlogfile", log, "-an", "-f", "null", "/dev/null"});
    auto p2 = base;
    p2.insert(p2.end(), {"-pass", "2", "-passlogfile", log, "-c:a", "libopus", "-b:a", "64k",
                         "-metadata:s:v:0", "alpha_mode=1", out});
    follow_real_run({one}, {"Encoding"});
    // The order matters: the second pass reads the statistics that the first one wrote under the
    // same log name. "-y" lets it replace the file left by the single run above.
    follow_real_run({p1, p2}, {"Pass 1 of 2", "Pass 2 of 2"});
}

}  // namespace
}  // namespace tarvo
