#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/path_text.h"
#include "test_support.h"
#include "ui/frame_pane.h"
#include "ui/look_page.h"
#include "ui/speed_spin_box.h"
#include "ui_fixture.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

// Red on the right, nothing at all on the left, 2:1.
const std::string kHalfClear =
    "color=c=0xff0000:s=128x64:r=10:d=1,format=yuva420p,"
    "geq=lum='lum(X,Y)':cb='cb(X,Y)':cr='cr(X,Y)':a='if(lt(X,W/2),0,255)'";
const std::string kOpaqueBlue = "color=c=0x0000ff:s=128x64:r=10:d=1";

// Compares channel by channel and leaves alpha out. With a tolerance of 40, (250, 30, 5) counts as
// red, while (200, 0, 0) does not, being 55 off.
bool near(QColor got, QColor want, int tolerance) {
    return std::abs(got.red() - want.red()) <= tolerance &&
           std::abs(got.green() - want.green()) <= tolerance &&
           std::abs(got.blue() - want.blue()) <= tolerance;
}

// What a pane shows in a small square around the point at fractions `fx`, `fy` of its frame,
// as the colours seen there.
std::vector<QColor> seen(FramePane* pane, double fx, double fy) {
    const QImage shot = pane->grab().toImage();
    const QRect frame = pane->frame_rect();
    // frame_rect() is in widget units but the grabbed image is in device pixels. At a ratio of 2,
    // the point (50, 30) is read from pixel (100, 60).
    const double ratio = shot.devicePixelRatio();
    const int cx = frame.left() + static_cast<int>(frame.width() * fx);
    const int cy = frame.top() + static_cast<int>(frame.height() * fy);
    std::vector<QColor> colours;
    // Takes 17 by 17 points. The square has to lie inside the frame, and be wide enough to meet
    // both colours of the checkerboard, or checker() fails.
    for (int y = cy - 8; y <= cy + 8; ++y) {
        for (int x = cx - 8; x <= cx + 8; ++x) {
            colours.push_back(
                shot.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio)));
        }
    }
    return colours;
}

// Every colour near `want`.
testing::AssertionResult all_near(const std::vector<QColor>& colours, QColor want,
                                  int tolerance = 40) {
    // Stops at the first colour that is off and names it. An empty list would pass, but seen()
    // gives 289 colours each time.
    for (const QColor& c : colours) {
        if (!near(c, want, tolerance)) {
            return testing::AssertionFailure()
                   << c.name().toStdString() << " is not near " << want.name().toStdString();
        }
    }
    return testing::AssertionSuccess();
}

// Only the two squares of the checkerboard, and both of them.
testing::AssertionResult checker(const std::vector<QColor>& colours) {
    int dark = 0;
    int light = 0;
    for (const QColor& c : colours) {
        // The two greys are 51 apart in each channel, so with a tolerance of 8 no colour can count
        // as both.
        if (near(c, QColor(0xcc, 0xcc, 0xcc), 8)) {
            ++dark;
        } else if (near(c, QColor(0xff, 0xff, 0xff), 8)) {
            ++light;
        } else {
            return testing::AssertionFailure() << c.name().toStdString() << " is no checker";
        }
    }
    // A plain white or plain grey area passes the loop above, so finding both colours is what
    // tells a checkerboard from a flat background.
    if (dark == 0 || light == 0) {
        return testing::AssertionFailure() << dark << " dark and " << light << " light squares";
    }
    return testing::AssertionSuccess();
}

class LookTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // Widgets are looked up by object name and checked here once, so that the tests can use
        // the pointers without checking again.
        page = find<LookPage>("tab_look");
        ASSERT_TRUE(page);
        source = find<FramePane>("look_source");
        output = find<FramePane>("look_output");
        slider = find<QSlider>("look_time");
        ASSERT_TRUE(source && output && slider);
        ASSERT_TRUE(find<QComboBox>("look_background") && find<QCheckBox>("look_alpha"));
    }

    void open_look() {
        app->nb->setCurrentWidget(page);
        ASSERT_TRUE(page->isVisible());
    }

    void browse(const fs::path& clip) {
        // The answer has to be queued before the call, which asks for the file and uses the reply
        // before it returns.
        dialogs.file_answers.push_back(q(clip));
        app->_browse_input();
    }

    // A short real encode of the clip in the input field into the work folder.
    void convert() {
        app->folder_var->setText(q(work.path()));
        // With the target size off, the bitrate below is what counts. One pass at speed 8 keeps
        // the encode short.
        app->use_target_var->setChecked(false);
        app->vbit_entry->setText("300");
        app->twopass_var->setChecked(false);
        app->speed_spin->findChild<QLineEdit*>()->setText("8");
        app->_start();
        // The button comes back after a failure as well, so the status is checked next, with the
        // log printed if it is not Ready.
        ASSERT_TRUE(wait_for([&] { return app->start_btn->isEnabled(); }, 120000));
        ASSERT_EQ(app->status_var->text(), QStringLiteral("Ready")) << drained_log().toStdString();
    }

    void pick_background(const char* label) {
        auto* combo = find<QComboBox>("look_background");
        const int index = combo->findText(QString::fromLatin1(label));
        // findText() gives -1 for a label that is not there, and setting that index would silently
        // clear the choice.
        ASSERT_GE(index, 0) << label;
        combo->setCurrentIndex(index);
    }

    // The stand-in tools answering as for a clip of `seconds` at 10 frames a second, each run
    // noted in `spans`, ffmpeg's in `mode`; gives a clip file for them.
    fs::path stand_in_clip(FakeTools& tools, const fs::path& spans, const char* mode,
                           const char* seconds = "1") {
        tools.set("FAKE_SPAN_FILE", utf8_of(spans));
        tools.set(
            "FAKE_OUT_FFPROBE",
            test::flat_probe_answer(std::string("codec_name=h264\navg_frame_rate=10/1\nduration=") +
                                    seconds + "\n"));
        tools.set("FAKE_MODE", mode);
        tools.set("FAKE_MODE_FFPROBE", "");
        const fs::path clip = work / "clip.mov";
        std::ofstream(clip) << "clip";
        return clip;
    }

    TempDir work;
    // These four point at widgets inside the window, so they are dangling once a test has called
    // app.reset().
    LookPage* page = nullptr;
    FramePane* source = nullptr;
    FramePane* output = nullptr;
    QSlider* slider = nullptr;
};

TEST_F(LookTest, BothPanesShowTheTransparencyOfAClipAndItsWebm) {
    EXPECT_EQ(app->nb->tabText(app->nb->indexOf(page)), QStringLiteral("Look"));
    EXPECT_EQ(app->nb->indexOf(page), app->nb->count() - 1);
    // FFV1 is lossless and stores alpha, so the source pane is judged on exact input. The space in
    // the name also checks that the path reaches the tools in one piece.
    const fs::path clip = make_clip(work / "half clear.mkv", kHalfClear, {"-c:v", "ffv1"});
    open_look();
    browse(clip);
    ASSERT_TRUE(wait_for([&] { return source->shown_seconds().has_value(); }, 30000));
    EXPECT_EQ(output->text(), QStringLiteral("Not converted yet"));
    EXPECT_TRUE(checker(seen(source, 0.25, 0.5)));
    EXPECT_TRUE(all_near(seen(source, 0.75, 0.5), Qt::red));
    // The slider counts hundredths of a second: 1 s gives a maximum of 100, and the value 50 set
    // below means 0.5 s.
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(find<QLabel>("look_time_text")->text(), QStringLiteral("0.00 s / 1.00 s"));

    convert();
    ASSERT_TRUE(wait_for([&] { return output->shown_seconds().has_value(); }, 30000));
    slider->setValue(50);
    ASSERT_TRUE(wait_for(
        [&] { return source->shown_seconds() == 0.5 && output->shown_seconds() == 0.5; }, 30000));
    EXPECT_EQ(find<QLabel>("look_time_text")->text(), QStringLiteral("0.50 s / 1.00 s"));
    // The WebM keeps the clip's shape.
    EXPECT_NEAR(output->frame_rect().width(), 2.0 * output->frame_rect().height(), 2);

    for (FramePane* pane : {source, output}) {
        SCOPED_TRACE(pane->objectName().toStdString());
        // Has to be chosen again for the second pane, because the first turn of the loop ends on
        // Chroma green.
        pick_background("Checkerboard");
        EXPECT_TRUE(checker(seen(pane, 0.25, 0.5)));
        EXPECT_TRUE(all_near(seen(pane, 0.75, 0.5), Qt::red));
        pick_background("Black");
        // Flat backgrounds are painted by the window and get a tolerance of 12. Colours from the
        // clip have the default of 40, which leaves room for what the encode changes.
        EXPECT_TRUE(all_near(seen(pane, 0.25, 0.5), Qt::black, 12));
        EXPECT_TRUE(all_near(seen(pane, 0.75, 0.5), Qt::red));
        pick_background("Chroma green");
        EXPECT_TRUE(all_near(seen(pane, 0.25, 0.5), QColor(0x00, 0xb1, 0x40), 12));
        // The alpha view replaces the colours: clear parts are black and solid parts white, even
        // though the green background is still chosen.
        find<QCheckBox>("look_alpha")->setChecked(true);
        EXPECT_TRUE(all_near(seen(pane, 0.25, 0.5), Qt::black, 12));
        EXPECT_TRUE(all_near(seen(pane, 0.75, 0.5), Qt::white, 12));
        find<QCheckBox>("look_alpha")->setChecked(false);
    }

    // Another clip has no conversion yet; the first one's comes back with it.
    const fs::path other = make_clip(work / "other.mkv", kOpaqueBlue, {"-c:v", "ffv1"});
    browse(other);
    ASSERT_TRUE(wait_for([&] { return source->shown_seconds().has_value(); }, 30000));
    EXPECT_EQ(output->text(), QStringLiteral("Not converted yet"));
    browse(clip);
    ASSERT_TRUE(
        wait_for([&] { return source->shown_seconds() && output->shown_seconds(); }, 30000));
    // The one box belongs to the single conversion. Switching between clips must not add another.
    EXPECT_TRUE(dialogs.boxes.size() == 1u) << boxes().join("\n").toStdString();
}

TEST_F(LookTest, AnOpaqueClipShowsNoChecker) {
    const fs::path clip = make_clip(work / "opaque.mkv", kOpaqueBlue, {"-c:v", "ffv1"});
    open_look();
    browse(clip);
    convert();
    ASSERT_TRUE(
        wait_for([&] { return source->shown_seconds() && output->shown_seconds(); }, 30000));
    for (FramePane* pane : {source, output}) {
        SCOPED_TRACE(pane->objectName().toStdString());
        // Points from edge to edge, so that a wrongly clear strip at either side is caught as well
        // as one in the middle.
        for (const double fx : {0.1, 0.25, 0.5, 0.75, 0.9}) {
            EXPECT_TRUE(all_near(seen(pane, fx, 0.5), Qt::blue)) << fx;
        }
        find<QCheckBox>("look_alpha")->setChecked(true);
        EXPECT_TRUE(all_near(seen(pane, 0.25, 0.5), Qt::white, 12));
        find<QCheckBox>("look_alpha")->setChecked(false);
    }
}

// A tiny PNG as the stand-in tool's escapes.
std::string escaped_png() {
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(QColor(0, 200, 0, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    std::string text;
    // Room for a backslash, an x, two digits and the closing null.
    char hex[5];
    for (const char byte : bytes) {
        // Where char is signed, the first byte of a PNG, 0x89, would widen to ffffff89 without the
        // cast and be cut to \xff instead of giving \x89.
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(byte));
        text += hex;
    }
    return text;
}

struct Span {
    std::string what;
    int pid;
    std::string input;
};

std::vector<Span> read_spans(const fs::path& file) {
    std::vector<Span> spans;
    std::ifstream in(file);
    // The line "start 42 /tmp/a b.mov" gives the word, 42 and the rest with its leading space,
    // which substr(1) drops, so paths may contain spaces. That space must be there, since
    // substr(1) throws on an empty rest. A file that does not exist yet gives an empty list, which
    // lets a test poll it.
    for (std::string what, pid, input; in >> what >> pid && std::getline(in, input);) {
        spans.push_back({what, std::stoi(pid), input.substr(1)});
    }
    return spans;
}

// The -ss of every ffmpeg run with `input`, in order.
std::vector<std::string> seeks_of(const fs::path& args_file, const std::string& input) {
    std::vector<std::string> seeks;
    std::ifstream in(args_file);
    std::vector<std::string> run;
    for (std::string line; std::getline(in, line);) {
        // The record has one argument per line and "--" after each run. The lines -ss, 5.400, -i,
        // clip, -- give 5.400 for that clip. A run still without its "--" at the end of the file
        // is left out.
        if (line != "--") {
            run.push_back(line);
            continue;
        }
        std::string seek;
        bool ours = false;
        for (std::size_t i = 0; i + 1 < run.size(); ++i) {
            if (run[i] == "-ss") seek = run[i + 1];
            if (run[i] == "-i") ours = run[i + 1] == input;
        }
        // Runs for the other pane's file, and those that do not seek, are passed over.
        if (ours && !seek.empty()) seeks.push_back(seek);
        run.clear();
    }
    return seeks;
}

TEST_F(LookTest, DraggingTheSliderRunsOneFfmpegAtATimePerPaneAndEndsOnTheLastTime) {
    FakeTools tools;
    const fs::path spans = work / "spans.txt";
    const fs::path args = work / "args.txt";
    // Each frame takes a while, so that the drag outruns the fetches.
    const fs::path clip = stand_in_clip(tools, spans, "pieces", "5.5");
    tools.set("FAKE_ARGS_FILE", utf8_of(args));
    tools.set("FAKE_OUT", escaped_png());
    const fs::path webm = work / "clip.webm";
    std::ofstream(webm) << "webm";

    open_look();
    app->input_var->setText(q(clip));
    page->show_conversion(clip, webm);
    ASSERT_TRUE(
        wait_for([&] { return source->shown_seconds() && output->shown_seconds(); }, 30000));
    ASSERT_EQ(slider->maximum(), 550);

    // While the slider is down, changes of position count as a drag, and releasing it below ends
    // the drag.
    slider->setSliderDown(true);
    for (int step = 1; step <= 50; ++step) {
        // Fifty steps of 11 end exactly on 550, the maximum, which is 5.5 s.
        slider->setSliderPosition(step * 11);
        // A hand moves the handle a little at a time; the window keeps running meanwhile.
        QTest::qWait(4);
    }
    slider->setSliderDown(false);
    ASSERT_TRUE(wait_for(
        [&] { return source->shown_seconds() == 5.5 && output->shown_seconds() == 5.5; }, 30000));
    EXPECT_EQ(find<QLabel>("look_time_text")->text(), QStringLiteral("5.50 s / 5.50 s"));

    const std::vector<Span> all = read_spans(spans);
    // Counted per file, since the two panes may each have a process at the same moment. A missing
    // key starts at 0, so each start must bring its file's count to exactly 1.
    std::map<std::string, int> running;
    std::map<std::string, int> runs;
    for (const Span& span : all) {
        if (span.what == "start") {
            ++runs[span.input];
            EXPECT_EQ(++running[span.input], 1) << "two at once for " << span.input;
        } else {
            --running[span.input];
        }
    }
    for (const fs::path& file : {clip, webm}) {
        SCOPED_TRACE(utf8_of(file));
        // Every start has been matched by an end, so nothing is still running once both panes show
        // the last time.
        EXPECT_EQ(running[utf8_of(file)], 0);
        // The wishes that came while a frame was being taken were dropped, bar the newest.
        EXPECT_LT(runs[utf8_of(file)], 25);
        const std::vector<std::string> seeks = seeks_of(args, utf8_of(file));
        ASSERT_FALSE(seeks.empty());
        // 5.5 s is past the last frame, which starts at 5.4 s.
        EXPECT_EQ(seeks.back(), "5.400");
    }
    // Going back to a frame seen before takes no ffmpeg.
    const std::size_t before = read_spans(spans).size();
    slider->setValue(0);
    ASSERT_TRUE(wait_for(
        [&] { return source->shown_seconds() == 0.0 && output->shown_seconds() == 0.0; }, 30000));
    EXPECT_EQ(read_spans(spans).size(), before);
}

TEST_F(LookTest, AFrameStillWishedForWhenThePageIsLeftIsTakenOnlyWhenItIsBack) {
    FakeTools tools;
    const fs::path spans = work / "spans.txt";
    // Each frame takes a while, so that a wish waits behind the one being taken.
    const fs::path clip = stand_in_clip(tools, spans, "pieces", "5.5");
    tools.set("FAKE_OUT", escaped_png());
    open_look();
    app->input_var->setText(q(clip));
    ASSERT_TRUE(wait_for([&] { return source->shown_seconds() == 0.0; }, 30000));
    const auto runs = [&](const char* what) {
        const std::vector<Span> all = read_spans(spans);
        return std::count_if(all.begin(), all.end(),
                             [&](const Span& span) { return span.what == what; });
    };
    // The probe and the first frame.
    const auto before = runs("start");
    ASSERT_TRUE(wait_for([&] { return runs("end") == before; }, 30000));
    slider->setValue(100);
    ASSERT_TRUE(wait_for([&] { return runs("start") == before + 1; }, 30000));
    slider->setValue(200);
    app->nb->setCurrentWidget(app->tab_convert);
    // The frame being taken runs to its end; the one wished for after it is not taken unseen.
    ASSERT_TRUE(wait_for([&] { return runs("end") == before + 1; }, 30000));
    QTest::qWait(300);
    EXPECT_EQ(runs("start"), before + 1);
    open_look();
    ASSERT_TRUE(wait_for([&] { return source->shown_seconds() == 2.0; }, 30000));
    EXPECT_EQ(runs("start"), before + 2);
}

// A frame far thinner than its pane still shows as a line, and the slider's end is never a
// time after the clip's end (75 frames at 24 fps last 3.125 s).
TEST_F(LookTest, AThinFrameStillShowsAndTheSliderEndsWithinTheClip) {
    open_look();
    for (const char* size : {"3x2000", "2000x3"}) {
        SCOPED_TRACE(size);
        browse(make_clip(work / (std::string(size) + ".mkv"),
                         std::string("color=c=blue:r=10:d=0.2:s=") + size, {"-c:v", "ffv1"}));
        ASSERT_TRUE(wait_for([&] { return source->shown_seconds() == 0.0; }, 30000));
        EXPECT_FALSE(source->frame_rect().isEmpty());
    }
    browse(make_clip(work / "24 fps.mkv", "color=c=blue:s=64x64:r=24:d=3.125", {"-c:v", "ffv1"}));
    ASSERT_TRUE(wait_for([&] { return slider->maximum() > 20; }, 30000));
    EXPECT_EQ(slider->maximum(), 312);
    slider->setValue(slider->maximum());
    EXPECT_EQ(find<QLabel>("look_time_text")->text(), QStringLiteral("3.12 s / 3.12 s"));
}

TEST_F(LookTest, AFrameThatFailsShowsWhyInItsPaneAndNothingElseChanges) {
    // Cut off (its first frames stay, after the headers): the file still says it lasts a
    // second, but the frames of its end are gone.
    const fs::path clip = make_clip(work / "cut off.mkv", kHalfClear, {"-c:v", "ffv1"});
    fs::resize_file(clip, fs::file_size(clip) * 2 / 3);
    const fs::path broken = work / "broken.webm";
    std::ofstream(broken) << "no webm at all";
    open_look();
    browse(clip);
    page->show_conversion(clip, broken);
    ASSERT_TRUE(wait_for([&] { return source->shown_seconds().has_value(); }, 30000));
    ASSERT_TRUE(wait_for(
        [&] { return output->text().startsWith(QStringLiteral("ffprobe failed: ")); }, 30000));
    const QString log = drained_log();

    slider->setValue(slider->maximum());
    ASSERT_TRUE(
        wait_for([&] { return source->text() == QStringLiteral("No frame at 0.90 s"); }, 30000))
        << source->text().toStdString();
    EXPECT_EQ(slider->value(), slider->maximum());
    EXPECT_EQ(find<QLabel>("look_time_text")->text(), QStringLiteral("1.00 s / 1.00 s"));
    slider->setValue(20);
    ASSERT_TRUE(wait_for([&] { return source->shown_seconds() == 0.2; }, 30000));
    EXPECT_TRUE(output->text().startsWith(QStringLiteral("ffprobe failed: ")));

    // What ffmpeg itself says when it fails, and a frame that is no picture.
    const fs::path plain = work / "plain.mov";
    std::ofstream(plain) << "x";
    const struct {
        const char* what;
        const char* out;
        const char* err;
        const char* exit;
        const char* shown;
    } cases[] = {
        {"decoder error", "", "plain.mov: Invalid data found when processing input\\n", "1",
         "plain.mov: Invalid data found when processing input"},
        {"no picture", "not a png", "", "0", "ffmpeg gave no readable frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTools tools;
        tools.set("FAKE_OUT_FFPROBE",
                  test::flat_probe_answer("codec_name=h264\navg_frame_rate=10/1\nduration=1\n"));
        tools.set("FAKE_OUT", c.out);
        tools.set("FAKE_ERR", c.err);
        tools.set("FAKE_EXIT", c.exit);
        tools.set("FAKE_EXIT_FFPROBE", "0");
        app->input_var->setText(q(plain));
        ASSERT_TRUE(wait_for([&] { return source->text() == QString::fromUtf8(c.shown); }, 30000))
            << source->text().toStdString();
        EXPECT_EQ(output->text(), QStringLiteral("Not converted yet"));
        // The path is left for the next case's tools only once this fetch is done.
        app->input_var->clear();
        ASSERT_TRUE(wait_for([&] { return source->text() == QStringLiteral("No clip chosen"); }));
    }
    EXPECT_EQ(drained_log(), log);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(LookTest, AClipWithoutAnIndexShowsTheFrameAtItsTimeAndWidePixelsKeepTheirShape) {
    // Red for a second, then blue; one key frame only, where a seek by byte lands after it.
    const fs::path stream = make_clip(
        work / "red then blue.ts",
        "color=c=red:s=64x64:r=25:d=1[a];color=c=blue:s=64x64:r=25:d=1[b];[a][b]concat=n=2:v=1",
        {"-c:v", "mpeg2video", "-g", "100", "-q:v", "2"});
    open_look();
    browse(stream);
    ASSERT_TRUE(wait_for([&] { return source->shown_seconds() == 0.0; }, 30000));
    EXPECT_TRUE(all_near(seen(source, 0.5, 0.5), Qt::red));
    for (const int at : {40, 150, 190}) {
        SCOPED_TRACE(at);
        slider->setValue(at);
        ASSERT_TRUE(wait_for([&] { return source->shown_seconds() == at / 100.0; }, 30000))
            << source->text().toStdString();
        EXPECT_TRUE(all_near(seen(source, 0.5, 0.5), at < 100 ? Qt::red : Qt::blue));
    }

    // Stored 64x32, each pixel shown twice as wide as tall: 4:1 on screen, as players show it.
    const fs::path wide = make_clip(work / "wide pixels.mkv",
                                    "color=c=red:s=64x32:r=10:d=1,setsar=2", {"-c:v", "ffv1"});
    browse(wide);
    ASSERT_TRUE(wait_for([&] { return source->shown_seconds() == 0.0; }, 30000));
    EXPECT_NEAR(source->frame_rect().width(), 4.0 * source->frame_rect().height(), 3);
}

// Timestamps that start late (a clip cut from a recording), a picture that starts a second
// after its sound, and sound that ends after the picture: the slider spans the picture, and
// each time shows the frame at that time.
TEST_F(LookTest, ClipsWhosePictureStartsLateOrEndsFirstShowItsFramesAcrossTheSlider) {
    const std::string red_then_blue =
        "color=c=red:s=64x64:r=25:d=1[a];color=c=blue:s=64x64:r=25:d=1[b];[a][b]concat=n=2:v=1";
    const fs::path late =
        make_clip(work / "late.mkv", red_then_blue, {"-c:v", "ffv1", "-output_ts_offset", "10"});
    run_ffmpeg({"-itsoffset", "1", "-f", "lavfi", "-i", red_then_blue, "-f", "lavfi", "-i",
                "sine=d=3", "-c:v", "ffv1", "-c:a", "flac", utf8_of(work / "sound first.mkv")});
    // The sound runs on after the last frame, and the file's length with it.
    const fs::path webm = make_clip(work / "with sound.webm", red_then_blue,
                                    {"-f", "lavfi", "-i", "sine=d=2.1", "-c:v", "libvpx-vp9",
                                     "-deadline", "realtime", "-c:a", "libopus"});
    // Without an index the seek goes after -i, where it counts from the picture's start.
    run_ffmpeg({"-itsoffset", "1", "-f", "lavfi", "-i", red_then_blue, "-f", "lavfi", "-i",
                "sine=d=3", "-c:v", "mpeg2video", "-q:v", "2", "-c:a", "mp2",
                utf8_of(work / "sound first.ts")});
    open_look();
    for (const fs::path& clip : {late, work / "sound first.mkv", webm, work / "sound first.ts"}) {
        SCOPED_TRACE(utf8_of(clip.filename()));
        browse(clip);
        ASSERT_TRUE(wait_for([&] { return source->shown_seconds() == 0.0; }, 30000));
        EXPECT_EQ(slider->maximum(), 200);
        for (const int at : {0, 50, 150, 199}) {
            SCOPED_TRACE(at);
            slider->setValue(at);
            ASSERT_TRUE(wait_for([&] { return source->shown_seconds() == at / 100.0; }, 30000))
                << source->text().toStdString();
            EXPECT_TRUE(all_near(seen(source, 0.5, 0.5), at < 100 ? Qt::red : Qt::blue));
        }
    }
}

// A lone picture (a JPEG, an MP3's cover art) gives no frame to a seek to its start, and a clip
// without an average frame rate (1000 fps in Matroska's milliseconds) none to a seek to its end.
TEST_F(LookTest, AStillPictureAndTheEndOfAClipWithoutAnAverageRateShowTheirFrames) {
    // Large enough to be read as an image of one frame, whose length ffprobe knows.
    const fs::path still = make_clip(work / "still.jpg", "testsrc2=s=320x240", {"-frames:v", "1"});
    open_look();
    browse(still);
    const auto told_why = [&] {
        return !source->text().isEmpty() && !source->text().startsWith(QStringLiteral("Loading"));
    };
    ASSERT_TRUE(wait_for([&] { return source->shown_seconds() || told_why(); }, 30000));
    EXPECT_EQ(source->shown_seconds(), 0.0) << source->text().toStdString();

    const fs::path fast =
        make_clip(work / "fast.mkv", "color=c=blue:s=64x64:r=1000:d=0.5", {"-c:v", "ffv1"});
    browse(fast);
    ASSERT_TRUE(wait_for([&] { return source->shown_seconds() == 0.0; }, 30000));
    slider->setValue(slider->maximum());
    ASSERT_TRUE(wait_for([&] { return source->shown_seconds() > 0.0 || told_why(); }, 30000));
    EXPECT_TRUE(source->shown_seconds()) << source->text().toStdString();
    EXPECT_TRUE(all_near(seen(source, 0.5, 0.5), Qt::blue));
}

// One file holds one conversion: once the next clip's conversion has written over it, the
// earlier clip's pane no longer offers it as that clip's, whether that clip is on show then
// or chosen again later.
TEST_F(LookTest, AConversionWrittenOverIsNoLongerShownForTheEarlierClip) {
    const fs::path red = make_clip(work / "red.mkv", kHalfClear, {"-c:v", "ffv1"});
    const fs::path blue = make_clip(work / "blue.mkv", kOpaqueBlue, {"-c:v", "ffv1"});
    const fs::path webm = work / "output.webm";
    std::ofstream(webm) << "webm";
    const QString not_yet = QStringLiteral("Not converted yet");
    open_look();
    for (const bool red_on_show : {false, true}) {
        SCOPED_TRACE(red_on_show ? "red on show" : "red chosen again");
        browse(red);
        page->show_conversion(red, webm);
        ASSERT_TRUE(
            wait_for([&] { return output->text() != QStringLiteral("Loading\u2026"); }, 30000));
        ASSERT_NE(output->text(), not_yet);
        if (!red_on_show) browse(blue);
        page->show_conversion(blue, webm);
        if (!red_on_show) browse(red);
        ASSERT_TRUE(wait_for([&] { return source->shown_seconds().has_value(); }, 30000));
        EXPECT_EQ(output->text(), not_yet);
    }
    // The frame that came in place of "Loading…" does not keep its tip.
    EXPECT_EQ(source->toolTip(), QString());
}

TEST_F(LookTest, TheClipPaneFollowsTheInputField) {
    const fs::path red = make_clip(work / "red.mkv", kHalfClear, {"-c:v", "ffv1"});
    const fs::path blue = make_clip(work / "blue.mkv", kOpaqueBlue, {"-c:v", "ffv1"});
    open_look();
    EXPECT_EQ(source->text(), QStringLiteral("No clip chosen"));
    EXPECT_EQ(output->text(), QStringLiteral("Not converted yet"));
    EXPECT_FALSE(slider->isEnabled());

    // Looks at three quarters of the width, where both clips are solid, so the background cannot
    // affect the result. shown_seconds() is tested first, so a pane showing only text does not
    // count.
    const auto shows = [&](QColor colour) {
        return source->shown_seconds() && all_near(seen(source, 0.75, 0.5), colour);
    };
    browse(red);
    ASSERT_TRUE(wait_for([&] { return shows(Qt::red); }, 30000));
    EXPECT_TRUE(slider->isEnabled());

    // Typed: the pane waits for a pause in the typing.
    app->input_var->setFocus();
    app->input_var->selectAll();
    QTest::keyClicks(app->input_var, q(blue));
    // Checked right after the last key, before the event loop has run for long: the old frame must
    // still be there while the pause is awaited.
    EXPECT_TRUE(shows(Qt::red));
    ASSERT_TRUE(wait_for([&] { return shows(Qt::blue); }, 30000));

    // Dropped on the window.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(q(red))});
    // A drop is preceded by an enter event, as in a drag by hand. sendEvent() returns once the
    // event is handled, so the field can be checked straight after the drop.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(app.get(), &enter);
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(app.get(), &dropped);
    ASSERT_EQ(app->input_var->text(), q(red));
    ASSERT_TRUE(wait_for([&] { return shows(Qt::red); }, 30000));

    // A path with no file behind it says so.
    app->input_var->setText(q(work / "missing.mov"));
    ASSERT_TRUE(
        wait_for([&] { return source->text().contains(QStringLiteral("No such file")); }, 30000));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(LookTest, ClosingTheWindowWhileAFrameIsTakenLeavesNoFfmpeg) {
    FakeTools tools;
    const fs::path spans = work / "spans.txt";
    const fs::path clip = stand_in_clip(tools, spans, "ignore-term");
    open_look();
    app->input_var->setText(q(clip));
    // The ffprobe run has ended and the ffmpeg run hangs.
    ASSERT_TRUE(wait_for([&] { return read_spans(spans).size() == std::size_t{3}; }, 30000));
    const Span hanging = read_spans(spans).back();
    ASSERT_EQ(hanging.what, "start");
    app->close();
    // Destroys the window, and the process is looked for at once with no wait, so it must be gone
    // by the time the destructor returns.
    app.reset();
    EXPECT_FALSE(process_exists(hanging.pid)) << "ffmpeg left running";
}

}  // namespace
}  // namespace tarvo::test
