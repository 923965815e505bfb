// The testing pause of the whole-file read loop (WholeRead.h), the same on
// every system.
#include <atomic>
#include <chrono>
#include <thread>

#include "files/FileAccessTesting.h"
#include "files/WholeRead.h"

namespace {
std::atomic<unsigned> readPauseMs{0};
}  // namespace

void SetReadPauseForTesting(unsigned milliseconds) { readPauseMs.store(milliseconds); }

void PauseBeforeReadForTesting() {
    if (const unsigned pause = readPauseMs.load(); pause != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
}
