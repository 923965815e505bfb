/*
 * Opens a read-write scratch file that has no name left in the temporary folder: O_TMPFILE is
 * tried first, and where that is off or fails, a named file is made and unlinked at once. The
 * caller owns the returned descriptor and must close it.
 */
#include "files/posix/Scratch.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "files/FileAccessTesting.h"
#include "files/posix/Signals.h"

namespace {
std::atomic<bool> unnamedFilesAllowed{true};
}

void SetUnnamedTemporaryFilesForTesting(bool allowed) { unnamedFilesAllowed.store(allowed); }
bool UnnamedFilesAllowed() noexcept { return unnamedFilesAllowed.load(); }

std::string TemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? std::string(tmp) : std::string("/tmp");
}

int MakeScratchFile(int& error, std::string* used) {
    const std::string folder = TemporaryFolder();
    if (used != nullptr) *used = folder;
    error = 0;
    if (UnnamedFilesAllowed()) {
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        // The errno of a failed O_TMPFILE is dropped: the named way is tried whatever the reason,
        // and `error` tells only of that.
        if (fd >= 0) return fd;
    }
    // mkostemp makes its name with O_EXCL: a name planted in a shared
    // folder (a symlink too) is never opened, only skipped.
    std::string pattern = folder + "/.mirelo-XXXXXX";
    const TSignalsHeld held;
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    ::unlink(pattern.c_str());
    return fd;
}
