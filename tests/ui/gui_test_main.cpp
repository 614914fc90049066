#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

int main(int argc, char* argv[]) {
    // ctest sets these; test discovery at build time runs the binary without them.
    for (const char* name : {"QT_QPA_PLATFORM", "QT_QPA_OFFSCREEN_NO_GLX"}) {
        if (!qEnvironmentVariableIsSet(name)) {
            qputenv(name, name[12] == 'P' ? "offscreen" : "1");
        }
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
