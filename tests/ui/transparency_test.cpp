/*
 * Checks what the window tells the user about alpha: the note beside the input field once a clip
 * is chosen, and the log line after a conversion. A test fills the form or answers the file
 * dialog, calls the window's own slots, then runs the event loop until Start is enabled again and
 * reads the log, the note and the recorded boxes. Some tests encode small generated clips for
 * real; others put fakes in place of the tools to force a hang, a failure or an odd answer. The
 * window and the work folder are shared by the cases of one test, so loops clear what they later
 * count.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/path_text.h"
#include "test_support.h"
#include "ui/constants.h"
#include "ui/speed_spin_box.h"
#include "ui/theme.h"
#include "ui_fixture.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

// The size is passed on because a string_view need not end in a null character.
QColor colour(std::string_view hex) {
    return QColor(QString::fromLatin1(hex.data(), static_cast<qsizetype>(hex.size())));
}

// A gradient whose alpha runs from 0 to 255 across the frame.
const std::string kSeeThrough =
    "testsrc2=s=160x90:r=10:d=1,format=yuva420p,"
    "geq=lum='lum(X,Y)':cb='cb(X,Y)':cr='cr(X,Y)':a='255*X/W'";
// Frames of a palette with one transparent entry, as PNG in a MOV decodes them (pal8).
const std::string kPaletteSeeThrough =
    "testsrc2=s=64x36:r=5:d=0.4,format=rgba,"
    "geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(lt(X,32),0,255)',split[a][b];"
    "[a]palettegen=reserve_transparent=1[p];[b][p]paletteuse=alpha_threshold=128";

// Counts the lines that are exactly "--" in the fake tools' record. A file that does not exist yet
// gives 0, so a test can poll this before the first run has written anything.
int runs_recorded(const fs::path& args_file) {
    std::ifstream in(args_file);
    int runs = 0;
    for (std::string line; std::getline(in, line);) runs += line == "--";
    return runs;
}

class TransparencyTest : public UiTest {
  protected:
    // The form set for a short real encode of `clip` into the work folder.
    void quick_form(const fs::path& clip) {
        // Target size and second pass are both switched off, so the typed 300 is the bitrate used
        // and one pass is made. AStopDuringTheCheckCancelsItAndTheConversionStands counts tool
        // runs and depends on this.
        app->input_var->setText(q(clip));
        app->folder_var->setText(q(work_.path()));
        app->use_target_var->setChecked(false);
        app->vbit_entry->setText("300");
        app->twopass_var->setChecked(false);
        // The text goes into the line edit inside the spin box, as typing would put it there.
        app->speed_spin->findChild<QLineEdit*>()->setText("8");
    }

    // Start being enabled again is taken as the end of the job, so _start() must have disabled it
    // before returning, or the wait would end at once. The check is an EXPECT because GoogleTest's
    // fatal assertions cannot be used in a function that returns a value; after a timeout the
    // caller still gets the log to print.
    QStringList start_and_finish() {
        app->_start();
        EXPECT_TRUE(wait_for([&] { return app->start_btn->isEnabled(); }, 120000));
        return log_lines();
    }

    // What choosing `clip` with the Browse button gives: the log lines.
    QStringList browse(const fs::path& clip) {
        // Clearing first lets callers compare the whole log with the lines of this one choice.
        app->log_text->clear();
        // The answer has to be queued before the call that opens the dialog.
        dialogs.file_answers.push_back(q(clip));
        app->_browse_input();
        return log_lines();
    }

    TempDir work_;
};

TEST_F(TransparencyTest, AFinishedConversionSaysWhetherItsOutputKeptTransparency) {
    // Each `what` is both the trace label and the typed output name: "alpha clip" must end up as
    // "alpha clip.webm" in the work folder. The palette clip is transparent in its left 32 of 64
    // columns.
    const struct {
        const char* what;
        std::string lavfi;
        const char* line;
        const char* file;
        std::vector<std::string> codec;
    } cases[] = {
        {"alpha clip", kSeeThrough, "Transparency: kept", "alpha clip.mkv", {"-c:v", "ffv1"}},
        {"opaque clip",
         "testsrc2=s=160x90:r=10:d=1",
         "[!] Transparency: none, the output is fully opaque",
         "opaque clip.mkv",
         {"-c:v", "ffv1"}},
        // A palette's transparent entries become the alpha plane.
        {"palette clip",
         kPaletteSeeThrough,
         "Transparency: kept",
         "palette clip.mov",
         {"-c:v", "png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One window serves all the cases. Without these two resets the second case would find two
        // boxes where one is expected, and old lines could satisfy the checks.
        app->log_text->clear();
        dialogs.boxes.clear();
        const fs::path clip = make_clip(work_ / c.file, c.lavfi, c.codec);
        quick_form(clip);
        app->output_var->setText(QString::fromUtf8(c.what));
        const QStringList lines = start_and_finish();
        const fs::path out = work_ / (std::string(c.what) + ".webm");
        // The next check indexes the last line but one, which needs at least two lines.
        ASSERT_GE(lines.size(), 2) << lines.join("\n").toStdString();
        // The order matters: the success line comes first and the verdict on transparency closes
        // the log.
        EXPECT_TRUE(lines[lines.size() - 2].startsWith("Success: " + q(out) + " ("))
            << lines.join("\n").toStdString();
        EXPECT_EQ(lines.back(), QString::fromUtf8(c.line));
        EXPECT_EQ(app->status_var->text(), QStringLiteral("Ready"));
        // One box per conversion, also for the opaque clip: its warning stays in the log and opens
        // no second box.
        EXPECT_EQ(dialogs.boxes.size(), 1u);
    }
}

TEST_F(TransparencyTest, AStopDuringTheCheckCancelsItAndTheConversionStands) {
    // Fixed bitrate and one pass: the runs are the two tool checks, the clip's duration for the
    // size estimate, the clip's transparency at Start, the job's look at its input, the pass,
    // and then the check of the output.
    FakeTools tools;
    const fs::path args = work_ / "args.txt";
    tools.set("FAKE_ARGS_FILE", utf8_of(args));
    tools.set("FAKE_OUTPUT_BYTES", "1000");
    tools.set("FAKE_OUT_FFPROBE", "width=160\\nheight=90\\nduration=1.0\\n");
    // By the count above, 2 + 1 + 1 + 1 + 1 = 6 runs come before the check of the output, so the
    // seventh is the one to hang. A second pass would move the check to run 8.
    tools.set("FAKE_MODE_RUN7", "hang");
    const fs::path clip = work_ / "clip.mov";
    // One byte is enough, since the fakes answer for the clip. The temporary stream closes at the
    // end of this statement, so the file is complete before Start.
    std::ofstream(clip) << "x";
    quick_form(clip);
    app->_start();
    // Stopping before the seventh run is recorded would interrupt the conversion itself and test
    // something else.
    ASSERT_TRUE(wait_for([&] { return runs_recorded(args) >= 7; }, 20000));
    std::ifstream in(args);
    const std::string recorded((std::istreambuf_iterator<char>(in)), {});
    // alphaextract is the ffmpeg filter that turns an alpha plane into a picture, so its name in
    // the record tells the check from an encode.
    ASSERT_NE(recorded.rfind("alphaextract"), std::string::npos) << "the seventh run is no check";
    app->_stop();
    ASSERT_TRUE(wait_for([&] { return app->start_btn->isEnabled(); }));

    const QStringList lines = log_lines();
    // The encode was already complete when Stop came, so its success line must remain and be the
    // last one.
    EXPECT_TRUE(lines.back().startsWith("Success: " + q(work_ / "output.webm")))
        << lines.join("\n").toStdString();
    // The filter matches part of a line, so this rules out both the "kept" and the "[!]
    // Transparency: none" wording.
    EXPECT_TRUE(lines.filter(QStringLiteral("Transparency")).isEmpty());
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Ready"));
}

TEST_F(TransparencyTest, ChosenClipShowsWhetherItCarriesAlpha) {
    // The label names the pixel format, except for VP9 in WebM: there the alpha travels beside the
    // main picture, so the stream's pixel format does not show it.
    const struct {
        const char* file;
        std::string lavfi;
        std::vector<std::string> codec;
        const char* label;
        bool warn;
    } cases[] = {
        {"argb.mov",
         "testsrc2=s=64x36:r=5:d=0.4,format=argb",
         {"-c:v", "qtrle"},
         "Alpha: yes (argb)",
         false},
        {"yuva.mkv",
         "testsrc2=s=64x36:r=5:d=0.4,format=yuva420p",
         {"-c:v", "ffv1"},
         "Alpha: yes (yuva420p)",
         false},
        {"opaque.mp4",
         "testsrc2=s=64x36:r=5:d=0.4",
         {"-c:v", "mpeg4", "-pix_fmt", "yuv420p"},
         "Alpha: none (yuv420p), the output will be opaque",
         true},
        {"palette.mov", kPaletteSeeThrough, {"-c:v", "png"}, "Alpha: yes (pal8)", false},
        {"alpha.webm",
         "testsrc2=s=64x36:r=5:d=0.4,format=yuva420p",
         {"-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p", "-auto-alt-ref", "0", "-speed", "8"},
         "Alpha: yes (vp9 alpha)",
         false},
    };
    QLabel* label = find<QLabel>("alpha_info");
    ASSERT_EQ(label, app->alpha_info);
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_FALSE(label->isVisible());
    // Until there is a note, the field reaches the Browse button as it always did.
    EXPECT_EQ(app->input_var->mapTo(app.get(), QPoint(app->input_var->width(), 0)).x(),
              app->browse_input_btn->mapTo(app.get(), QPoint(0, 0)).x());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path clip = make_clip(work_ / c.file, c.lavfi, c.codec);
        const QStringList lines = browse(clip);

        // The clips run 0.4 s at 5 frames a second, two frames in all, which the log rounds to
        // "0.40s".
        QStringList want = {"Detected: 0.40s, 64x36"};
        if (c.warn) {
            want << "[!] No alpha channel in the input (yuv420p): the output will be opaque";
        }
        EXPECT_EQ(lines, want);
        EXPECT_EQ(label->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(label->palette().color(label->foregroundRole()),
                  colour(c.warn ? COLOR_WARN : COLOR_TEXT_LIGHT));
        EXPECT_TRUE(label->isVisible());
        // Beside the input field, on its row.
        const QRect field = app->input_var->geometry();
        // Geometry is relative to the parent, so the comparisons below hold only while both
        // widgets share one.
        EXPECT_EQ(label->parentWidget(), app->input_var->parentWidget());
        EXPECT_GE(label->geometry().left(), field.right());
        // Together with the next check this asks for vertical overlap, not equal heights: the note
        // starts above the field's bottom and ends below its top.
        EXPECT_LT(label->geometry().top(), field.bottom());
        EXPECT_GT(label->geometry().bottom(), field.top());
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(TransparencyTest, ALongNoteGivesWayToTheInputFieldAtTheMinimumWidth) {
    // A format name longer than any real one, so that the note cannot fit beside the field.
    FakeTools tools({"ffprobe"});
    // One answer for both probes: the clip's size and length, and its stream's form.
    tools.set("FAKE_OUT",
              "width=64\\nheight=36\\nduration=0.4\\n" +
                  test::flat_probe_answer(
                      "codec_name=h264\npix_fmt=yuv420p_as_named_by_a_decoder_of_tomorrow\n"));
    const int field_minimum = app->input_var->minimumWidth();
    app->resize(980, 680);
    QTRY_COMPARE(app->size(), QSize(980, 680));
    // Gives the x just past the widget's last pixel, in window coordinates so that widgets with
    // different parents compare. Two widgets that touch give equal values, hence the "at most"
    // check on the note below.
    const auto right_of = [this](QWidget* w) {
        return w->mapTo(app.get(), QPoint(w->width(), 0)).x();
    };
    const int browse_right = right_of(app->browse_input_btn);
    // No such file is created; the faked ffprobe answers for it.
    browse(work_ / "clip.mp4");
    ASSERT_TRUE(app->alpha_info->text().startsWith(QStringLiteral("Alpha: none")));
    // Gives the layout time to react to the new text. The size checked next already held before,
    // so polling for it would pass too early.
    QTest::qWait(50);
    EXPECT_EQ(app->size(), QSize(980, 680));
    EXPECT_GE(app->input_var->width(), field_minimum);
    EXPECT_LE(right_of(app->alpha_info), app->browse_input_btn->mapTo(app.get(), QPoint(0, 0)).x());
    EXPECT_EQ(right_of(app->browse_input_btn), browse_right) << "Browse keeps its place";
    EXPECT_EQ(app->alpha_info->toolTip(), app->alpha_info->text());
}

TEST_F(TransparencyTest, ACheckThatFailsShowsNothingAndBlocksNothing) {
    const fs::path clip =
        make_clip(work_ / "argb.mov", "testsrc2=s=64x36:r=5:d=0.4,format=argb", {"-c:v", "qtrle"});
    const struct {
        const char* what;
        const char* out;
        const char* exit;
        const char* line;
    } cases[] = {
        {"ffprobe fails", "", "1", "[!] ffprobe failed: ffprobe failed"},
        {"no video stream named", "width=64\\nheight=36\\nduration=0.4\\n", "0",
         "Detected: 0.40s, 64x36"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        browse(clip);
        // The real ffprobe first puts a note in place, so the empty text below proves that the
        // failed check removed it.
        ASSERT_EQ(app->alpha_info->text(), QStringLiteral("Alpha: yes (argb)"));
        // Lives for one iteration, so the next case's first browse meets the real ffprobe again.
        FakeTools tools({"ffprobe"});
        tools.set("FAKE_OUT", c.out);
        tools.set("FAKE_EXIT", c.exit);
        EXPECT_EQ(browse(clip), QStringList({QString::fromUtf8(c.line)}));
        EXPECT_EQ(app->alpha_info->text(), QString());
        EXPECT_FALSE(app->alpha_info->isVisible());
        // A failed check does not undo the choice of file.
        EXPECT_EQ(app->input_var->text(), q(clip));
    }
}

TEST_F(TransparencyTest, StartLooksAgainAndOnlyUpdatesTheNote) {
    const fs::path clip =
        make_clip(work_ / "clip.mov", "testsrc2=s=64x36:r=5:d=0.4,format=argb", {"-c:v", "qtrle"});
    browse(clip);
    ASSERT_EQ(app->alpha_info->text(), QStringLiteral("Alpha: yes (argb)"));
    // The file is replaced by an opaque one after it was chosen.
    make_clip(work_ / "opaque.mkv", "testsrc2=s=64x36:r=5:d=0.4", {"-c:v", "ffv1"});
    // The rename replaces the first clip under the same path, so the field's text stays right
    // while the content changes.
    fs::rename(work_ / "opaque.mkv", clip);

    // Only ffmpeg is faked, and only after both clips are made. ffprobe stays real, so the new
    // note comes from a look at the replaced file.
    FakeTools fake_ffmpeg({"ffmpeg"});
    quick_form(clip);
    app->log_text->clear();
    const QStringList lines = start_and_finish();
    EXPECT_EQ(app->alpha_info->text(),
              QStringLiteral("Alpha: none (yuv420p), the output will be opaque"));
    // The log warning belongs to choosing a clip; Start changes the label without repeating it.
    EXPECT_TRUE(lines.filter(QStringLiteral("No alpha channel")).isEmpty())
        << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Starting: ")));

    // A path typed by hand is not the clip the note was about.
    app->input_var->setFocus();
    // Moves the caret to the end without selecting, so the typed "x" is appended and does not
    // replace the path.
    app->input_var->end(false);
    QTest::keyClicks(app->input_var, "x");
    EXPECT_EQ(app->alpha_info->text(), QString());
    EXPECT_FALSE(app->alpha_info->isVisible());
}

}  // namespace
}  // namespace tarvo::test
