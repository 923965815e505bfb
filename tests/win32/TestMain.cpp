// COM (the picture, the dialogs) and the window class, once for the suite.
#include <gtest/gtest.h>

#include <objbase.h>

#include "win32/Unit1.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    RegisterFormClass(::GetModuleHandleW(nullptr));
    const int result = RUN_ALL_TESTS();
    ::CoUninitialize();
    return result;
}
