/*
 * Presses Start and Stop in the window while fake tools stand in for ffprobe and ffmpeg, then
 * judges the outcome by the dialog boxes, the log and what lies in the output folder. The fixture
 * points the window at a dummy clip and at a folder that does not exist yet. One test expects a
 * refusal before any encoding; the other two put an older output.webm in place and check that it
 * outlives a stop and gives way to a finished run.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/child_process.h"
#include "core/path_text.h"
#include "test_support.h"
#include "ui_fixture.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

bool any_pass_ran(const fs::path& args) {
    return read_file(args).find("-pass") != std::string::npos;
}

// Start with the stand-ins: a 10 s clip, and an ffmpeg that records what it was asked.
class StartChecksTheFolder : public UiTest {
  protected:
    void SetUp() override {
        tools_.set("FAKE_OUT_FFPROBE", "width=160\\nheight=90\\nduration=10.0\\n");
        tools_.set("FAKE_ARGS_FILE", utf8_of(dir_ / "args"));
        std::ofstream(clip_) << "x";
        UiTest::SetUp();
        app->input_var->setText(q(clip_));
        app->folder_var->setText(q(out_));
    }

    // Members are built in this order, so dir_ has to stay above the paths made from it.
    TempDir dir_;
    FakeTools tools_;
    const fs::path clip_ = dir_ / "clip.mov";
    const fs::path out_ = dir_ / "out";
};

TEST_F(StartChecksTheFolder, TooLittleFreeSpaceIsRefusedBeforeAnyPass) {
    const struct {
        const char* what;
        bool target_mode;
        // In steps of 1024: 100,000,000 MB / 1024 / 1024 = 95.4 TB, and (80,000,000 + 192) kb/s x
        // 10 s / 8 = 100,000,240,000 bytes = 93.1 GB.
        const char* needed;
    } cases[] = {
        // 100,000,000 MB: no disk of today holds it.
        {"target", true, "95.4 TB"},
        // 10 s at 80 Gb/s of video and 192 kb/s of audio.
        {"fixed bitrate", false, "93.1 GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        const fs::space_info space = fs::space(dir_.path());
        app->use_target_var->setChecked(c.target_mode);
        app->target_entry->setText(QStringLiteral("100000000"));
        app->vbit_entry->setText(QStringLiteral("80000000"));
        app->_start();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("Error"));
        const QString text = dialogs.boxes[0].text;
        // The free amount differs between machines, so the text is matched only up to it and after
        // it.
        EXPECT_TRUE(text.startsWith("Not enough free space in " + q(out_) + ": about " + c.needed +
                                    " needed, "))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(" free")) << text.toStdString();
        EXPECT_GT(space.available, 0u);
        EXPECT_FALSE(app->job_running());
        // is_empty() throws on a missing path, so this also needs Start to have created the
        // folder.
        EXPECT_TRUE(fs::is_empty(out_)) << "the unused output file was left";
        EXPECT_FALSE(any_pass_ran(dir_ / "args"));
    }
}

TEST_F(StartChecksTheFolder, AStopKeepsTheEarlierOutput) {
    tools_.set("FAKE_OUTPUT_BYTES", "4000");
    tools_.set("FAKE_MODE_PASS2", "hang");
    fs::create_directory(out_);
    std::ofstream(out_ / "output.webm") << "the earlier file";
    app->_start();
    // Pass 2 hangs, so the stop lands while an encode is under way.
    ASSERT_TRUE(wait_for([&] { return drained_log().contains(QStringLiteral("-pass 2")); }));
    app->_stop();
    ASSERT_TRUE(wait_for([&] { return app->start_btn->isEnabled(); }));
    EXPECT_EQ(read_file(out_ / "output.webm"), "the earlier file");
    // One entry means that no partial file stays beside the earlier one.
    EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 1);
    EXPECT_TRUE(log_lines().contains(QStringLiteral("[X] Conversion failed or stopped.")));
}

TEST_F(StartChecksTheFolder, AFinishedRunReplacesTheEarlierOutputAndNamesIt) {
    tools_.set("FAKE_OUTPUT_BYTES", "4000");
    fs::create_directory(out_);
    std::ofstream(out_ / "output.webm") << "the earlier file";
    app->_start();
    ASSERT_TRUE(wait_for([&] { return app->start_btn->isEnabled() && !app->job_running(); }));
    const QStringList lines = log_lines();
    // 4000 bytes / 1024 = 3.9 KB.
    EXPECT_TRUE(lines.contains("Success: " + q(out_ / "output.webm") + " (3.9 KB)"))
        << lines.join("\n").toStdString();
    EXPECT_EQ(fs::file_size(out_ / "output.webm"), 4000u);
    EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 1);
    // The encoder itself wrote beside the output, under a name of its own.
    const QStringList passes = lines.filter(QStringLiteral("$ ffmpeg"));
    ASSERT_EQ(passes.size(), 2);
    EXPECT_FALSE(passes[1].endsWith(q(out_ / "output.webm"))) << passes[1].toStdString();
    EXPECT_TRUE(passes[1].endsWith(QStringLiteral(".webm"))) << passes[1].toStdString();
}

}  // namespace
}  // namespace tarvo::test
