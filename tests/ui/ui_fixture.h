#pragma once

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>

#include "answering_dialogs.h"
#include "core/path_text.h"
#include "test_support.h"
#include "ui/app.h"

namespace tarvo::test {

// A shown window whose dialogs the test answers. Its remembered settings live in a folder of
// the test's own (XDG_CONFIG_HOME), so none pass between tests or into the user's.
class UiTest : public ::testing::Test {
  protected:
    void SetUp() override;

    // Where the window keeps its settings during this test.
    std::filesystem::path settings_file() const;

    template <class W>
    W* find(const char* name) const {
        return app->findChild<W*>(QString::fromLatin1(name));
    }

    // Everything in the log view once every queued entry has been drained.
    QString drained_log();
    // The log view's lines, without the empty one after the last line feed.
    QStringList log_lines();

    // The boxes shown so far, each as "kind|title|text".
    QStringList boxes() const;

    // Each row of the Queue tab's list as "clip|status|output".
    QStringList queue_rows() const;

    TempDir config_home;
    ScopedEnv config_home_env{"XDG_CONFIG_HOME", utf8_of(config_home.path())};
    AnsweringDialogs::Record dialogs;
    std::unique_ptr<App> app;
};

// A path as the window's fields hold it.
QString q(const std::filesystem::path& path);

// Runs the event loop until `done` holds or `timeout_ms` has passed; whether it holds.
bool wait_for(const std::function<bool()>& done, int timeout_ms = 60000);

}  // namespace tarvo::test

// Readable QStrings in GoogleTest's failure messages.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QStringList& list, std::ostream* out);
