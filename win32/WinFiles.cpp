#include "WinFiles.h"

#include "WideNames.h"

#include <algorithm>
#include <cwctype>
#include <vector>

namespace {

class THandle {
public:
    explicit THandle(HANDLE handle) : handle_(handle) {}
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    ~THandle() { Close(); }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }
    bool Close() {
        if (!Valid()) return true;
        const bool closed = ::CloseHandle(handle_) != FALSE;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

std::wstring FileNamePart(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring FolderPart(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    // WriteFile takes a DWORD count: large contents go in pieces.
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    while (!bytes.empty()) {
        const DWORD size = static_cast<DWORD>(std::min(bytes.size(), kPiece));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), size, &written, nullptr)) return false;
        if (written == 0) {
            ::SetLastError(ERROR_DISK_FULL);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

std::wstring FullPathName(const std::wstring& path) {
    // A device name resolves to the device (\\.\NUL): the user is shown
    // the name in its folder, as it was chosen.
    if (IsDeviceName(FileNamePart(path))) {
        const std::size_t slash = path.find_last_of(L"\\/");
        if (slash == std::wstring::npos) return path;
        return FullPathName(path.substr(0, slash + 1)) + path.substr(slash + 1);
    }
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return full;
}

std::wstring LongPathName(const std::wstring& path) {
    if (path.starts_with(L"\\\\?\\")) return path;
    const std::wstring full = FullPathName(path);
    if (full.starts_with(L"\\\\.\\")) return full;  // a device namespace name: as it is
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring SystemReason(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring reason;
    if (length != 0 && buffer != nullptr) reason.assign(buffer, length);
    if (buffer != nullptr) ::LocalFree(buffer);
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' '))
        reason.pop_back();
    if (reason.empty()) reason = L"エラー " + std::to_wstring(error);
    return reason;
}

TReadOutcome ReadWholeFileWide(const std::wstring& path, std::size_t maxBytes) {
    TReadOutcome outcome;
    if (IsDeviceName(FileNamePart(path))) {
        outcome.Error = ERROR_INVALID_FUNCTION;
        return outcome;
    }
    // Shared for reading only: no one writes the file while it is read.
    THandle file(::CreateFileW(LongPathName(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Valid()) {
        outcome.Error = ::GetLastError();
        return outcome;
    }
    // Only a file on a disk: a pipe would block, a console would wait.
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK) {
        outcome.Error = ERROR_INVALID_FUNCTION;
        return outcome;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size)) {
        outcome.Error = ::GetLastError();
        return outcome;
    }
    if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
        outcome.TooLarge = true;
        return outcome;
    }
    outcome.Bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    // Up to the size found; a file that shrank meanwhile ends where it ends.
    while (done < outcome.Bytes.size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(outcome.Bytes.size() - done, 1u << 30));
        if (!::ReadFile(file.Get(), outcome.Bytes.data() + done, want, &got, nullptr)) {
            outcome.Error = ::GetLastError();
            outcome.Bytes.clear();
            return outcome;
        }
        if (got == 0) break;
        done += got;
    }
    outcome.Bytes.resize(done);
    return outcome;
}

TSaveOutcome SaveFileWide(const std::wstring& path, std::string_view bytes) {
    TSaveOutcome outcome;
    const std::wstring target = LongPathName(path);
    const std::wstring name = FileNamePart(target);
    if (name.empty() || IsDeviceName(name)) {
        outcome = {TSaveOutcome::CannotCreate, ERROR_INVALID_NAME};
        return outcome;
    }
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT))) {
        // What the system says when a folder is opened as a file.
        outcome = {
            TSaveOutcome::CannotCreate,
            static_cast<DWORD>((attributes & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_ACCESS_DENIED : ERROR_INVALID_FUNCTION)};
        return outcome;
    }
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) {
        outcome = {TSaveOutcome::CannotCreate, ERROR_ACCESS_DENIED};
        return outcome;
    }

    // The new content goes into a hidden file of its own in the same folder
    // (so that it can take the old file's place), named after this process
    // and a counter so that two saves never share one.
    const std::wstring folder = FolderPart(target);
    std::wstring temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = folder + L"\\~" + name.substr(0, 64) + L"." + std::to_wstring(::GetCurrentProcessId()) + L"." +
                    std::to_wstring(::GetTickCount64() + attempt) + L".tmp";
        created = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (created == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (created == INVALID_HANDLE_VALUE) {
        outcome = {TSaveOutcome::CannotCreate, ::GetLastError()};
        return outcome;
    }
    THandle file(created);
    const auto giveUp = [&](TSaveOutcome::TStatus status) {
        outcome = {status, ::GetLastError()};
        file.Close();
        ::DeleteFileW(temporary.c_str());
        return outcome;
    };
    if (!WriteAll(file.Get(), bytes) || !::FlushFileBuffers(file.Get())) return giveUp(TSaveOutcome::WriteFailed);
    if (!file.Close()) return giveUp(TSaveOutcome::WriteFailed);
    ::SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
    const BOOL placed = exists ? ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                               : ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!placed) return giveUp(TSaveOutcome::CannotCreate);
    return outcome;
}
