#include "WinFiles.h"

#include "WideNames.h"

#include <cerrno>

namespace {

std::wstring FileNamePart(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The system's code that says what an errno value of the file unit says,
// where the failure was found before any system call (a folder where a file
// must be, a name that cannot be widened, a file over the size limit).
DWORD SystemCodeOf(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EBUSY:
        return ERROR_SHARING_VIOLATION;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EMFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case EILSEQ:
        return ERROR_NO_UNICODE_TRANSLATION;
    default:
        return ERROR_GEN_FAILURE;
    }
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

std::wstring FileFailureReason(const TFileResult& failure) {
    if (failure.SystemError != 0) return SystemReason(failure.SystemError);
    if (failure.Status == TFileStatus::OutOfMemory) return L"メモリが足りません";
    // A device, a pipe or a console at the name, refused by its kind.
    if (failure.Status == TFileStatus::NotRegularFile && failure.Errno == 0) return L"通常のファイルではありません";
    return SystemReason(SystemCodeOf(failure.Errno));
}

std::wstring LoadFailureText(const TFileResult& failure, const std::wstring& path) {
    return L"ファイル " + FullPathName(path) + L" は開けません\n" + FileFailureReason(failure);
}

std::wstring SaveFailureText(const TFileResult& failure, const std::wstring& path) {
    if (failure.Status == TFileStatus::WriteFailed)
        return L"ストリームへの書き込みエラー\n" + FullPathName(path) + L"\n" + FileFailureReason(failure);
    return L"ファイル " + FullPathName(path) + L" を作成できません\n" + FileFailureReason(failure);
}
