/*
 * Turns system error codes into errno values and results, ties C runtime descriptors to handles,
 * and does whole writes and copies. WriteAllBytes and CopyStart both write through WriteAll, so
 * the test limit reaches them too. WriteAll and CopyStart return the system's code, 0 for success,
 * which Failure can map; Seek and Resize return a bool and leave the code to GetLastError.
 */
#include "files/windows/Handles.h"

#include "files/FileAccessTesting.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <new>

int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    // Codes without a case become EIO; Failure still keeps the exact one in SystemError.
    default:
        return EIO;
    }
}

TFileResult Failure(TFileStatus status, DWORD error) {
    TFileResult result{status, ErrnoOf(error)};
    result.SystemError = error;
    return result;
}

// Call this straight after the failing call: another system call in between may overwrite the
// thread's last error.
TFileResult LastFailure(TFileStatus status) { return Failure(status, ::GetLastError()); }

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

int DescriptorOf(HANDLE handle, int flags) {
    // Without _O_BINARY the runtime could turn each "\n" written through the descriptor into
    // "\r\n".
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) ::CloseHandle(handle);
    return fd;
}

void CloseFd(int& fd) noexcept {
    if (fd >= 0) ::_close(fd);
    fd = -1;
}

void CloseHandleOnce(HANDLE& handle) noexcept {
    // Windows calls report failure with either value, so neither is closed; the reset makes a
    // second call harmless.
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr) ::CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

bool IdentityOf(HANDLE handle, TFileIdentity& identity, DWORD* links, std::uint64_t* size) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return false;
    // The index comes in two 32-bit halves: high 1 and low 2 give 0x100000002. The cast must come
    // before the shift, which would otherwise be as wide as the type.
    identity = {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                true};
    if (links != nullptr) *links = info.nNumberOfLinks;
    if (size != nullptr) *size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

namespace {
// 0 means no limit.
std::atomic<std::uint64_t> writeLimit{0};

// The room left under the test's limit at the handle's position.
std::uint64_t RoomUnderLimit(HANDLE handle, std::uint64_t wanted) {
    const std::uint64_t limit = writeLimit.load();
    if (limit == 0) return wanted;
    LARGE_INTEGER at{};
    if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, &at, FILE_CURRENT)) return wanted;
    const auto position = static_cast<std::uint64_t>(at.QuadPart);
    // With limit 100 and position 90, a wanted 50 becomes 10; at 100 or beyond it is 0. The
    // comparison comes first because the unsigned subtraction would wrap past the limit.
    return position >= limit ? 0 : std::min(wanted, limit - position);
}
}  // namespace

void SetWriteLimitForTesting(unsigned long long bytes) { writeLimit.store(bytes); }

DWORD WriteAll(HANDLE handle, const char* data, std::uint64_t size) {
    while (size > 0) {
        const std::uint64_t room = RoomUnderLimit(handle, size);
        if (room == 0) return ERROR_DISK_FULL;
        // WriteFile counts in a DWORD, so a piece is at most 1 GiB: 3 GiB take at least three
        // rounds.
        const DWORD piece = static_cast<DWORD>(std::min<std::uint64_t>(room, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, data, piece, &written, nullptr)) return ::GetLastError();
        if (written == 0) return ERROR_DISK_FULL;
        data += written;
        size -= written;
    }
    return 0;
}

bool Seek(HANDLE handle, std::uint64_t at) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(at);
    return ::SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) != 0;
}

// SetEndOfFile cuts or extends at the current position, hence the seek; the position is left at
// the new end.
bool Resize(HANDLE handle, std::uint64_t size) { return Seek(handle, size) && ::SetEndOfFile(handle); }

DWORD CopyStart(HANDLE from, HANDLE to, std::uint64_t size) {
    constexpr DWORD kPiece = 1u << 20;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kPiece]);
    if (!buffer) return ERROR_NOT_ENOUGH_MEMORY;
    if (!Seek(from, 0) || !Seek(to, 0)) return ::GetLastError();
    while (size > 0) {
        DWORD got = 0;
        if (!::ReadFile(from, buffer.get(), static_cast<DWORD>(std::min<std::uint64_t>(kPiece, size)), &got, nullptr))
            return ::GetLastError();
        // The source ended before `size` bytes: without this check the loop would never finish.
        if (got == 0) return ERROR_HANDLE_EOF;
        if (const DWORD error = WriteAll(to, buffer.get(), got)) return error;
        size -= got;
    }
    return 0;
}

TFileResult WriteAllBytes(HANDLE handle, std::string_view bytes) {
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return {TFileStatus::WriteFailed, EBADF};
    if (const DWORD error = WriteAll(handle, bytes.data(), bytes.size()))
        return Failure(TFileStatus::WriteFailed, error);
    return {};
}

TFileResult WriteAllBytes(int descriptor, std::string_view bytes) { return WriteAllBytes(HandleOf(descriptor), bytes); }
