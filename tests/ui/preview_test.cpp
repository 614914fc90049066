#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <filesystem>
#include <fstream>

#include "core/path_text.h"
#include "test_support.h"
#include "ui_fixture.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

// Preview and Calculate against a stand-in ffprobe that tells of a 10 s 1920x1080 clip.
class PreviewTest : public UiTest {
  protected:
    void SetUp() override {
        tools_.set("FAKE_OUT_FFPROBE", "width=1920\\nheight=1080\\nduration=10.0\\n");
        tools_.set("FAKE_ARGS_FILE", utf8_of(asked_));
        std::ofstream(clip_) << "x";
        UiTest::SetUp();
        // The blanks around the path are deliberate: both handlers have to trim the field before
        // they look for the file.
        app->input_var->setText("  " + q(clip_) + " ");
    }

    // The preview box's lines, after checking that it is the only box.
    QStringList preview_lines() {
        // Boxes from an earlier call would otherwise be counted as this call's.
        dialogs.boxes.clear();
        app->_preview();
        EXPECT_EQ(dialogs.boxes.size(), 1u);
        // EXPECT does not stop the function, and ASSERT cannot be used where a value is returned,
        // so this keeps the lines below from indexing an empty list.
        if (dialogs.boxes.size() != 1) return {};
        EXPECT_EQ(dialogs.boxes[0].kind, QStringLiteral("info"));
        EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("Preview"));
        return dialogs.boxes[0].text.split(QLatin1Char('\n'));
    }

    bool probe_ran() const { return fs::exists(asked_); }

    // Members are built in the order they are declared, so the directory has to stand before the
    // two paths made from it.
    TempDir dir_;
    FakeTools tools_{{"ffprobe"}};
    const fs::path clip_ = dir_ / "clip.mov";
    const fs::path asked_ = dir_ / "asked.txt";
};

TEST_F(PreviewTest, DefaultFormInTargetMode) {
    // 30 MB counts as 30 x 1,048,576 bytes, or 251,658,240 bits. Over 10 s that is 25165.8 kb/s;
    // less 192 for audio leaves 24973.8, cut to 24973.
    EXPECT_EQ(preview_lines(),
              QStringList({"Input: 1920x1080, 10.00s", "Output: 1920x1080", "Target: 30.0 MB",
                           "Calculated video bitrate: 24973 kb/s", "Estimated size: ~30.0 MB"}));
    EXPECT_EQ(drained_log(), QString());
    // The calculated 24973 is only shown: the field keeps its default.
    EXPECT_EQ(app->vbit_entry->text(), QStringLiteral("8200"));
}

TEST_F(PreviewTest, FixedBitrateWithAPickedSize) {
    app->use_target_var->setChecked(false);
    app->keep_res_var->setChecked(false);
    app->res_combo->setCurrentText("1280x720");
    // Here the size follows from the bitrates: 8200 + 192 = 8392 kb/s over 10 s is 10,490,000
    // bytes, which is 10.004 MB at 1,048,576 bytes each.
    EXPECT_EQ(preview_lines(), QStringList({"Input: 1920x1080, 10.00s", "Output: 1280x720",
                                            "Video bitrate: 8200 kb/s", "Audio bitrate: 192 kb/s",
                                            "Estimated size: ~10.0 MB"}));
}

TEST_F(PreviewTest, UnreadableFieldsTakeTheirFallbacksSilently) {
    // The fallbacks are 30.0 MB, 8200 kb/s and 192 kb/s. "128.5" does not count as a whole number,
    // so 192 is used: a 128 would have given 25037 instead of 24973. "-50" does read and is shown
    // as typed, yet it takes nothing off the size: 8200 kb/s alone over 10 s is 9.78 MB, while
    // 8150 would round to 9.7.
    const struct {
        bool target_mode;
        const char* target;
        const char* video;
        const char* audio;
        QStringList tail;  // lines 3 to 5
    } cases[] = {
        {true,
         "lots",
         "8200",
         "192",
         {"Target: 30.0 MB", "Calculated video bitrate: 24973 kb/s", "Estimated size: ~30.0 MB"}},
        {true,
         "12.5",
         "8200",
         "",
         {"Target: 12.5 MB", "Calculated video bitrate: 10293 kb/s", "Estimated size: ~12.5 MB"}},
        {true,
         "30",
         "8200",
         "128.5",
         {"Target: 30.0 MB", "Calculated video bitrate: 24973 kb/s", "Estimated size: ~30.0 MB"}},
        {false,
         "30",
         "fast",
         "192",
         {"Video bitrate: 8200 kb/s", "Audio bitrate: 192 kb/s", "Estimated size: ~10.0 MB"}},
        {false,
         "30",
         "8200",
         "-50",
         {"Video bitrate: 8200 kb/s", "Audio bitrate: -50 kb/s", "Estimated size: ~9.8 MB"}},
        {false,
         "30",
         "8200",
         "nan",
         {"Video bitrate: 8200 kb/s", "Audio bitrate: 192 kb/s", "Estimated size: ~10.0 MB"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail.join(" / ").toStdString());
        app->use_target_var->setChecked(c.target_mode);
        app->target_entry->setText(c.target);
        app->vbit_entry->setText(c.video);
        app->abit_entry->setText(c.audio);
        const QStringList lines = preview_lines();
        ASSERT_EQ(lines.size(), 5);
        EXPECT_EQ(lines.mid(2), c.tail);
        // A fallback is used for the figures only and is never written into the field.
        EXPECT_EQ(app->target_entry->text(), QString::fromUtf8(c.target));
        EXPECT_EQ(app->vbit_entry->text(), QString::fromUtf8(c.video));
        EXPECT_EQ(app->abit_entry->text(), QString::fromUtf8(c.audio));
    }
    EXPECT_EQ(drained_log(), QString());
}

TEST_F(PreviewTest, OutputSizeFollowsTheKeepBoxAndTheTable) {
    // A ticked Keep box wins over any label. With the box off, both "Keep" and a label that is no
    // size give the input's size.
    const struct {
        bool keep;
        const char* label;
        const char* line;
    } cases[] = {
        {false, "Keep", "Output: 1920x1080"},        {true, "600x600", "Output: 1920x1080"},
        {false, "600x600", "Output: 600x600"},       {false, "480x270", "Output: 480x270"},
        {false, "not a label", "Output: 1920x1080"},
    };
    for (const auto& c : cases) {
        // Set the drop-down after the box, since ticking Keep puts it back to "Keep".
        app->keep_res_var->setChecked(c.keep);
        // In a drop-down that is not editable, setCurrentText selects only an item that exists, so
        // a label outside the list is added first.
        if (app->res_combo->findText(c.label) < 0) app->res_combo->addItem(c.label);
        app->res_combo->setCurrentText(c.label);
        const QStringList lines = preview_lines();
        // Stops before lines[1] is read from a list that may be empty.
        ASSERT_EQ(lines.size(), 5);
        EXPECT_EQ(lines[1], QString::fromUtf8(c.line)) << c.label;
    }
}

TEST_F(PreviewTest, CalculateWritesTheBitrateInEitherModeAndLogsIt) {
    app->_calculate_bitrate();
    EXPECT_EQ(app->vbit_entry->text(), QStringLiteral("24973"));
    EXPECT_EQ(log_lines(),
              QStringList({"Calculated video bitrate: 24973 kb/s for target 30.0 MB"}));

    app->log_text->clear();
    // Target mode is off now, yet Calculate still works from the target. " 1e1 " reads as 10.0
    // once trimmed and "x" falls back to 192: 8388.6 - 192 = 8196.6, cut to 8196.
    app->use_target_var->setChecked(false);
    app->vbit_entry->setText("5000");
    app->target_entry->setText(" 1e1 ");
    app->abit_entry->setText("x");
    app->_calculate_bitrate();
    EXPECT_EQ(app->vbit_entry->text(), QStringLiteral("8196"));
    EXPECT_EQ(log_lines(), QStringList({"Calculated video bitrate: 8196 kb/s for target 10.0 MB"}));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(PreviewTest, ErrorBoxesEndTheHandlersWithNothingChanged) {
    const fs::path folder = dir_ / "a folder";
    fs::create_directory(folder);
    // The folder passes the check for an existing input and is turned down only by the probe. With
    // the target in words, Calculate has still asked ffprobe, and Preview raises no error because
    // it falls back to 30.0.
    const struct {
        const char* what;
        QString input;
        bool probe_fails;
        const char* target;
        const char* preview_box;  // nullptr: the preview shows its own box
        const char* calculate_box;
        bool probed;
    } cases[] = {
        {"empty", "", false, "30", "Please select a valid input file",
         "Please select a valid input file first", false},
        {"blank", " \t ", false, "30", "Please select a valid input file",
         "Please select a valid input file first", false},
        {"missing", q(dir_ / "gone.mov"), false, "30", "Please select a valid input file",
         "Please select a valid input file first", false},
        {"probe fails", q(clip_), true, "30", "ffprobe failed: not a media file",
         "ffprobe failed: not a media file", true},
        {"folder handed to the probe", q(folder), true, "30", "ffprobe failed: not a media file",
         "ffprobe failed: not a media file", true},
        {"target in words", q(clip_), false, "thirty", nullptr, "Invalid target MB", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the file left by an earlier case would make `probe_ran` true for an input
        // that never reached ffprobe.
        fs::remove(asked_);
        tools_.set("FAKE_EXIT_FFPROBE", c.probe_fails ? "1" : "0");
        tools_.set("FAKE_ERR_FFPROBE", c.probe_fails ? "not a media file\\n" : "");
        app->input_var->setText(c.input);
        app->target_entry->setText(c.target);
        dialogs.boxes.clear();
        app->_calculate_bitrate();
        EXPECT_EQ(boxes(), QStringList({QStringLiteral("error|Error|") + c.calculate_box}));
        // Has to be asked before `_preview`, which runs the probe as well and would hide what
        // Calculate did.
        EXPECT_EQ(probe_ran(), c.probed);
        dialogs.boxes.clear();
        app->_preview();
        if (c.preview_box) {
            EXPECT_EQ(boxes(), QStringList({QStringLiteral("error|Error|") + c.preview_box}));
        }
        // Checked after both handlers, so neither may have written a bitrate.
        EXPECT_EQ(app->vbit_entry->text(), QStringLiteral("8200"));
        EXPECT_EQ(drained_log(), QString());
    }
}

}  // namespace
}  // namespace tarvo::test
