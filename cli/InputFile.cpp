#include "cli/InputFile.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// Small enough to be converted while still in the processor's cache.
constexpr std::size_t kReadPiece = std::size_t{256} << 10;

#ifdef _WIN32
std::string SpoolFolder() {
    char folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathA(MAX_PATH + 1, folder);
    return length == 0 || length > MAX_PATH ? std::string("%TEMP%") : std::string(folder, length);
}

// A temporary file in the user's temporary folder that the system deletes
// when the program lets go of it, however the program ends. Returns a
// descriptor in binary mode or -errno.
int OpenSpool() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (::GetTempPathW(MAX_PATH + 1, folder) == 0 || ::GetTempFileNameW(folder, L"mlc", 0, name) == 0) return -EIO;
    const HANDLE handle = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(name);
        return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? -ENOSPC
               : error == ERROR_ACCESS_DENIED                              ? -EACCES
                                                                           : -EIO;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return -EMFILE;
    }
    return fd;
}

// The C runtime's read and write take an unsigned int count.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const int n = ::_write(fd, bytes.data(), static_cast<unsigned>(std::min(bytes.size(), kMostAtOnce)));
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}
#else
// An unnamed temporary file in $TMPDIR or /tmp: nothing to remove on any
// exit, SIGKILL included. Where the filesystem has no unnamed files, a named
// one, unlinked at once. Returns the descriptor or -errno.
std::string SpoolFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir == nullptr || *dir == '\0' ? std::string("/tmp") : std::string(dir);
}

int OpenSpool() {
    const std::string folder = SpoolFolder();
    const char* dir = folder.c_str();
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
#endif

// A failure of the spool file is the temporary folder's, not the input's:
// the message must name the folder.
TFileResult SpoolFailure(int error) { return TInputFile::ScratchFailure(error); }

// Reads `size` bytes at `at` of fd, leaving its position where it was.
// Returns 0 or an errno; EIO when the file ends before.
int ReadAtOffset(int fd, std::uint64_t at, char* into, std::size_t size) {
    while (size > 0) {
#ifdef _WIN32
        // No pread: the file is positioned first, and put back where it
        // was, since a regular input read again may still be read on by
        // Next.
        const long long was = ::_lseeki64(fd, 0, SEEK_CUR);
        if (was < 0 || ::_lseeki64(fd, static_cast<long long>(at), SEEK_SET) < 0) return errno;
        const int n = ::_read(fd, into, static_cast<unsigned>(std::min(size, kMostAtOnce)));
        const int readError = errno;
        if (::_lseeki64(fd, was, SEEK_SET) < 0) return errno;
        if (n < 0) return readError;
#else
        const ssize_t n = ::pread(fd, into, size, static_cast<off_t>(at));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
#endif
        // The input was cut short since it was first read.
        if (n == 0) return EIO;
        into += n;
        at += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

TInputFile::~TInputFile() {
#ifdef _WIN32
    if (spoolFd_ >= 0) ::_close(spoolFd_);
    if (scratchFd_ >= 0) ::_close(scratchFd_);
#else
    if (spoolFd_ >= 0) ::close(spoolFd_);
    if (scratchFd_ >= 0) ::close(scratchFd_);
#endif
}

int TInputFile::MakeScratch() { return OpenSpool(); }

TFileResult TInputFile::ScratchFailure(int error) { return {TFileStatus::CannotOpen, error, SpoolFolder()}; }

void TInputFile::Close() noexcept {
    input_ = TInputHandle();
    fd_ = -1;
    if (againFd_ != spoolFd_) againFd_ = -1;
}

TFileResult TInputFile::Open(const std::string& path) {
    TOpenResult opened = OpenInput(path);
    if (!opened.Result.Ok()) return opened.Result;
    input_ = std::move(opened.Input);
    fd_ = input_.Descriptor();
    return {};
}

TFileResult TInputFile::Keep() {
    // A regular file at a known offset is read again where it is; anything
    // else is copied aside as it is read, from the piece at hand on.
#ifdef _WIN32
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
    const long long at = ::GetFileType(handle) == FILE_TYPE_DISK ? ::_lseeki64(fd_, 0, SEEK_CUR) : -1;
#else
    struct stat info {};
    const off_t at = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) ? ::lseek(fd_, 0, SEEK_CUR) : -1;
#endif
    if (at >= 0) {
        againFd_ = fd_;
        againAt_ = static_cast<std::uint64_t>(at) - size_;
        return {};
    }
    spoolFd_ = OpenSpool();
    if (spoolFd_ < 0) {
        const int error = -spoolFd_;
        spoolFd_ = -1;
        return SpoolFailure(error);
    }
    againFd_ = spoolFd_;
    keeping_ = true;
    if (size_ > 0)
        if (const int error = WriteAll(spoolFd_, std::string_view(piece_.get(), size_))) return SpoolFailure(error);
    return {};
}

TFileResult TInputFile::Next(std::string_view& piece) {
    if (!piece_) piece_.reset(new char[kReadPiece]);
    for (;;) {
#ifdef _WIN32
        // At the end of a pipe the C runtime reads 0, as read(2) does.
        const int n = ::_read(fd_, piece_.get(), static_cast<unsigned>(kReadPiece));
#else
        const ssize_t n = ::read(fd_, piece_.get(), kReadPiece);
#endif
        if (n < 0) {
            if (errno == EINTR) continue;
            // Reading back a temporary file of this program's own fails there.
            const int error = errno;
            return scratchFd_ >= 0 && fd_ == scratchFd_ ? SpoolFailure(error)
                                                        : TFileResult{TFileStatus::CannotOpen, error};
        }
        piece = std::string_view(piece_.get(), static_cast<std::size_t>(n));
        if (keeping_)
            if (const int error = WriteAll(spoolFd_, piece)) return SpoolFailure(error);
        size_ += piece.size();
        return {};
    }
}

TFileResult TInputFile::ReadAgain(const std::function<void(std::string_view)>& onPiece) {
    const std::uint64_t size = size_;
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadPiece, size - done));
        if (const int error = ReadAt(done, piece_.get(), want))
            return spoolFd_ >= 0 && againFd_ == spoolFd_ ? SpoolFailure(error)
                                                         : TFileResult{TFileStatus::CannotOpen, error};
        done += want;
        onPiece(std::string_view(piece_.get(), want));
    }
    return {};
}

int TInputFile::ReadAt(std::uint64_t offset, char* into, std::size_t size) const {
    return ReadAtOffset(againFd_, againAt_ + offset, into, size);
}

TScratchSpill::~TScratchSpill() {
#ifdef _WIN32
    if (fd_ >= 0) ::_close(fd_);
#else
    if (fd_ >= 0) ::close(fd_);
#endif
}

int TScratchSpill::Append(std::string_view bytes) {
    if (fd_ < 0) {
        const int fd = OpenSpool();
        if (fd < 0) return -fd;
        fd_ = fd;
    }
    return WriteAll(fd_, bytes);
}

int TScratchSpill::Read(std::uint64_t at, char* into, std::size_t size) {
    if (size == 0) return 0;
    return fd_ < 0 ? EIO : ReadAtOffset(fd_, at, into, size);
}

int TScratchSpill::Clear() {
    if (fd_ < 0) return 0;
#ifdef _WIN32
    if (::_chsize_s(fd_, 0) != 0 || ::_lseeki64(fd_, 0, SEEK_SET) < 0) return errno;
#else
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) < 0) return errno;
#endif
    return 0;
}
