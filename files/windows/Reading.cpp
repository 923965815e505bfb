// Reading on Windows: a regular file, whole or streamed, and standard input.
// A name Windows opens as a device (a console, a port) is refused before it
// is opened, since it would be read until someone typed the end.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include "files/FileAccess.h"
#include "files/ReadAtOffset.h"
#include "files/WholeRead.h"
#include "files/WideNames.h"
#include "files/windows/Handles.h"
#include "files/windows/Names.h"

void TInputHandle::Close(int descriptor) noexcept { ::_close(descriptor); }

namespace {

// Opens a regular file for reading, sharing it as `share` says; a folder,
// device or pipe is refused.
TFileResult OpenRegular(const std::string& path, DWORD share, HANDLE& handle, TFileIdentity& identity,
                        std::uint64_t& size) {
    handle = INVALID_HANDLE_VALUE;
    if (path.empty()) return {TFileStatus::CannotOpen, ENOENT};
    const std::optional<std::wstring> wide = WideName(path);
    if (!wide) return {TFileStatus::CannotOpen, EILSEQ};
    if (IsDeviceName(*wide)) return {TFileStatus::NotRegularFile, 0};
    const std::wstring name = SystemName(*wide);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastFailure(TFileStatus::CannotOpen);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {TFileStatus::NotRegularFile, EISDIR};
    handle = ::CreateFileW(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastFailure(TFileStatus::CannotOpen);
    if (::GetFileType(handle) != FILE_TYPE_DISK || !IdentityOf(handle, identity, nullptr, &size)) {
        CloseHandleOnce(handle);
        return {TFileStatus::NotRegularFile, 0};
    }
    return {};
}

}  // namespace

TReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes) {
    HANDLE handle;
    TFileIdentity identity;
    std::uint64_t size = 0;
    if (const TFileResult opened = OpenRegular(path, FILE_SHARE_READ, handle, identity, size); !opened.Ok())
        return {opened, {}};
    const THandleCloser closer{handle};
    return ReadToEnd(size, maxBytes, [handle](char* buffer, std::size_t room, std::size_t& got) -> TFileResult {
        DWORD count = 0;
        if (!::ReadFile(handle, buffer, static_cast<DWORD>(std::min<std::size_t>(room, 1u << 30)), &count, nullptr))
            return LastFailure(TFileStatus::CannotOpen);
        got = count;
        return {};
    });
}

TOpenResult OpenInput(const std::string& path) {
    TOpenResult result;
    if (path.empty()) {
        const HANDLE in = HandleOf(0);
        if (in == INVALID_HANDLE_VALUE || in == nullptr) return {{TFileStatus::CannotOpen, EBADF}, {}};
        TFileIdentity identity;
        std::uint64_t size = 0;
        if (::GetFileType(in) == FILE_TYPE_DISK) IdentityOf(in, identity, nullptr, &size);
        result.Input = TInputHandle(0, false, 0, identity);
        return result;
    }
    HANDLE handle;
    TFileIdentity identity;
    std::uint64_t size = 0;
    // The window's Load denies other writers while it reads; a streamed input
    // lets them in, so that the output may be the input itself (-o IN IN):
    // the caller closes the input before the output replaces it.
    if (const TFileResult opened =
            OpenRegular(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, handle, identity, size);
        !opened.Ok())
        return {opened, {}};
    const int fd = DescriptorOf(handle, _O_RDONLY);
    if (fd < 0) return {{TFileStatus::CannotOpen, EMFILE}, {}};
    result.Input = TInputHandle(fd, true, size, identity);
    return result;
}

TFileIdentity IdentityOfFile(const std::string& path) {
    HANDLE handle;
    TFileIdentity identity;
    std::uint64_t size = 0;
    // Shared every way: a file open elsewhere, even for writing, is still
    // told apart.
    if (!OpenRegular(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, handle, identity, size).Ok())
        return {};
    CloseHandleOnce(handle);
    return identity;
}

TFileIdentity StandardOutputFile() {
    const HANDLE out = HandleOf(1);
    TFileIdentity identity;
    if (out != INVALID_HANDLE_VALUE && out != nullptr && ::GetFileType(out) == FILE_TYPE_DISK)
        IdentityOf(out, identity);
    return identity;
}

namespace {
// The C runtime's read takes an unsigned int count.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
}  // namespace

int ReadSome(int descriptor, char* into, std::size_t room, std::size_t& got) {
    // At the end of a pipe the C runtime reads 0, as read(2) does.
    const int n = ::_read(descriptor, into, static_cast<unsigned>(std::min(room, kMostAtOnce)));
    if (n < 0) return errno;
    got = static_cast<std::size_t>(n);
    return 0;
}

int ReadAt(int descriptor, std::uint64_t at, char* into, std::size_t size) {
    return ReadAllAt(at, into, size, [descriptor](std::uint64_t from, char* to, std::size_t room, std::size_t& got) {
        // No pread: the file is positioned first, and put back where it was.
        const long long was = ::_lseeki64(descriptor, 0, SEEK_CUR);
        if (was < 0 || ::_lseeki64(descriptor, static_cast<long long>(from), SEEK_SET) < 0) return errno;
        const int n = ::_read(descriptor, to, static_cast<unsigned>(std::min(room, kMostAtOnce)));
        const int readError = errno;
        if (::_lseeki64(descriptor, was, SEEK_SET) < 0) return errno;
        if (n < 0) return readError;
        got = static_cast<std::size_t>(n);
        return 0;
    });
}

std::int64_t RegularFilePosition(int descriptor) {
    if (::GetFileType(HandleOf(descriptor)) != FILE_TYPE_DISK) return -1;
    return ::_lseeki64(descriptor, 0, SEEK_CUR);
}

int CutBackTo(int descriptor, std::int64_t size) {
    if (const errno_t error = ::_chsize_s(descriptor, size); error != 0) return error;
    if (::_lseeki64(descriptor, size, SEEK_SET) < 0) return errno;
    return 0;
}

// NUL is a character device like the console; the console alone has a mode.
// Taken as not null, so a run never counts on what it wrote being dropped.
bool IsNullDevice(int) { return false; }
