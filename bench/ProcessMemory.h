// The memory of the Win32 benchmarks' own process: the working set and its
// peak, which under Wine (a Linux process) can be reset between steps.
#pragma once

#include <windows.h>

#include <psapi.h>

// Resets the peak of resident memory through /proc/self/clear_refs where
// the program runs under Wine; elsewhere the peak stays the process's so far.
inline void ResetPeak() {
    const HANDLE file = ::CreateFileW(L"Z:\\proc\\self\\clear_refs", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, "5", 1, &written, nullptr);
    ::CloseHandle(file);
}

inline PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters;
}
