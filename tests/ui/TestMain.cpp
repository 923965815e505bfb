// Runs the window's tests inside the application object the program uses, so
// that its error box, fonts and translations are the real ones.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/Application.h"
#include "platform/Fonts.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest discovery at build time) needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // Qt's file dialog keeps its folder, history and column widths in the
    // user's QtProject.conf and starts from them the next time: the tests
    // start from none and leave none behind.
    QTemporaryDir settings;
    if (!settings.isValid()) return 1;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    TApplication application(argc, argv);
    InstallFontSubstitutions();
    application.LoadJapaneseTranslations();
    return RUN_ALL_TESTS();
}
