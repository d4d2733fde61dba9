#include <gtest/gtest.h>

#include <QApplication>

#include "dialogs/Fonts.h"

// Widgets need an application object for the whole run; the harness sets
// QT_QPA_PLATFORM=offscreen.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    nv7::InstallFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
