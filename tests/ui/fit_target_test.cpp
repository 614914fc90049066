#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_support.h"
#include "ui_fixture.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

// Start with the stand-in tools: ffprobe tells of a 10 s 1920x1080 clip, ffmpeg writes an
// output of a size the case picks. Whether the job got a size limit shows in its log: only
// a limited job looks at the size and runs its last pass again.
class FitTargetTest : public UiTest {
  protected:
    void SetUp() override {
        tools_.set("FAKE_OUT_FFPROBE", "width=1920\\nheight=1080\\nduration=10.0\\n");
        std::ofstream(clip_) << "x";
        UiTest::SetUp();
        prepare();
    }

    void prepare() {
        app->input_var->setText(q(clip_));
        app->folder_var->setText(q(dir_ / "out"));
    }

    QStringList start_and_finish() {
        app->_start();
        EXPECT_TRUE(wait_for([&] { return app->start_btn->isEnabled(); }));
        return log_lines();
    }

    TempDir dir_;
    FakeTools tools_;
    const fs::path clip_ = dir_ / "clip.mov";
};

TEST_F(FitTargetTest, BoxSitsOnTheAdvancedPageTickedByDefault) {
    QCheckBox* box = find<QCheckBox>("fit_target_var");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box, app->fit_target_var);
    EXPECT_EQ(box->text(), QStringLiteral("Keep the file at or under the target size"));
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(app->tab_advanced->isAncestorOf(box));
}

TEST_F(FitTargetTest, OnlyTargetModeWithTheBoxTickedLimitsTheJobToTheTarget) {
    const struct {
        const char* what;
        bool target_mode;
        bool fit;
        const char* target;
        const char* output_bytes;
        bool fitted;  // the job ran its last pass again
        bool ok;
    } cases[] = {
        {"over the target", true, true, "1.5", "1572865", true, false},
        {"exactly the target (1.5 x 1024 x 1024 bytes)", true, true, "1.5", "1572864", false, true},
        {"box unticked", true, false, "1.5", "1572865", false, true},
        {"fixed-bitrate mode", false, true, "1.5", "1572865", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app.reset();
        dialogs.boxes.clear();
        UiTest::SetUp();
        prepare();
        tools_.set("FAKE_OUTPUT_BYTES", c.output_bytes);
        app->use_target_var->setChecked(c.target_mode);
        app->fit_target_var->setChecked(c.fit);
        app->target_entry->setText(c.target);
        const QStringList lines = start_and_finish();
        const QString all = lines.join("\n");

        // The bitrate and the start lines are those of a job without the limit.
        ASSERT_GE(lines.size(), 2) << all.toStdString();
        EXPECT_EQ(lines[1], c.target_mode
                                ? QStringLiteral("Video: 1066 kb/s | Audio: 192 kb/s | "
                                                 "Two-pass: True | Speed: 1 | Row-mt: True")
                                : QStringLiteral("Video: 8200 kb/s | Audio: 192 kb/s | "
                                                 "Two-pass: True | Speed: 1 | Row-mt: True"))
            << all.toStdString();
        // One byte over: the two sizes are written with the decimals that tell them apart.
        EXPECT_EQ(lines
                      .filter(QStringLiteral(
                          "Output 1.500001 MB is over the target 1.500000 MB; encoding again at "))
                      .size(),
                  c.fitted ? 3 : 0)
            << all.toStdString();
        if (c.ok) {
            EXPECT_TRUE(lines.back().startsWith(QStringLiteral("Success: "))) << all.toStdString();
            EXPECT_EQ(app->status_var->text(), QStringLiteral("Ready"));
        } else {
            EXPECT_EQ(lines.back(), QStringLiteral("[X] Conversion failed or stopped."));
            EXPECT_EQ(app->status_var->text(), QStringLiteral("Error"));
        }
        // The stand-in's check of the output answers nothing: no transparency line.
        EXPECT_TRUE(lines.filter(QStringLiteral("Transparency")).isEmpty()) << all.toStdString();
    }
}

TEST_F(FitTargetTest, AStoppedFittingRunEndsAsFailed) {
    // Each pass 2 (the first and the extra runs) takes a second, so Stop lands in the first
    // extra run, which the bar names.
    tools_.set("FAKE_OUTPUT_BYTES", "2000000");
    tools_.set("FAKE_MODE_PASS2", "slow:50:20");
    app->target_entry->setText("1");
    app->_start();
    ASSERT_TRUE(wait_for([&] {
        app->_poll_log_queue();
        return app->progress_text->text().startsWith(QStringLiteral("Fitting 1 of 3"));
    }));
    app->_stop();
    ASSERT_TRUE(wait_for([&] { return app->start_btn->isEnabled(); }));
    const QStringList lines = log_lines();
    EXPECT_EQ(lines.back(), QStringLiteral("[X] Conversion failed or stopped."));
    EXPECT_EQ(lines.filter(QStringLiteral("(try 2 of 3)")).size(), 0)
        << lines.join("\n").toStdString();
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Error"));
    EXPECT_FALSE(app->progress_bar->isVisible());
}

}  // namespace
}  // namespace tarvo::test
