#include "files/windows/OwnFile.h"

#include "files/FileAccessTesting.h"
#include "files/windows/ConsoleEvents.h"
#include "files/windows/Names.h"

#include <atomic>

namespace {
std::atomic<bool> marking{true};
}

void SetUnnamedTemporaryFilesForTesting(bool allowed) { marking.store(allowed); }
bool OwnFilesMarked() noexcept { return marking.load(); }

DWORD TOwnFile::Make(const std::wstring& folder, const wchar_t* prefix, DWORD attributes) {
    Drop();
    // A random name is taken only by chance, or by a folder that answers
    // "exists" to everything; the bound is for the latter.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::wstring name = folder + UnforeseeableName(prefix);
        // DELETE, so that the mark can be set and lifted through this handle;
        // others may read it and rename it, never write it.
        const HANDLE handle =
            ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                          nullptr, CREATE_NEW, attributes, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            // Someone has that name already: another one.
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            return error;
        }
        fd_ = DescriptorOf(handle, 0);
        if (fd_ < 0) {
            ::DeleteFileW(name.c_str());
            return ERROR_TOO_MANY_OPEN_FILES;
        }
        name_ = name;
        // Where the mark cannot be set, a console event removes it by name.
        if (!OwnFilesMarked() || !Mark(true)) {
            RememberPendingName(name_);
            registered_ = true;
        }
        return 0;
    }
    return ERROR_FILE_EXISTS;
}

bool TOwnFile::Mark(bool remove) noexcept {
    if (fd_ < 0) return false;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    if (!::SetFileInformationByHandle(Handle(), FileDispositionInfo, &disposition, sizeof disposition)) return false;
    marked_ = remove;
    return true;
}

void TOwnFile::Drop() noexcept {
    if (fd_ < 0) return;
    if (!marked_ && !Mark(true)) {
        CloseFd(fd_);
        ::DeleteFileW(name_.c_str());
    }
    Release();
}

void TOwnFile::Release() noexcept {
    CloseFd(fd_);
    if (registered_) ForgetPendingName(name_);
    registered_ = false;
    name_.clear();
    marked_ = false;
}
