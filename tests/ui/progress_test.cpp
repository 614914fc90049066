#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "core/path_text.h"
#include "test_support.h"
#include "ui/speed_spin_box.h"
#include "ui_fixture.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

// The bar with the stand-in ffmpeg printing the lines a case gives; ffprobe tells of a
// 10 s clip.
class ProgressTest : public UiTest {
  protected:
    void SetUp() override {
        tools_.set("FAKE_OUT_FFPROBE", "width=160\\nheight=90\\nduration=10.0\\n");
        std::ofstream(clip_) << "x";
        UiTest::SetUp();
        app->input_var->setText(q(clip_));
        app->folder_var->setText(q(dir_ / "out"));
        // Looked up afresh for each test's window, which owns both widgets; the pointers are not
        // to be deleted here.
        bar = find<QProgressBar>("progress_bar");
        text = find<QLabel>("progress_text");
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(text, nullptr);
    }

    // Qt counts a widget as visible only when its parents are shown too, so the window itself must
    // be on screen.
    bool shown() const { return bar->isVisible() && text->isVisible(); }

    // Waits until the label reads `want`, draining the log as the window would.
    bool wait_for_text(const QString& want) {
        return wait_for(
            [&] {
                // Reading the queue here makes the label move without waiting for the window's own
                // timing.
                app->_poll_log_queue();
                return text->text() == want;
            },
            20000);
    }

    void stop_and_finish() {
        app->_stop();
        // The Start button is enabled again when the run has ended, so this is the sign that a
        // next `_start` will be accepted.
        EXPECT_TRUE(wait_for([&] { return app->start_btn->isEnabled(); }));
    }

    TempDir dir_;
    FakeTools tools_;
    const fs::path clip_ = dir_ / "clip.mov";
    QProgressBar* bar = nullptr;
    QLabel* text = nullptr;
};

TEST_F(ProgressTest, HiddenWhileIdleAndBusyAtTheRightOfTheStatusBarOnceStarted) {
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(text->isVisible());
    EXPECT_FALSE(bar->isTextVisible());
    QStatusBar* status = app->statusBar();
    EXPECT_TRUE(status->isAncestorOf(bar));
    EXPECT_TRUE(status->isAncestorOf(text));
    EXPECT_EQ(text->property("tvStyle").toString(), QStringLiteral("Status"));

    // The first pass stays alive until it is stopped, so the layout can be measured during a run.
    tools_.set("FAKE_MODE_PASS1", "hang");
    app->_start();
    EXPECT_TRUE(shown());
    // Qt draws a bar whose minimum and maximum are both 0 as a busy indicator without a share.
    EXPECT_EQ(bar->maximum(), 0) << "busy until a pass says how far it is";
    EXPECT_EQ(text->text(), QString());
    // Positions are mapped into the window's coordinates, since each widget's own begin at 0. The
    // bar has to end within 40 pixels of the right edge, and the label has to lie between the
    // status text and the bar.
    const int bar_right = bar->mapTo(app.get(), QPoint(bar->width(), 0)).x();
    EXPECT_GT(bar_right, app->width() - 40);
    EXPECT_GT(text->mapTo(app.get(), QPoint(0, 0)).x(),
              app->status_var->mapTo(app.get(), QPoint(0, 0)).x());
    EXPECT_LE(text->mapTo(app.get(), QPoint(text->width(), 0)).x(),
              bar->mapTo(app.get(), QPoint(0, 0)).x());

    ASSERT_TRUE(wait_for_text(QStringLiteral("Pass 1 of 2")));
    stop_and_finish();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(text->isVisible());
    // A single run that is stopped ends on the same status as one that failed.
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Error"));
}

TEST_F(ProgressTest, ShowsThePassItsShareAndTimeLeftOnlyWhenTheyAreKnown) {
    const char* banner = "  Duration: 00:00:10.00, start: 0.000000, bitrate: 5 kb/s\\n";
    // 5 s of 10 s is 50%, or 500 of 1000, and the other 5 s at speed 1.0 take 0:05. Without a
    // speed only the time left is dropped: 2.5 s of 10 s is 250. Without a duration or a time the
    // bar stays busy. The probe reports 10 s in each case, so the share depends on the Duration
    // line that ffmpeg prints and not on the probe.
    const struct {
        const char* what;
        std::string out;
        const char* text;
        int maximum;
        int value;
    } cases[] = {
        {"all known", std::string(banner) + "frame=   50 fps=25 time=00:00:05.00 speed=1.0x\\r",
         "Pass 1 of 2 \u00b7 50% \u00b7 0:05 left", 1000, 500},
        {"speed unknown", std::string(banner) + "frame=   25 time=00:00:02.50 speed=N/A\\r",
         "Pass 1 of 2 \u00b7 25%", 1000, 250},
        {"duration unknown", "frame=   50 time=00:00:05.00 speed=1.0x\\r", "Pass 1 of 2", 0, 0},
        {"time unknown", std::string(banner) + "frame=   50 time=N/A speed=1.0x\\r", "Pass 1 of 2",
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tools_.set("FAKE_OUT_PASS1", c.out);
        tools_.set("FAKE_MODE_PASS1", "hang");
        app->_start();
        ASSERT_TRUE(wait_for_text(QString::fromUtf8(c.text))) << text->text().toStdString();
        // The last line of the pass has been read once the label shows it.
        EXPECT_EQ(bar->maximum(), c.maximum);
        // A busy bar has no meaningful value, so there is nothing to compare.
        if (c.maximum > 0) {
            EXPECT_EQ(bar->value(), c.value);
        }
        EXPECT_TRUE(shown());
        // The tools' settings are changed at the top of the next round, so the hanging run has to
        // be over by then.
        stop_and_finish();
        EXPECT_FALSE(shown());
    }
}

TEST_F(ProgressTest, ASuccessLeavesTheBarFullAndAFailureHidesIt) {
    // With one pass there is nothing to count, and the label says "Encoding" in place of the pass
    // number.
    const struct {
        bool two_pass;
        const char* text;
    } cases[] = {
        {true, "Pass 2 of 2 \u00b7 100%"},
        {false, "Encoding \u00b7 100%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        tools_.set("FAKE_OUTPUT_BYTES", "1000");
        app->twopass_var->setChecked(c.two_pass);
        app->_start();
        // Unlike `wait_for_text`, this does not drain the log queue by hand, so lines of the run
        // may still be waiting when it ends.
        ASSERT_TRUE(wait_for([&] { return app->start_btn->isEnabled(); }));
        EXPECT_EQ(app->status_var->text(), QStringLiteral("Ready"));
        EXPECT_TRUE(shown());
        EXPECT_EQ(text->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(bar->maximum(), 1000);
        EXPECT_EQ(bar->value(), 1000);
        // Lines of the finished run that the log view had not shown yet move it no more.
        QTest::qWait(100);
        EXPECT_EQ(text->text(), QString::fromUtf8(c.text));

        tools_.set("FAKE_OUTPUT_BYTES", "");
        // Takes away the successful run's result, so that the failing run and the next round do
        // not meet an old output.
        fs::remove(dir_ / "out" / "output.webm");
        // Every pass fails; the tool checks and the probes do not.
        tools_.set("FAKE_EXIT", "1");
        tools_.set("FAKE_EXIT_VERSION", "0");
        tools_.set("FAKE_EXIT_FFPROBE", "0");
        app->_start();
        EXPECT_TRUE(shown()) << "a new run shows it again";
        ASSERT_TRUE(wait_for([&] { return app->start_btn->isEnabled(); }));
        EXPECT_EQ(app->status_var->text(), QStringLiteral("Error"))
            << log_lines().join("\n").toStdString();
        EXPECT_FALSE(shown());
        // The settings outlast the round, and the next one begins with a run that has to succeed.
        tools_.set("FAKE_EXIT", "0");
    }
}

using RealProgressTest = UiTest;

TEST_F(RealProgressTest, ARealConversionMovesTheBarForwardAndAStopHidesIt) {
    TempDir dir;
    TempDir temp;
    // Stands in for no tool, so the real ffmpeg and ffprobe run. It is here for `set`, which
    // points the temporary directory at `temp`.
    FakeTools temp_only{std::vector<std::string>{}};
    temp_only.set(test::temp_dir_variable(), utf8_of(temp.path()));
    // 60 s at 25 frames a second makes 1500 frames, to leave time for two samples before the pass
    // is over.
    const fs::path clip =
        make_clip(dir / "long.mp4", "testsrc2=s=320x180:r=25:d=60", {"-c:v", "mpeg4", "-q:v", "5"});
    QProgressBar* bar = app->progress_bar;
    QLabel* text = app->progress_text;
    const auto shown = [&] { return bar->isVisible() && text->isVisible(); };
    app->input_var->setText(q(clip));
    app->_start();
    ASSERT_TRUE(shown());

    // Samples of the bar until two in the same pass show it moving on.
    QString phase;
    // The bar starts again from 0 in the second pass, so values are compared only within one
    // phase. If the first usable sample reads 40 in pass 1, a later 55 in pass 1 counts as
    // movement; a first sample in pass 2 only replaces the 40.
    int first = -1;
    bool moved = false;
    ASSERT_TRUE(wait_for(
        [&] {
            app->_poll_log_queue();
            // Skips a busy bar, one that has not left 0 and one that is already full, none of
            // which can show progress.
            if (bar->maximum() == 0 || bar->value() <= 0 || bar->value() >= bar->maximum()) {
                return false;
            }
            const QString now_phase = text->text().section(QStringLiteral(" \u00b7 "), 0, 0);
            if (now_phase != phase) {
                phase = now_phase;
                first = bar->value();
                return false;
            }
            // The time left comes once the encoder has run for a moment.
            moved = bar->value() > first && text->text().endsWith(QStringLiteral(" left"));
            return moved;
        },
        120000))
        << log_lines().join("\n").toStdString();
    EXPECT_TRUE(text->text().contains(QStringLiteral("% \u00b7 "))) << text->text().toStdString();
    EXPECT_TRUE(text->text().endsWith(QStringLiteral(" left"))) << text->text().toStdString();
    // The run has to end inside the test, because the encoder reads the clip from a local
    // directory that goes away with it.
    app->_stop();
    ASSERT_TRUE(wait_for([&] { return app->start_btn->isEnabled(); }));
    EXPECT_FALSE(shown());
    EXPECT_EQ(log_lines().back(), QStringLiteral("[X] Conversion failed or stopped."));
}

}  // namespace
}  // namespace tarvo::test
