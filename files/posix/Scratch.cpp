/*
 * Tries each candidate folder in turn, first for a file that never has a name, then for a named
 * one unlinked while its descriptor stays open.
 */
#include "Scratch.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "FileAccessTesting.h"
#include "Signals.h"

namespace {
std::atomic<bool> unnamedFilesAllowed{true};
}

void SetUnnamedTemporaryFilesForTesting(bool allowed) { unnamedFilesAllowed.store(allowed); }
bool UnnamedFilesAllowed() noexcept { return unnamedFilesAllowed.load(); }

int MakeScratchFile(int& error, std::string* used) {
    std::vector<std::string> folders;
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') folders.emplace_back(tmp);
    folders.emplace_back("/tmp");
    error = 0;
    for (const std::string& folder : folders) {
        if (used != nullptr) *used = folder;
        if (UnnamedFilesAllowed()) {
            // Any failure here, such as a file system without O_TMPFILE, falls through to the
            // named file in the same folder.
            const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (fd >= 0) return fd;
        }
        std::string pattern = folder + "/.mirelo-XXXXXX";
        // Taken before the name exists, so a signal between mkostemp and unlink cannot leave it
        // behind.
        const TSignalsHeld held;
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::unlink(pattern.c_str());
            return fd;
        }
        // The folder the user chose is the one to blame.
        if (error == 0) error = errno;
    }
    // With TMPDIR=/a and both folders failing, the loop left "/tmp" here; "/a" matches the errno
    // kept.
    if (used != nullptr) *used = folders.front();
    return -1;
}
