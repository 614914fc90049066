/*
 * Runs the window's two browse actions with prepared dialog answers and checks the input and
 * folder fields, the log and the boxes shown. Each test queues its answer before calling the
 * action, since an empty queue counts as a cancel. Choosing a clip also fills the folder field and
 * probes the clip, so those tests need either the real ffmpeg and ffprobe or an arranged failure.
 * The FolderOf test checks the path rule on its own, without a window.
 */
#include <QDir>
#include <QLineEdit>
#include <filesystem>

#include "core/path_text.h"
#include "test_support.h"
#include "ui/folder_of.h"
#include "ui_fixture.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

QString text_of(const fs::path& path) { return QString::fromStdString(utf8_of(path)); }

using BrowseTest = UiTest;

TEST_F(BrowseTest, CancelledDialogsChangeNothingAndLogNothing) {
    app->input_var->setText(QStringLiteral("typed.mov"));
    app->folder_var->setText(QStringLiteral("/typed/folder"));
    // An empty answer stands for a cancelled dialog; the texts typed above would show it if a
    // cancel cleared a field.
    dialogs.file_answers.push_back(QString());
    dialogs.folder_answers.push_back(QString());
    app->_browse_input();
    app->_browse_folder();

    EXPECT_EQ(app->input_var->text(), QStringLiteral("typed.mov"));
    EXPECT_EQ(app->folder_var->text(), QStringLiteral("/typed/folder"));
    EXPECT_EQ(drained_log(), QString());
    // Stops the test here on a wrong count, because the checks below index both entries.
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("Select input video"));
    EXPECT_EQ(dialogs.asked[0].filters,
              QStringList({"Video files (*.mov *.mp4 *.mkv *.webm *.avi)", "All files (*.*)"}));
    EXPECT_EQ(dialogs.asked[1].title, QStringLiteral("Choose output folder"));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(BrowseTest, ChosenClipFillsInputAndItsFolderAndLogsWhatFfprobeSaw) {
    TempDir dir;
    const fs::path folder = dir / file_name("my clips: 'alerts'");
    fs::create_directory(folder);
    // 5.5 seconds at 2 frames a second are exactly 11 frames, so the log can be expected to say
    // "5.50s". The mpeg4 encoder stores yuv420p, which has no alpha and brings the second log
    // line. Spaces and quotes in the names show that the path reaches ffprobe in one piece.
    const fs::path clip =
        make_clip(folder / file_name("it's a \"clip\".mp4"),
                  "testsrc2=size=1920x1080:rate=2:duration=5.5", {"-c:v", "mpeg4"});
    app->folder_var->setText(QStringLiteral("/typed/before"));
    dialogs.file_answers.push_back(text_of(clip));
    app->_browse_input();

    EXPECT_EQ(app->input_var->text(), text_of(clip));
    EXPECT_EQ(app->folder_var->text(), text_of(folder));
    EXPECT_EQ(
        log_lines(),
        QStringList({"Detected: 5.50s, 1920x1080",
                     "[!] No alpha channel in the input (yuv420p): the output will be opaque"}));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(BrowseTest, FailedProbeIsAWarningAndTheFieldsStayFilled) {
    TempDir empty;
    const struct {
        const char* what;
        // The two cases hold objects of different types, so each is returned as a void pointer
        // with a deleter that knows its type. The owner lives for one round of the loop, and its
        // end restores the environment before the next case is arranged.
        std::function<std::unique_ptr<void, void (*)(void*)>()> arrange;
        const char* line;
    } cases[] = {
        {"ffprobe missing",
         [&] {
             return std::unique_ptr<void, void (*)(void*)>(
                 new ScopedPath(utf8_of(empty.path())),
                 [](void* p) { delete static_cast<ScopedPath*>(p); });
         },
         "[!] ffprobe failed: "},
        {"ffprobe refuses the file",
         [] {
             auto* tools = new FakeTools({"ffprobe"});
             // The expected log line has a single space after the colon, so the spaces that lead
             // this message must be trimmed.
             tools->set("FAKE_ERR", "  moov atom not found\\n");
             tools->set("FAKE_EXIT", "1");
             return std::unique_ptr<void, void (*)(void*)>(
                 tools, [](void* p) { delete static_cast<FakeTools*>(p); });
         },
         "[!] ffprobe failed: moov atom not found"},
    };
    for (const auto& c : cases) {
        // Both rounds use the same window; a line left from the first would break the count of
        // one.
        app->log_text->clear();
        const auto arranged = c.arrange();
        dialogs.file_answers.push_back(QStringLiteral("/nowhere/clip.mov"));
        app->_browse_input();
        EXPECT_EQ(app->input_var->text(), QStringLiteral("/nowhere/clip.mov")) << c.what;
        // The folder in the system's own form: "\\nowhere" on Windows.
        EXPECT_EQ(app->folder_var->text(), QDir::toNativeSeparators(QStringLiteral("/nowhere")))
            << c.what;
        const QStringList lines = log_lines();
        ASSERT_EQ(lines.size(), 1) << c.what;
        EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8(c.line))) << lines[0].toStdString();
        // The table gives no reason for the missing program, so this checks that some text follows
        // the prefix.
        EXPECT_GT(lines[0].size(), QString::fromUtf8("[!] ffprobe failed: ").size()) << c.what;
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The closing "/" must survive: a folder the user picks is not normalized, unlike one derived from
// a clip.
TEST_F(BrowseTest, ChosenFolderIsTakenExactlyAsReturned) {
    dialogs.folder_answers.push_back(QStringLiteral("/some/where/"));
    app->_browse_folder();
    EXPECT_EQ(app->folder_var->text(), QStringLiteral("/some/where/"));
    EXPECT_EQ(drained_log(), QString());
}

TEST(FolderOf, GivesTheContainingFolderInNormalForm) {
    const struct {
        const char* file;
        const char* folder;
    } cases[] = {
        {"/a/b/c.mov", "/a/b"}, {"c.mov", "."},    {"a/./b/c.mov", "a/b"},
        {"/c.mov", "/"},        {"a//b/c", "a/b"}, {"./c.mov", "."},
    };
    for (const auto& c : cases) EXPECT_EQ(folder_of(c.file), fs::path(c.folder)) << c.file;
#ifdef _WIN32
    // A share or a long path keeps its leading "\\": folded into one, it named a folder of
    // the current drive, where the output then went.
    const std::pair<const char*, const wchar_t*> shares[] = {
        {"\\\\NAS\\videos\\clip.mov", L"\\\\NAS\\videos"},
        {"//NAS/videos/clip.mov", L"\\\\NAS\\videos"},
        {"\\\\?\\C:\\alerts\\clip.mov", L"\\\\?\\C:\\alerts"},
    };
    // Compares the native text, because path equality treats "/" and "\\" as the same separator on
    // Windows.
    for (const auto& [file, folder] : shares) EXPECT_EQ(folder_of(file).native(), folder) << file;
#endif
}

}  // namespace
}  // namespace tarvo::test
