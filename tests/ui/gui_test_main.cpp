#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>
#include <utility>

#include "ui/font_preload.h"

int main(int argc, char* argv[]) {
    // ctest sets these; test discovery at build time runs the binary without them.
    const std::pair<const char*, const char*> defaults[] = {
        {"QT_QPA_PLATFORM", "offscreen"},
        {"QT_QPA_OFFSCREEN_NO_GLX", "1"},
    };
    for (const auto& [name, value] : defaults) {
        if (!qEnvironmentVariableIsSet(name)) qputenv(name, value);
    }
    // The offscreen platform's own screen is 800 pixels square, smaller than the window's
    // first size; a desktop's screen lets remembered sizes come back as they went. Its
    // arguments are split at colons, so a drive letter is left out (the tests run on the
    // drive they were built on).
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QByteArray screen = TARVO_TEST_SCREEN;
        if (screen.size() > 2 && screen[1] == ':') screen.remove(0, 2);
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen);
    }
    // Started as the program starts.
    tarvo::FontPreload fonts;
    QApplication application(argc, argv);
    fonts.wait();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
