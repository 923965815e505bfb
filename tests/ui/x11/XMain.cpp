// The window's tests on an X server of their own, through Qt's xcb platform,
// inside the application object the program uses.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include "platform/Application.h"
#include "platform/Fonts.h"
#include "tests/ui/x11/XSession.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    TXSession session;
    if (!session.Ok()) {
        std::fprintf(stderr, "no X server: %s\n", session.Problem().c_str());
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QTemporaryDir settings;
    if (!settings.isValid()) return 1;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    TApplication application(argc, argv);
    InstallFontSubstitutions();
    application.LoadJapaneseTranslations();
    return RUN_ALL_TESTS();
}
