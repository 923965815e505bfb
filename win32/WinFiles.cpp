#include "win32/WinFiles.h"

#include "document/FileErrorText.h"
#include "files/SystemWords.h"
#include "files/WideNames.h"

#include <cerrno>

namespace {

std::wstring FileNamePart(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::u16string_view Utf16(const std::wstring& text) {
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

std::wstring Wide(const std::u16string& text) { return {text.begin(), text.end()}; }

// The words in this window's layout: the reason on a line of its own, as
// the system's message boxes give it, then what became of the old bytes.
std::wstring Joined(const TFileErrorText& words) {
    std::wstring text = Wide(words.What);
    if (!words.Reason.empty()) text += L"\n" + Wide(words.Reason);
    if (!words.OldBytes.empty()) text += L"\n" + Wide(words.OldBytes);
    return text;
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

std::wstring FileFailureReason(const TFileResult& failure) {
    if (failure.SystemError != 0) return SystemWords(failure.SystemError);
    // Refusals by kind (a device, a folder) and memory in the Qt window's
    // words; the rest in the system's, by the code the errno value means.
    const bool byKind = failure.Status == TFileStatus::NotRegularFile && failure.Errno == 0;
    if (byKind || failure.Status == TFileStatus::OutOfMemory || failure.Errno == EISDIR)
        return Wide(ReasonText(failure));
    return SystemWordsFor(failure);
}

std::wstring LoadFailureText(const TFileResult& failure, const std::wstring& path) {
    return Joined(LoadErrorText(failure, Utf16(FullPathName(path)), Utf16(FileFailureReason(failure))));
}

std::wstring SaveFailureText(const TFileResult& failure, const std::wstring& path) {
    return Joined(SaveErrorText(failure, Utf16(FullPathName(path)), Utf16(FileFailureReason(failure))));
}
