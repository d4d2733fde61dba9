#include <gtest/gtest.h>

#include <QApplication>

#include "dialogs/Fonts.h"

// Widgets need an application object for the whole run. Off-screen unless
// told otherwise, also while CTest lists the tests at build time.
int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    nv7::InstallFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
