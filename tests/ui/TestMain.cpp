// Runs the window's tests inside the application object the program uses, so
// that its error box, fonts and translations are the real ones.
#include <gtest/gtest.h>

#include "Application.h"
#include "Fonts.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest discovery at build time) needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    TApplication application(argc, argv);
    InstallFontSubstitutions();
    application.LoadJapaneseTranslations();
    return RUN_ALL_TESTS();
}
