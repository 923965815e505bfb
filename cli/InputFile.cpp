#include "InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

// Small enough to be converted while still in the processor's cache.
constexpr std::size_t kReadPiece = std::size_t{256} << 10;

// An unnamed temporary file in $TMPDIR or /tmp: nothing to remove on any
// exit, SIGKILL included. Where the filesystem has no unnamed files, a named
// one, unlinked at once. Returns the descriptor or -errno.
int OpenSpool() {
    const char* dir = std::getenv("TMPDIR");
    if (dir == nullptr || *dir == '\0') dir = "/tmp";
#ifdef O_TMPFILE
    const int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string pattern = std::string(dir) + "/mirelo-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named < 0) return -errno;
    ::unlink(pattern.c_str());
    return named;
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace

TInputFile::~TInputFile() {
    if (spoolFd_ >= 0) ::close(spoolFd_);
}

TFileResult TInputFile::Open(const std::string& path) {
    TOpenResult opened = OpenInput(path);
    if (!opened.Result.Ok()) return opened.Result;
    input_ = std::move(opened.Input);
    fd_ = input_.Descriptor();
    return {};
}

TFileResult TInputFile::Read(const std::function<void(std::string_view)>& onPiece, TPasses passes) {
    piece_.reset(new char[kReadPiece]);
    if (passes == TPasses::Two) {
        // A regular file at a known offset is read again where it is; anything
        // else (a pipe, a terminal) is copied aside as it is read.
        struct stat info {};
        const off_t at = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) ? ::lseek(fd_, 0, SEEK_CUR) : -1;
        if (at >= 0) {
            againFd_ = fd_;
            againAt_ = static_cast<std::uint64_t>(at);
        } else {
            spoolFd_ = OpenSpool();
            if (spoolFd_ < 0) {
                const int error = -spoolFd_;
                spoolFd_ = -1;
                return {TFileStatus::CannotOpen, error};
            }
            againFd_ = spoolFd_;
        }
    }
    for (;;) {
        const ssize_t n = ::read(fd_, piece_.get(), kReadPiece);
        if (n == 0) return {};
        if (n < 0) {
            if (errno == EINTR) continue;
            return {TFileStatus::CannotOpen, errno};
        }
        const std::string_view piece(piece_.get(), static_cast<std::size_t>(n));
        if (spoolFd_ >= 0)
            if (const int error = WriteAll(spoolFd_, piece)) return {TFileStatus::CannotOpen, error};
        size_ += piece.size();
        onPiece(piece);
    }
}

TFileResult TInputFile::ReadAgain(const std::function<void(std::string_view)>& onPiece) {
    for (std::uint64_t done = 0; done < size_;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadPiece, size_ - done));
        if (const int error = ReadAt(done, piece_.get(), want)) return {TFileStatus::CannotOpen, error};
        done += want;
        onPiece(std::string_view(piece_.get(), want));
    }
    return {};
}

int TInputFile::ReadAt(std::uint64_t offset, char* into, std::size_t size) const {
    while (size > 0) {
        const ssize_t n = ::pread(againFd_, into, size, static_cast<off_t>(againAt_ + offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // The input was cut short since it was first read.
        if (n == 0) return EIO;
        into += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}
