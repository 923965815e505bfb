/*
 * Turns a failure into text for the user: SystemWordsFor prefers the system's own code and falls
 * back to the errno, which SystemCodeOf maps to a system code, and SystemWords looks up the text.
 */
#include "files/SystemWords.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>

std::wstring SystemWords(std::uint32_t code) {
    wchar_t* buffer = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call allocate the text and store its address
    // through the pointer, hence the cast; LocalFree must release it.
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring words;
    if (length != 0 && buffer != nullptr) words.assign(buffer, length);
    if (buffer != nullptr) ::LocalFree(buffer);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ')) words.pop_back();
    // Also reached when trimming left nothing, so the result is never empty.
    if (words.empty()) words = L"エラー " + std::to_wstring(code);
    return words;
}

std::uint32_t SystemCodeOf(int error) {
    switch (error) {
    case 0:
        return 0;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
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
    // Any other errno still gets a code: 0 comes back for errno 0 alone, which SystemWordsFor
    // takes as nothing to say.
    default:
        return ERROR_GEN_FAILURE;
    }
}

std::wstring SystemWordsFor(const TFileResult& failure) {
    if (failure.SystemError != 0) return SystemWords(failure.SystemError);
    if (const std::uint32_t code = SystemCodeOf(failure.Errno)) return SystemWords(code);
    return {};
}
