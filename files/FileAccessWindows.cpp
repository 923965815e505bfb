// The Windows side of FileAccess.h: the same contract with the system's own
// calls. Paths are UTF-8 (WideNames.h) and reach the system as UTF-16, so
// every name Windows can hold can be named, and no name is best-fit mapped
// to another (U+FF0F to "/", U+00A5 to "\\").
//
// A name that Windows opens as a device (nul.txt, COM1, aux) is refused
// before it is opened: writing to one would report success and lose the
// bytes, and opening a port or printer may wait or act. Only "NUL" itself
// is written into, as the null device people name to discard output, and a
// path in the \\.\ form names the device it says.
//
// Differences the system imposes: there are no unnamed files, so the new
// file has a short name beside the target until ReplaceFileW (which keeps
// the target's ACL, attributes and creation time) or MoveFileExW with
// MOVEFILE_WRITE_THROUGH puts it in place; a console control event (Ctrl+C,
// closing the console, logoff, shutdown) removes that name, a forced
// termination cannot. Scratch files are opened FILE_FLAG_DELETE_ON_CLOSE, so
// the system removes them however the process ends.
#include "FileAccess.h"
#include "FileAccessTesting.h"
#include "SaverSystem.h"
#include "WholeRead.h"
#include "WideNames.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace {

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
    default:
        return EIO;
    }
}

// A failure with the system's code kept beside its errno value: the
// window words it with the system's own text (FormatMessageW).
TFileResult Failure(TFileStatus status, DWORD error) {
    TFileResult result{status, ErrnoOf(error)};
    result.SystemError = error;
    return result;
}

TFileResult LastFailure(TFileStatus status) { return Failure(status, ::GetLastError()); }

// The name as the wide calls take it: a name whose full form is longer than
// the system's classic limit (MAX_PATH, less the room CreateDirectory keeps
// for a file name) gets the \\?\ prefix, so that no limit applies whether
// or not the system lets long names through by itself. Shorter names stay
// as they are, relative ones too. A name already in the \\?\ or \\.\ form
// is what it says.
std::wstring SystemName(const std::wstring& name) {
    if (name.starts_with(L"\\\\?\\") || name.starts_with(L"\\\\.\\")) return name;
    const DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0 || size < MAX_PATH - 12) return name;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return name;
    full.resize(length);
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The name with its folder: ReplaceFileW makes its own temporary file in the
// replaced file's folder, which a bare name ("out.txt") does not give on
// every implementation of it (Wine's fails).
std::wstring FullPath(const std::wstring& name) {
    std::vector<wchar_t> full(32768);
    const DWORD length = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return name;
    return std::wstring(full.data(), length);
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// A C runtime descriptor that owns the handle, so that callers may write(2)
// to it; closing it closes the handle.
int DescriptorOf(HANDLE handle, int flags) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) ::CloseHandle(handle);
    return fd;
}

void CloseFd(int& fd) {
    if (fd >= 0) ::_close(fd);
    fd = -1;
}

bool IdentityOf(HANDLE handle, TFileIdentity& identity, DWORD* links = nullptr, std::uint64_t* size = nullptr) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return false;
    identity = {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                true};
    if (links != nullptr) *links = info.nNumberOfLinks;
    if (size != nullptr) *size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

// The system's code of a failure, else 0.
DWORD WriteAll(HANDLE handle, const char* data, std::uint64_t size) {
    while (size > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<std::uint64_t>(size, 1u << 30));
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

bool Resize(HANDLE handle, std::uint64_t size) { return Seek(handle, size) && ::SetEndOfFile(handle); }

// Copies size bytes from the start of one file to the start of another;
// the system's code of a failure, else 0.
DWORD CopyStart(HANDLE from, HANDLE to, std::uint64_t size) {
    constexpr DWORD kPiece = 1u << 20;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kPiece]);
    if (!buffer) return ERROR_NOT_ENOUGH_MEMORY;
    if (!Seek(from, 0) || !Seek(to, 0)) return ::GetLastError();
    while (size > 0) {
        DWORD got = 0;
        if (!::ReadFile(from, buffer.get(), static_cast<DWORD>(std::min<std::uint64_t>(kPiece, size)), &got, nullptr))
            return ::GetLastError();
        if (got == 0) return ERROR_HANDLE_EOF;
        if (const DWORD error = WriteAll(to, buffer.get(), got)) return error;
        size -= got;
    }
    return 0;
}

// A scratch file that the system deletes when the process lets go of it,
// however the process ends.
HANDLE MakeScratchFile(DWORD& error) {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (::GetTempPathW(MAX_PATH + 1, folder) == 0 || ::GetTempFileNameW(folder, L"mlc", 0, name) == 0) {
        error = ::GetLastError();
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE handle = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
        ::DeleteFileW(name);
    }
    return handle;
}

// Names a console control event must remove.
std::mutex pendingMutex;
std::vector<std::wstring> pendingNames;

BOOL WINAPI RemovePendingNames(DWORD) {
    const std::lock_guard lock(pendingMutex);
    for (const std::wstring& name : pendingNames) ::DeleteFileW(name.c_str());
    return FALSE;  // the default handler ends the process
}

void Remember(const std::wstring& name) {
    const std::lock_guard lock(pendingMutex);
    pendingNames.push_back(name);
}

void Forget(const std::wstring& name) {
    const std::lock_guard lock(pendingMutex);
    pendingNames.erase(std::remove(pendingNames.begin(), pendingNames.end(), name), pendingNames.end());
}

}  // namespace

// ---- Reading ---------------------------------------------------------------------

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
    // A console or port would be read until someone typed the end.
    if (IsDeviceName(*wide)) return {TFileStatus::NotRegularFile, 0};
    const std::wstring name = SystemName(*wide);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastFailure(TFileStatus::CannotOpen);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {TFileStatus::NotRegularFile, EISDIR};
    handle = ::CreateFileW(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastFailure(TFileStatus::CannotOpen);
    if (::GetFileType(handle) != FILE_TYPE_DISK || !IdentityOf(handle, identity, nullptr, &size)) {
        ::CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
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
    struct TCloser {
        HANDLE handle;
        ~TCloser() { ::CloseHandle(handle); }
    } closer{handle};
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

TFileIdentity StandardOutputFile() {
    const HANDLE out = HandleOf(1);
    TFileIdentity identity;
    if (out != INVALID_HANDLE_VALUE && out != nullptr && ::GetFileType(out) == FILE_TYPE_DISK)
        IdentityOf(out, identity);
    return identity;
}

// ---- Saving ----------------------------------------------------------------------

void SetUnnamedTemporaryFilesForTesting(bool) {}
void SetRestoreFailsForTesting(bool) {}

void PrepareSignalsForSaving() {
    static std::once_flag once;
    std::call_once(once, [] { ::SetConsoleCtrlHandler(RemovePendingNames, TRUE); });
}

namespace {

class TWindowsSaver final : public TSaverSystem {
public:
    ~TWindowsSaver() override { Discard(false); }

    TFileResult Open(const std::string& path, TSpecialTarget special, TSaveMode& mode,
                     TFileIdentity& identity) override;
    int WriteAll(int descriptor, std::string_view bytes) override {
        writeError_ = ::WriteAll(HandleOf(descriptor), bytes.data(), bytes.size());
        return writeError_ == 0 ? 0 : ErrnoOf(writeError_);
    }
    std::uint32_t LastWriteError() const noexcept override { return writeError_; }
    TFileResult CloseDirect() override {
        if (::_close(std::exchange(Target, -1)) != 0) return {TFileStatus::WriteFailed, errno};
        return {};
    }
    TFileResult Replace() override { return Rename(); }

    std::wstring TargetName;
    DWORD writeError_ = 0;  // the system's code of the last failed WriteAll
    int Target = -1;        // the target opened for writing (a descriptor owning its handle)
    bool Created = false;
    TFileIdentity Identity;  // the target as opened, so that only the file made here is ever removed
    std::wstring TemporaryName;
    int Temporary = -1;
    int Scratch = -1;

    int Output(TSaveMode mode) const noexcept override {
        switch (mode) {
        case TSaveMode::Direct:
            return Target;
        case TSaveMode::Rename:
            return Temporary;
        case TSaveMode::InPlace:
            return Scratch;
        case TSaveMode::Closed:
            break;
        }
        return -1;
    }

    void DropTemporary() {
        CloseFd(Temporary);
        if (!TemporaryName.empty()) {
            ::DeleteFileW(TemporaryName.c_str());
            Forget(TemporaryName);
            TemporaryName.clear();
        }
    }

    void Discard(bool committed) noexcept override {
        DropTemporary();
        CloseFd(Scratch);
        if (Created && !committed) RemoveCreatedTarget();
        CloseFd(Target);
        Created = false;
    }

    // The open made an empty file at the name; it goes again, but only that
    // file: another run may have put its own output at the name meanwhile.
    // The file is checked and deleted through one handle, so nothing can
    // come between: a handle opened anew from the target's own handle while
    // that is open, else from the name and checked against the identity.
    void RemoveCreatedTarget() {
        const DWORD access = DELETE | FILE_READ_ATTRIBUTES;
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        const HANDLE handle = Target >= 0
                                  ? ::ReOpenFile(HandleOf(Target), access, share, 0)
                                  : ::CreateFileW(TargetName.c_str(), access, share, nullptr, OPEN_EXISTING,
                                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return;
        TFileIdentity now;
        std::uint64_t size = 0;
        if (IdentityOf(handle, now, nullptr, &size) && now.SameFileAs(Identity) && size == 0) {
            FILE_DISPOSITION_INFO dispose{};
            dispose.DeleteFile = TRUE;
            ::SetFileInformationByHandle(handle, FileDispositionInfo, &dispose, sizeof dispose);
        }
        ::CloseHandle(handle);
    }

    // A short name beside the target for the new file.
    bool MakeTemporary() {
        std::vector<wchar_t> full(32768);
        wchar_t* namePart = nullptr;
        const DWORD length =
            ::GetFullPathNameW(TargetName.c_str(), static_cast<DWORD>(full.size()), full.data(), &namePart);
        if (length == 0 || length >= full.size() || namePart == nullptr) return false;
        const std::wstring folder(full.data(), static_cast<std::size_t>(namePart - full.data()));
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            wchar_t name[32];
            std::swprintf(name, 32, L"~ml%08lx.tmp",
                          static_cast<unsigned long>(::GetTickCount() * 2654435761u + attempt));
            const std::wstring candidate = folder + name;
            Remember(candidate);
            const HANDLE handle = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN, nullptr);
            if (handle != INVALID_HANDLE_VALUE) {
                TemporaryName = candidate;
                Temporary = DescriptorOf(handle, 0);
                return Temporary >= 0;
            }
            const DWORD error = ::GetLastError();
            Forget(candidate);
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
        }
        return false;
    }

    TFileResult Rename() {
        if (!::FlushFileBuffers(HandleOf(Temporary))) return LastFailure(TFileStatus::WriteFailed);
        CloseFd(Temporary);
        CloseFd(Target);
        // ReplaceFileW keeps the target's ACL, attributes and creation time.
        const bool replaced = Created ? ::MoveFileExW(TemporaryName.c_str(), TargetName.c_str(),
                                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0
                                      : ::ReplaceFileW(TargetName.c_str(), TemporaryName.c_str(), nullptr,
                                                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
        if (!replaced) return LastFailure(TFileStatus::WriteFailed);
        Forget(TemporaryName);
        TemporaryName.clear();
        return {};
    }

    TFileResult RewriteInPlace(const std::string_view* bytes) override {
        const HANDLE target = HandleOf(Target);
        LARGE_INTEGER oldSize{};
        if (!::GetFileSizeEx(target, &oldSize)) return LastFailure(TFileStatus::WriteFailed);
        std::uint64_t newSize = 0;
        if (bytes != nullptr) {
            newSize = bytes->size();
        } else {
            LARGE_INTEGER scratchSize{};
            if (!::GetFileSizeEx(HandleOf(Scratch), &scratchSize)) return LastFailure(TFileStatus::WriteFailed);
            newSize = static_cast<std::uint64_t>(scratchSize.QuadPart);
        }
        // Reserve the room first: a full disk then fails before any old
        // byte is touched.
        FILE_ALLOCATION_INFO room{};
        room.AllocationSize.QuadPart =
            static_cast<LONGLONG>(std::max<std::uint64_t>(newSize, static_cast<std::uint64_t>(oldSize.QuadPart)));
        // A system that cannot reserve room is written unreserved, as a
        // filesystem without fallocate is on Linux.
        if (!::SetFileInformationByHandle(target, FileAllocationInfo, &room, sizeof room)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_CALL_NOT_IMPLEMENTED && error != ERROR_NOT_SUPPORTED &&
                error != ERROR_INVALID_FUNCTION && error != ERROR_INVALID_PARAMETER)
                return Failure(TFileStatus::WriteFailed, error);
        }
        // The old bytes, read through a second handle (the target is open
        // for writing only).
        const HANDLE old =
            ::ReOpenFile(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
        if (old == INVALID_HANDLE_VALUE) return LastFailure(TFileStatus::WriteFailed);
        DWORD error = 0;
        const HANDLE backup = MakeScratchFile(error);
        if (backup == INVALID_HANDLE_VALUE) {
            ::CloseHandle(old);
            return Failure(TFileStatus::WriteFailed, error);
        }
        error = CopyStart(old, backup, static_cast<std::uint64_t>(oldSize.QuadPart));
        ::CloseHandle(old);
        if (error == 0) {
            if (bytes != nullptr)
                error = Seek(target, 0) ? ::WriteAll(target, bytes->data(), bytes->size()) : ::GetLastError();
            else
                error = CopyStart(HandleOf(Scratch), target, newSize);
            if (error == 0 && !Resize(target, newSize)) error = ::GetLastError();
            if (error == 0 && !::FlushFileBuffers(target)) error = ::GetLastError();
            if (error != 0) {
                CopyStart(backup, target, static_cast<std::uint64_t>(oldSize.QuadPart));
                Resize(target, static_cast<std::uint64_t>(oldSize.QuadPart));
                ::FlushFileBuffers(target);
            }
        }
        ::CloseHandle(backup);
        return error == 0 ? TFileResult{} : Failure(TFileStatus::WriteFailed, error);
    }
};

TFileResult TWindowsSaver::Open(const std::string& path, TSpecialTarget special, TSaveMode& mode,
                                TFileIdentity& identity) {
    TWindowsSaver& s = *this;
    const std::optional<std::wstring> wide = WideName(path);
    if (!wide) return {TFileStatus::CannotCreate, EILSEQ};
    const bool nullDevice = IsNullDeviceName(*wide);
    if (IsDeviceName(*wide) && !(nullDevice && special == TSpecialTarget::WriteInto))
        return {special == TSpecialTarget::Refuse ? TFileStatus::NotRegularFile : TFileStatus::CannotCreate, 0};
    const bool devicePath = wide->starts_with(L"\\\\.\\") || wide->starts_with(L"//./");
    s.TargetName = SystemName(FullPath(*wide));
    const DWORD attributes = ::GetFileAttributesW(s.TargetName.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {special == TSpecialTarget::Refuse ? TFileStatus::NotRegularFile : TFileStatus::CannotCreate, EISDIR};
    // A read-only file is refused as Windows refuses to open it for writing.
    // Said here too: Wine run by root opens it, and only the later
    // ReplaceFileW would fail, after the new file was written.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return Failure(TFileStatus::CannotCreate, ERROR_ACCESS_DENIED);

    // Opened for writing as a redirection opens it, less the truncation:
    // the user's right to write decides.
    const HANDLE target =
        ::CreateFileW(s.TargetName.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target == INVALID_HANDLE_VALUE) return LastFailure(TFileStatus::CannotCreate);
    s.Created = ::GetLastError() != ERROR_ALREADY_EXISTS;
    s.Target = DescriptorOf(target, 0);
    if (s.Target < 0) return {TFileStatus::CannotCreate, EMFILE};
    if (::GetFileType(target) != FILE_TYPE_DISK) {
        s.Created = false;
        // Whatever else turns out to be a device or pipe was not asked for
        // by its device name: refused, since its bytes could vanish.
        if (special == TSpecialTarget::WriteInto && !nullDevice && !devicePath) return {TFileStatus::CannotCreate, 0};
        if (special == TSpecialTarget::Refuse) return {TFileStatus::NotRegularFile, 0};
        mode = TSaveMode::Direct;
        return {};
    }
    DWORD links = 1;
    IdentityOf(target, identity, &links);
    s.Identity = identity;
    if (links == 1 && s.MakeTemporary()) {
        mode = TSaveMode::Rename;
        return {};
    }
    s.DropTemporary();
    DWORD error = 0;
    const HANDLE scratch = MakeScratchFile(error);
    if (scratch == INVALID_HANDLE_VALUE) return Failure(TFileStatus::CannotCreate, error);
    s.Scratch = DescriptorOf(scratch, 0);
    mode = TSaveMode::InPlace;
    return {};
}

}  // namespace

std::unique_ptr<TSaverSystem> MakeSaverSystem() { return std::make_unique<TWindowsSaver>(); }
