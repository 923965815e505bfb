// Temporary files on Linux: unnamed in the temporary folder, or named for
// no longer than it takes to remove the name.
#include "files/TemporaryFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "files/posix/Descriptors.h"
#include "files/posix/Signals.h"

TTemporaryFile::TTemporaryFile() noexcept = default;
TTemporaryFile::TTemporaryFile(TTemporaryFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
TTemporaryFile& TTemporaryFile::operator=(TTemporaryFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}
TTemporaryFile::~TTemporaryFile() { Close(); }

int TTemporaryFile::Descriptor() const noexcept { return fd_; }

int TTemporaryFile::Rewind() noexcept { return ::lseek(fd_, 0, SEEK_SET) < 0 ? errno : 0; }

int TTemporaryFile::Empty() noexcept {
    if (::ftruncate(fd_, 0) != 0) return errno;
    return Rewind();
}

void TTemporaryFile::Close() noexcept { CloseFd(fd_); }

std::string TemporaryFolderName() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? std::string(tmp) : std::string("/tmp");
}

TMadeTemporaryFile MakeTemporaryFile() {
    TMadeTemporaryFile made;
    made.Folder = TemporaryFolderName();
    if (UnnamedFilesAllowed()) {
        made.File.fd_ = ::open(made.Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (made.File.IsOpen()) return made;
    }
    // mkostemp makes its name with O_EXCL: a name planted in a shared
    // folder (a symlink too) is never opened, only skipped.
    std::string pattern = made.Folder + "/.mirelo-XXXXXX";
    const TSignalsHeld held;
    made.File.fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (!made.File.IsOpen()) {
        made.Errno = errno;
        return made;
    }
    ::unlink(pattern.c_str());
    return made;
}
