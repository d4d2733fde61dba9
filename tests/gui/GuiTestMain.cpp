#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "dialogs/Fonts.h"

// Widgets need an application object for the whole run. Off-screen unless
// told otherwise, also while CTest lists the tests at build time.
int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every update of the window appends to the record file in the data
    // folder; the tests' records stay in a folder of their own.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    QApplication application(argc, argv);
    nv7::InstallFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
