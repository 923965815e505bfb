// Reading: a whole regular file for the window's Load, or an input opened
// for streaming for the command line, never blocking on a FIFO or device.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "files/FileAccess.h"
#include "files/posix/Descriptors.h"
#include "files/ReadAtOffset.h"
#include "files/WholeRead.h"

void TInputHandle::Close(int descriptor) noexcept { ::close(descriptor); }

namespace {

// Files of the kernel's own filesystems, whose "regular" files are made as
// they are read: their size says nothing (0), and some never end.
bool MayWaitForEver(int fd) {
    constexpr unsigned long kProc = 0x9FA0, kSysfs = 0x62656572, kDebugfs = 0x64626720, kTracefs = 0x74726163,
                            kSecurityfs = 0x73636673;
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return false;
    const auto type = static_cast<unsigned long>(info.f_type);
    return type == kProc || type == kSysfs || type == kDebugfs || type == kTracefs || type == kSecurityfs;
}

// Opens a regular file for reading without blocking: anything else is
// refused before it is opened (a FIFO without a writer would block, a device
// may act on being opened), and once open it is checked again, since the
// name may have changed in between.
TFileResult OpenRegular(const std::string& path, int& fd, struct stat& info) {
    fd = -1;
    if (path.empty()) return {TFileStatus::CannotOpen, ENOENT};
    if (::stat(path.c_str(), &info) != 0) return {TFileStatus::CannotOpen, errno};
    if (!S_ISREG(info.st_mode)) return {TFileStatus::NotRegularFile, S_ISDIR(info.st_mode) ? EISDIR : 0};
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return {TFileStatus::CannotOpen, errno};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        CloseFd(fd);
        return {TFileStatus::CannotOpen, error};
    }
    if (!S_ISREG(info.st_mode)) {
        CloseFd(fd);
        return {TFileStatus::NotRegularFile, 0};
    }
    // Reads of a file on disk never wait anyway; the flag is cleared so that
    // none of them can come back with EAGAIN on a filesystem that honours
    // it. A kernel's file (/proc/kmsg, a trace pipe) is "regular" yet may
    // wait for ever for more: it keeps the flag, and a read that would wait
    // fails with EAGAIN instead, so the file is refused, never waited on.
    if (!MayWaitForEver(fd)) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return {};
}

}  // namespace

TReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes) {
    int fd = -1;
    struct stat info {};
    if (const TFileResult opened = OpenRegular(path, fd, info); !opened.Ok()) return {opened, {}};
    const TFdCloser closer{fd};
    return ReadToEnd(static_cast<std::uint64_t>(info.st_size), maxBytes,
                     [fd](char* buffer, std::size_t room, std::size_t& got) -> TFileResult {
                         for (;;) {
                             const ssize_t n = ::read(fd, buffer, room);
                             if (n >= 0) {
                                 got = static_cast<std::size_t>(n);
                                 return {};
                             }
                             if (errno != EINTR) return {TFileStatus::CannotOpen, errno};
                         }
                     });
}

TOpenResult OpenInput(const std::string& path) {
    TOpenResult result;
    struct stat info {};
    if (path.empty()) {
        // Closed standard input must not read as an empty log: the next file
        // this process opens would get descriptor 0 and be read instead.
        if (::fstat(STDIN_FILENO, &info) != 0) return {{TFileStatus::CannotOpen, errno}, {}};
        const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
        if (flags < 0) return {{TFileStatus::CannotOpen, errno}, {}};
        if ((flags & O_ACCMODE) == O_WRONLY) return {{TFileStatus::CannotOpen, EBADF}, {}};
        if (S_ISDIR(info.st_mode)) return {{TFileStatus::NotRegularFile, EISDIR}, {}};
        std::uint64_t hint = 0;
        TFileIdentity identity;
        if (S_ISREG(info.st_mode)) {
            identity = IdentityOf(info);
            const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
            if (at >= 0 && info.st_size > at) hint = static_cast<std::uint64_t>(info.st_size - at);
        }
        result.Input = TInputHandle(STDIN_FILENO, false, hint, identity);
        return result;
    }
    int fd = -1;
    if (const TFileResult opened = OpenRegular(path, fd, info); !opened.Ok()) return {opened, {}};
    result.Input = TInputHandle(fd, true, static_cast<std::uint64_t>(info.st_size), IdentityOf(info));
    return result;
}

TFileIdentity IdentityOfFile(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return IdentityOf(info);
}

TFileIdentity StandardOutputFile() {
    struct stat info {};
    if (::fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return IdentityOf(info);
}

int ReadSome(int descriptor, char* into, std::size_t room, std::size_t& got) {
    for (;;) {
        const ssize_t n = ::read(descriptor, into, room);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR) return errno;
    }
}

int ReadAt(int descriptor, std::uint64_t at, char* into, std::size_t size) {
    return ReadAllAt(at, into, size, [descriptor](std::uint64_t from, char* to, std::size_t room, std::size_t& got) {
        for (;;) {
            const ssize_t n = ::pread(descriptor, to, room, static_cast<off_t>(from));
            if (n >= 0) {
                got = static_cast<std::size_t>(n);
                return 0;
            }
            if (errno != EINTR) return errno;
        }
    });
}

std::int64_t RegularFilePosition(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return ::lseek(descriptor, 0, SEEK_CUR);
}

int CutBackTo(int descriptor, std::int64_t size) {
    if (::ftruncate(descriptor, size) != 0) return errno;
    if (::lseek(descriptor, size, SEEK_SET) < 0) return errno;
    return 0;
}

bool IsNullDevice(int descriptor) {
    struct stat info {};
    return ::fstat(descriptor, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == makedev(1, 3);
}
