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
    // Started as the program starts.
    tarvo::FontPreload fonts;
    QApplication application(argc, argv);
    fonts.wait();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
