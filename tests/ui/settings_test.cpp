/*
 * Tests of what one window leaves for the next: the form's fields, the folders its dialogs open
 * in, and its size, place and maximised state. The fixture reads the widgets into one list of
 * texts, so a whole window is compared in one step with the defaults or with the window before it.
 * A new window comes about in two ways: closing the old one first, which writes the settings file,
 * or dropping it, so that a file laid down by hand is what the next one reads. Damaged, locked and
 * oversized files and ill-fitting window places are covered too.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "core/path_text.h"
#include "ui/queue_page.h"
#include "ui/settings_store.h"
#include "ui/speed_spin_box.h"
#include "ui_fixture.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

// Lays down a settings file by hand. Binary mode keeps the bytes as given on Windows too, and the
// stream is a temporary, so the file is closed and complete before a window is built on it.
void write_bytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The order of the texts in remembered() is also the order of `defaults` and the meaning of the
// indexes in the broken-file test. A field added to one has to go into the others at the same
// place.
class RememberedSettingsTest : public UiTest {
  protected:
    // Everything the window remembers, as the widgets show it.
    QStringList remembered() const {
        const auto on = [](const QCheckBox* box) {
            return box->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
        };
        return {app->output_var->text(),
                app->folder_var->text(),
                on(app->keep_res_var),
                app->res_combo->currentText(),
                app->speed_spin->text(),
                on(app->use_target_var),
                app->target_entry->text(),
                app->vbit_entry->text(),
                app->abit_entry->text(),
                on(app->twopass_var),
                on(app->rowmt_var),
                on(app->fit_target_var),
                app->preset_combo->currentText(),
                QString::number(app->width()) + "x" + QString::number(app->height())};
    }

    // Closes the window as a user does and opens a new one on the same settings.
    void reopen() {
        // The close has to come first, as it is what writes the file. The old window is then
        // destroyed before SetUp builds the next, so nothing but the file links the two.
        app->close();
        app.reset();
        UiTest::SetUp();
    }

    // A window built afresh, without closing the one before (which would write the file).
    void rebuild() {
        app.reset();
        UiTest::SetUp();
    }

    // The folders the three file dialogs open in, each asked once and cancelled.
    QStringList dialog_folders() {
        // Earlier dialogs are forgotten, so the result holds just the three asked here, in the
        // order input, save folder, clips. The expected lists in the tests follow that order.
        dialogs.asked.clear();
        app->_browse_input();
        app->_browse_folder();
        app->_add_clips();
        QStringList folders;
        for (const auto& asked : dialogs.asked) folders << asked.folder;
        return folders;
    }

    const QStringList defaults{"output.webm",
                               "",
                               "on",
                               "Keep",
                               "1",
                               "on",
                               "30",
                               "8200",
                               "192",
                               "on",
                               "on",
                               "on",
                               "OBS (Balanced 30MB)",
                               "1100x760"};
};

// The three dialogs are opened and cancelled before the look for the file, so neither the start
// nor a cancelled dialog may create it. The close does, and a file full of defaults has to read
// back as those same defaults.
TEST_F(RememberedSettingsTest, TheFirstStartShowsTheDefaultsAndWritesNothingBeforeTheClose) {
    EXPECT_EQ(remembered(), defaults);
    EXPECT_EQ(dialog_folders(), QStringList({"", "", ""}));
    EXPECT_FALSE(fs::exists(settings_file()));
    EXPECT_FALSE(app->isMaximized());

    reopen();
    ASSERT_TRUE(fs::exists(settings_file()));
    EXPECT_EQ(remembered(), defaults) << "the defaults come back as they went";
    EXPECT_EQ(dialog_folders(), QStringList({"", "", ""}));
}

// Three different folders, one for each dialog, show that each dialog keeps a place of its own.
// The answers are queued just before the call that takes them.
TEST_F(RememberedSettingsTest, EverythingButTheInputIsWrittenOnCloseAndReadBackByANewWindow) {
    TempDir dir;
    const fs::path clips = dir / "clips";
    const fs::path out = dir / "out";
    const fs::path pack = dir / "pack";
    for (const fs::path& folder : {clips, out, pack}) fs::create_directories(folder);
    std::ofstream(clips / "a.mov") << "x";
    std::ofstream(pack / "b.mov") << "x";
    dialogs.file_answers.push_back(q(clips / "a.mov"));
    app->_browse_input();
    dialogs.folder_answers.push_back(q(out));
    app->_browse_folder();
    dialogs.files_answers.push_back({q(pack / "b.mov")});
    app->_add_clips();

    app->output_var->setText("alert, \"final\".webm");
    // Signs with a meaning in an INI file, blanks at both ends, a tab and an escape character: the
    // text has to come back exactly, neither trimmed nor read as syntax.
    app->folder_var->setText(" @odd;[name]=x\tnew\x1b ");
    app->keep_res_var->setChecked(false);
    app->res_combo->setCurrentText("1280x720");
    app->speed_spin->setValue(6);
    app->use_target_var->setChecked(false);
    app->target_entry->setText("12.5");
    app->vbit_entry->setText("4500");
    app->abit_entry->setText("96");
    app->twopass_var->setChecked(false);
    app->rowmt_var->setChecked(false);
    app->fit_target_var->setChecked(false);
    app->preset_combo->setCurrentText("Kick Alert (Small 12MB)");
    app->resize(1180, 820);
    app->move(37, 41);
    // A window system may apply a move later than the call, so the place is waited for. Closing
    // before that could store the old one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->pos() == QPoint(37, 41); }));
    const QStringList changed = remembered();
    // Without this check the comparison after reopening would also pass if none of the changes had
    // reached the widgets.
    ASSERT_NE(changed, defaults);

    reopen();
    EXPECT_EQ(remembered(), changed);
    EXPECT_EQ(app->pos(), QPoint(37, 41));
    EXPECT_EQ(app->input_var->text(), QString()) << "the input is not remembered";
    // Which fields can be edited has to follow from the boxes read back: with "keep resolution"
    // off the resolution list is open, and with the target off the video bitrate is open and the
    // target size closed.
    EXPECT_TRUE(app->res_combo->isEnabled());
    EXPECT_TRUE(app->vbit_entry->isEnabled());
    EXPECT_FALSE(app->target_entry->isEnabled());
    // The save folder dialog opens in the folder last chosen in it, although the folder field was
    // given another text since. The dialog's place is thus kept apart from the field.
    EXPECT_EQ(dialog_folders(), QStringList({q(clips), q(out), q(pack)}));

    // An INI file where the desktop keeps settings, which QSettings reads as such.
    QSettings file(QString::fromStdString(utf8_of(settings_file())), QSettings::IniFormat);
    EXPECT_EQ(file.status(), QSettings::NoError);
    EXPECT_EQ(file.value("form/audio_kbps").toString(), QStringLiteral("96"));
    EXPECT_EQ(file.value("form/output_name").toString(), QStringLiteral("alert, \"final\".webm"));
}

// Whatever a field holds, the file the window writes is one it reads again whole: no text of
// the window's makes it look damaged, which would cost every other setting.
TEST_F(RememberedSettingsTest, NamesOfAnyScriptComeBackWithEveryOtherSetting) {
    // Each pair holds the name typed and the name expected back. The two differ in the last two
    // rows, and the NUL row comes back as an empty field, not as the default name.
    const std::pair<QString, QString> names[] = {
        {QString::fromUtf8("Встреча@офис.webm"), QString::fromUtf8("Встреча@офис.webm")},
        {QString::fromUtf8("東京@night.webm"), QString::fromUtf8("東京@night.webm")},
        {QString::fromUtf8("🎬@final.webm"), QString::fromUtf8("🎬@final.webm")},
        {QString::fromUtf8("é@x, @y.webm"), QString::fromUtf8("é@x, @y.webm")},
        // The mark would be dropped on the way back; a NUL no read takes.
        {QString(QChar(0xFEFF)) + "@x.webm", QStringLiteral("@x.webm")},
        {QStringLiteral("a") + QChar(u'\0') + "b.webm", QString()},
    };
    for (const auto& [name, back] : names) {
        SCOPED_TRACE(name.toStdString());
        app->output_var->setText(name);
        // The speed stands for the other settings. It is 1 by default, so a 6 after reopening
        // shows that the file was not thrown out because of the name.
        app->speed_spin->setValue(6);
        reopen();
        EXPECT_EQ(app->output_var->text(), back);
        EXPECT_EQ(app->speed_spin->value(), 6);
        // The stored speed goes back to 1 before the next name, so the 6 expected there cannot be
        // left over from this turn.
        app->speed_spin->setValue(1);
        reopen();
    }
}

TEST_F(RememberedSettingsTest, AMaximisedWindowComesBackMaximisedAndKeepsItsNormalSize) {
    app->resize(1040, 700);
    app->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->isMaximized(); }));
    // Taken before the close, while the window is still there to ask. This is the size it had
    // before it was maximised.
    const QSize normal = app->normalGeometry().size();
    reopen();
    EXPECT_TRUE(app->isMaximized());
    // What the window goes back to when it is no longer maximised.
    QSettings file(QString::fromStdString(utf8_of(settings_file())), QSettings::IniFormat);
    // The file has to hold the normal size, not the maximised one, or the window would have
    // nothing smaller to go back to.
    EXPECT_EQ(QSize(file.value("window/width").toInt(), file.value("window/height").toInt()),
              normal);
}

TEST_F(RememberedSettingsTest, ASizeKeptOnALargerScreenIsHeldToThisOne) {
    const QRect room = app->screen()->availableGeometry();
    // The test needs a screen narrower than the 2560 stored below. On a wider one there would be
    // nothing to cut down.
    ASSERT_LT(room.width(), 2560);
    // The size is the same in each case and just the place differs, so the limit has to hold with
    // a usable place, an unusable one and none.
    const struct {
        const char* what;
        std::string window;
    } cases[] = {
        {"placed on this screen", "x=100\ny=50\n"},
        {"placed where no screen is now", "x=3000\ny=1500\n"},
        {"not placed", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(settings_file(), "[window]\nwidth=2560\nheight=1400\n" + c.window);
        rebuild();
        app->show();
        EXPECT_TRUE(app->isMaximized());
        EXPECT_TRUE(room.contains(app->frameGeometry()));
        // The size to go back to is cut as well: 2560x1400 becomes the size of the available area.
        EXPECT_EQ(app->normalGeometry().size(), room.size());
    }
}

TEST_F(RememberedSettingsTest, NothingInABrokenFileStopsTheStartAndEachBadValueGetsItsDefault) {
    std::string binary;
    // 7 and 256 share no factor, so each run of 256 steps gives each byte value once. The 4096
    // bytes are 16 such runs, with NULs and line breaks among them.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i * 7 % 256);
    // Lists within lists, which Qt's reader would decode one within the other until the stack
    // ran out: some 400 KB.
    std::string nested = "[form]\nspeed=3\nx=@Variant(";
    // One turn adds 17 characters, which makes 425,000 for the 25,000 turns. The tail added after
    // the loop ends in a zero count, which closes the nesting with an empty list.
    for (int i = 0; i < 25000; ++i) nested += "\\0\\0\\0\\t\\0\\0\\0\\x1";
    nested += "\\0\\0\\0\\t\\0\\0\\0\\0)\n";
    // An empty `read` asks for defaults throughout. That includes the huge file and the nested
    // value, although audio_kbps=64 and speed=3 stand in them in good form: such a file is passed
    // over as a whole.
    const struct {
        const char* what;
        std::string content;
        // The fields that do read, by their place in remembered(); every other one is default.
        std::vector<std::pair<int, QString>> read;
    } cases[] = {
        {"binary bytes", binary, {}},
        {"not INI at all", "{\"form\": {\"speed\": 3, \"output_name\": \"x.webm\"}}\n", {}},
        {"empty", "", {}},
        {"huge numbers",
         "[form]\nspeed=99999999999999999999999999\n[window]\nwidth=1000000000\nheight=-5\n"
         "x=99999999999\ny=-99999999999\n",
         {}},
        {"numbers out of range", "[form]\nspeed=9\n[window]\nwidth=0\nheight=700\n", {}},
        {"wrong types",
         "[form]\nkeep_resolution=maybe\ntwo_pass=1\nrow_mt=@Invalid()\n"
         "output_name=@ByteArray(abc)\nfolder=a, b, c\nresolution=1280X720\nspeed=3.5\n"
         "target_mb=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x6QImage\\0\\xff\\xff)\n"
         "video_kbps=@Rect(1 2 3 4)\n[presets]\nchosen=Nope\n[advanced]\nfit_target=TRUE\n",
         {}},
        {"a NUL and endless text",
         "[form]\noutput_name=a\\0red.webm\nfolder=" + std::string(5000, 'f') + "\n",
         {}},
        {"good values among bad ones",
         std::string("\x01\x02 garbage line\n[form]\naudio_kbps=128\nspeed=banana\nrow_mt=false\n"
                     "[[[\n=\nresolution=600x600\n"),
         {{8, "128"}, {10, "off"}}},
        {"huge file", "[form]\naudio_kbps=64\n" + std::string(2 * 1024 * 1024, '#'), {}},
        {"a value nested past the stack", nested, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(settings_file(), c.content);
        QElapsedTimer timer;
        timer.start();
        rebuild();
        // A generous limit that catches a start held up by the size or the nesting of a file, not
        // one that is a little slow.
        EXPECT_LT(timer.elapsed(), 10000);
        QStringList want = defaults;
        // For the case with good values among bad ones, index 8 is the audio bitrate, which
        // becomes 128, and index 10 is row-mt, which becomes "off". The other twelve texts stay at
        // their defaults.
        for (const auto& [index, value] : c.read) want[index] = value;
        EXPECT_EQ(remembered(), want);
        EXPECT_EQ(app->input_var->text(), QString());

        // The close replaces the damage with a file that reads back.
        app->abit_entry->setText("80");
        // 80 is neither the default of 192 nor a value from the table, so finding it again proves
        // that this close wrote the file and the new window read it.
        reopen();
        EXPECT_EQ(app->abit_entry->text(), QStringLiteral("80"));
        QSettings file(QString::fromStdString(utf8_of(settings_file())), QSettings::IniFormat);
        EXPECT_EQ(file.status(), QSettings::NoError);
        // The replacement must not carry the old content along: the largest cases are 425,000
        // bytes and more than 2 MB.
        EXPECT_LT(fs::file_size(settings_file()), 4096u);
    }
}

TEST_F(RememberedSettingsTest, ACloseThatChangesNothingLeavesTheFileAsItWas) {
    // Gives the window's own version of the file, which serves below both as a starting content
    // and as the result expected of a rewrite.
    reopen();
    const std::string written = read_file(settings_file());
    ASSERT_FALSE(written.empty());
    const struct {
        const char* what;
        std::string content;  // the file the window opens with
        bool rewritten;
    } cases[] = {
        {"what the window wrote", written, false},
        {"a key of no use beside it", written + "[old]\nkey=value\n", true},
        {"a value that does not read", written + "[form]\nspeed=banana\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The content is put under a window that is already open, so it is the close inside
        // reopen() that meets it and decides whether to write.
        write_bytes(settings_file(), c.content);
        // A mark no write by the window would keep: the file's inode.
        const auto marked = fs::last_write_time(settings_file());
        const fs::path mark = settings_file().string() + ".mark";
        // A second name for the same file. If the window puts a new file in its place, the two
        // names part; if it leaves the file alone, they stay equivalent.
        fs::create_hard_link(settings_file(), mark);
        reopen();
        EXPECT_EQ(fs::equivalent(settings_file(), mark), !c.rewritten);
        EXPECT_EQ(read_file(settings_file()), c.rewritten ? written : c.content);
        if (!c.rewritten) {
            // A write into the same file would keep the inode and could leave equal bytes, so the
            // time of the last write is compared too.
            EXPECT_EQ(fs::last_write_time(settings_file()), marked);
        }
        // The name has to be free again, as creating the hard link in the next turn would fail on
        // an existing one.
        fs::remove(mark);
    }
}

TEST_F(RememberedSettingsTest, TheCloseDoesNotWaitOnALockItCannotTake) {
    // A lock of QSettings' that is a folder is never cleared: its own wait has no end.
    const fs::path lock = settings_file().string() + ".lock";
    // This also makes the settings folder itself, so the file missing at the end is due to the
    // lock and not to a missing folder.
    fs::create_directories(lock);
    rebuild();
    app->abit_entry->setText("80");
    app->close();
    EXPECT_FALSE(app->isVisible());
    // The settings are given up for this close: the window goes away and no file is written. A
    // close that waited for the lock would show as a test that never ends.
    EXPECT_FALSE(fs::exists(settings_file()));
    fs::remove(lock);
}

TEST_F(RememberedSettingsTest, ASettingsPathThatIsNoFileIsLeftAlone) {
    // A folder, and a pipe that would block any reader: the window opens with the defaults
    // and its close writes nothing over them.
    fs::create_directories(settings_file().parent_path());
    const fs::path pipe = settings_file();
    // Where no pipe can be made, this half is left out and the test goes on with the folder.
    if (make_fifo(pipe)) {
        rebuild();
        EXPECT_EQ(remembered(), defaults);
        app->close();
        EXPECT_TRUE(fs::is_fifo(pipe));
        // The pipe has to go, because the folder of the second half takes the same path.
        fs::remove(pipe);
    }

    fs::create_directories(settings_file());
    rebuild();
    EXPECT_EQ(remembered(), defaults);
    app->close();
    EXPECT_TRUE(fs::is_directory(settings_file()));
}

#ifndef _WIN32
// Needs no window, just the environment. The XDG rules ask for an absolute path in
// XDG_CONFIG_HOME, so the three values in the loop lead to .config under HOME, while the absolute
// one after it is used.
TEST(RememberedSettingsFile, ARelativeConfigHomeDoesNotCount) {
    TempDir home;
    ScopedEnv home_env("HOME", utf8_of(home.path()));
    const QString in_home = q(home.path()) + "/.config/Alvenna/Tarvo Studio.conf";
    for (const char* config_home : {"relative/cfg", "", "./cfg"}) {
        ScopedEnv config_env("XDG_CONFIG_HOME", config_home);
        EXPECT_EQ(remembered_settings_file(), in_home) << config_home;
    }
    ScopedEnv config_env("XDG_CONFIG_HOME", utf8_of(home / "cfg"));
    EXPECT_EQ(remembered_settings_file(), q(home / "cfg") + "/Alvenna/Tarvo Studio.conf");
}
#endif

TEST_F(RememberedSettingsTest, AWindowPlaceOffEveryScreenIsNotTaken) {
    write_bytes(settings_file(), "[window]\nx=-30000\ny=-30000\nwidth=1000\nheight=700\n");
    rebuild();
    // The stored size is good and has to be kept even though the place stored with it is refused.
    EXPECT_EQ(app->size(), QSize(1000, 700));
    // Where the window lands instead is up to the system, so the limit is loose: it just has to be
    // far from -30000.
    EXPECT_GT(app->pos().x(), -2000);
    EXPECT_GT(app->pos().y(), -2000);

    // Below the window's minimum size, the minimum is taken.
    write_bytes(settings_file(), "[window]\nwidth=300\nheight=200\n");
    rebuild();
    EXPECT_EQ(app->size(), app->minimumSize());
}

}  // namespace
}  // namespace tarvo::test
