/*
 * Wraps the raw POSIX calls so that callers get 0 or an errno and need not handle interrupted or
 * partial transfers themselves. WriteAll moves the descriptor's position, while CopyStart works at
 * explicit offsets and leaves both positions alone. Neither undoes a partial write: after a
 * failure the output may hold some of the bytes.
 */
#include "files/posix/Descriptors.h"

#include "files/FileAccessTesting.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

namespace {
std::atomic<bool> unnamedFilesAllowed{true};
}

void SetUnnamedTemporaryFilesForTesting(bool allowed) { unnamedFilesAllowed.store(allowed); }
bool UnnamedFilesAllowed() noexcept { return unnamedFilesAllowed.load(); }

void CloseFd(int& fd) noexcept {
    // Resetting fd to -1 makes a second call harmless, as when TOldBytesCopy's destructor follows
    // an earlier close.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

TFileIdentity IdentityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true};
}

// An inode number is unique only within its device, so both must match.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int Sync(int fd) {
    if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS) return 0;
    return errno;
}

int WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write that takes nothing would loop forever: a full disk.
        if (n == 0) return ENOSPC;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int CopyStart(int from, int to, std::uint64_t size) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    // Without nothrow a lack of memory would throw instead of coming back as an errno.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kPiece]);
    if (!buffer) return ENOMEM;
    std::uint64_t at = 0;
    while (at < size) {
        // The last piece is cut to what remains: 2.5 MiB goes as 1, 1 and 0.5 MiB.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - at));
        const ssize_t got = ::pread(from, buffer.get(), want, static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return EIO;  // the file shrank under us
        std::size_t done = 0;
        // pwrite may take less than was read, so the rest follows at at + done before the next
        // read overwrites the buffer.
        while (done < static_cast<std::size_t>(got)) {
            const ssize_t n =
                ::pwrite(to, buffer.get() + done, static_cast<std::size_t>(got) - done, static_cast<off_t>(at + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (n == 0) return ENOSPC;  // as WriteAll: a write that takes nothing
            done += static_cast<std::size_t>(n);
        }
        at += static_cast<std::uint64_t>(got);
    }
    return 0;
}

// The longest text is 14 characters plus 11 for an int and the ending null, 26 of the 40 bytes.
TFdPath::TFdPath(int fd) { std::snprintf(Text, sizeof Text, "/proc/self/fd/%d", fd); }

TFileResult WriteAllBytes(int descriptor, std::string_view bytes) {
    if (const int error = WriteAll(descriptor, bytes.data(), bytes.size())) return {TFileStatus::WriteFailed, error};
    return {};
}
