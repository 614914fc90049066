/*
 * Runs one conversion from the Browse click to the finished file, with real encoding, then checks
 * the log, the message box and the output itself. The steps depend on each other: the dialog's
 * answer must be queued before the click, and the results are read only once the Start button is
 * enabled again.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>

#include "core/path_text.h"
#include "test_support.h"
#include "ui/speed_spin_box.h"
#include "ui_fixture.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

using EndToEnd = UiTest;

// The whole road with the real tools: pick a clip with transparency, keep the default form
// (speed 8 only, to keep the encode short) and press Start Conversion.
TEST_F(EndToEnd, DefaultFormEncodesTwoPassesAndKeepsTheAlpha) {
    TempDir work;
    TempDir temp;
    // With an empty list no tool is replaced; the object only sets the temporary folder, so that
    // leftovers can be looked for at the end.
    FakeTools temp_only{std::vector<std::string>{}};
    temp_only.set(test::temp_dir_variable(), utf8_of(temp.path()));
    // The alpha rises from left to right and shifts with time: at the start it is 0 at the left
    // edge and about 127 in the middle. A sine tone gives the audio track checked below.
    const fs::path clip = make_clip(
        work / "alert clip.mkv",
        "testsrc2=s=160x90:r=10:d=1,format=yuva420p,"
        "geq=lum='lum(X,Y)':cb='cb(X,Y)':cr='cr(X,Y)':a='clip(255*X/W+100*sin(T*6),0,255)'",
        {"-f", "lavfi", "-i", "sine=d=1", "-c:v", "ffv1", "-c:a", "flac", "-shortest"});

    dialogs.file_answers.push_back(QString::fromStdString(utf8_of(clip)));
    QTest::mouseClick(app->browse_input_btn, Qt::LeftButton);
    app->speed_spin->findChild<QLineEdit*>()->setText("8");
    QTest::mouseClick(app->start_btn, Qt::LeftButton);
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Running\u2026"));
    ASSERT_TRUE(wait_for([&] { return app->start_btn->isEnabled(); }, 300000));

    const fs::path out = work / "output.webm";
    const QStringList lines = log_lines();
    ASSERT_TRUE(fs::exists(out)) << lines.join("\n").toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression("^\\$ ffmpeg .*-pass 1 ")).size(), 1);
    EXPECT_EQ(lines.filter(QRegularExpression("^\\$ ffmpeg .*-pass 2 ")).size(), 1);
    // The checks below index the last two lines, so fewer must end the test here.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.back(), QStringLiteral("Transparency: kept"));
    // The size is captured because the message box must show the very same text.
    const QRegularExpression success(
        "^Success: " + QRegularExpression::escape(QString::fromStdString(utf8_of(out))) +
        " \\(([0-9.]+ (B|KB))\\)$");
    const QRegularExpressionMatch match = success.match(lines[lines.size() - 2]);
    ASSERT_TRUE(match.hasMatch()) << lines[lines.size() - 2].toStdString();
    EXPECT_EQ(boxes(), QStringList({"info|Done|Finished. Output size: " + match.captured(1)}));
    EXPECT_EQ(app->status_var->text(), QStringLiteral("Ready"));
    EXPECT_FALSE(app->stop_btn->isEnabled());

    const auto stream = probe_stream(out);
    EXPECT_EQ(stream.at("codec_name"), "vp9");
    EXPECT_EQ(stream.at("TAG:ALPHA_MODE"), "1");
    EXPECT_TRUE(has_audio_stream(out, "opus"));
    // The tag only announces transparency; decoding a pixel below 255 proves that it was kept.
    EXPECT_LT(min_decoded_alpha(out), 255);
    for (const auto& entry : fs::directory_iterator(temp.path())) {
        ADD_FAILURE() << "statistics left behind: " << entry.path();
    }
}

}  // namespace
}  // namespace tarvo::test
