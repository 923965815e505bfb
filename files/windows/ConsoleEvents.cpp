/*
 * Lets a console event end the program only while no TEventsHeld is alive, after deleting the
 * names still registered. One mutex guards the names, the holder count and the ending flag, and
 * the destructor of a holder wakes the waiting handler to look at the count again.
 * PrepareSignalsForSaving must have run, or no handler is there to wait.
 */
#include "files/windows/ConsoleEvents.h"

#include "files/windows/Handles.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

std::mutex eventsMutex;
std::condition_variable released;
std::vector<std::wstring> pendingNames;
int holders = 0;
bool ending = false;

// The exit status Windows gives a console program that Ctrl+C ends.
constexpr UINT kControlCExit = 0xC000013A;

BOOL WINAPI OnConsoleEvent(DWORD) {
    {
        std::unique_lock lock(eventsMutex);
        released.wait(lock, [] { return holders == 0; });
        // Set under the mutex: a holder that comes between here and ExitProcess then sleeps
        // instead of starting a rewrite.
        ending = true;
        for (const std::wstring& name : pendingNames) ::DeleteFileW(name.c_str());
        pendingNames.clear();
    }
    ::ExitProcess(kControlCExit);
}

}  // namespace

void RememberPendingName(const std::wstring& name) {
    const std::lock_guard lock(eventsMutex);
    pendingNames.push_back(name);
}

void ForgetPendingName(const std::wstring& name) {
    const std::lock_guard lock(eventsMutex);
    pendingNames.erase(std::remove(pendingNames.begin(), pendingNames.end(), name), pendingNames.end());
}

TEventsHeld::TEventsHeld() {
    std::unique_lock lock(eventsMutex);
    // The program is being ended: nothing new may start.
    if (ending) {
        lock.unlock();
        ::Sleep(INFINITE);
    }
    ++holders;
}

TEventsHeld::~TEventsHeld() {
    {
        const std::lock_guard lock(eventsMutex);
        --holders;
    }
    released.notify_all();
}

void PrepareSignalsForSaving() {
    static std::once_flag once;
    std::call_once(once, [] { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); });
}
