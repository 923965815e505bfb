#include "WinFiles.h"

#include "SystemWords.h"
#include "WideNames.h"

#include <cerrno>

namespace {

std::wstring FileNamePart(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring WideOf(const std::string& utf8) { return WideName(utf8).value_or(std::wstring(utf8.begin(), utf8.end())); }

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
    if (failure.Status == TFileStatus::OutOfMemory) return L"メモリが足りません";
    // A device, a pipe or a console at the name, refused by its kind.
    if (failure.Status == TFileStatus::NotRegularFile && failure.Errno == 0) return L"通常のファイルではありません";
    // A folder where a file must be: the Qt window's words.
    if (failure.Errno == EISDIR) return L"ディレクトリです";
    return SystemWordsFor(failure);
}

std::wstring LoadFailureText(const TFileResult& failure, const std::wstring& path) {
    return L"ファイル " + FullPathName(path) + L" は開けません\n" + FileFailureReason(failure);
}

std::wstring SaveFailureText(const TFileResult& failure, const std::wstring& path) {
    std::wstring text;
    if (!failure.ScratchFolder.empty())
        text = L"一時フォルダ " + WideOf(failure.ScratchFolder) + L" に書き込めません\n" + FileFailureReason(failure);
    else if (failure.Status == TFileStatus::WriteFailed)
        text = L"ストリームへの書き込みエラー\n" + FullPathName(path) + L"\n" + FileFailureReason(failure);
    else
        text = L"ファイル " + FullPathName(path) + L" を作成できません\n" + FileFailureReason(failure);
    // Where the old bytes went when writing in place failed and they could
    // not be put back: said whatever else is said.
    if (!failure.KeptOldBytes.empty())
        text += L"\n元の内容を戻せなかったため " + WideOf(failure.KeptOldBytes) + L" に残しました";
    return text;
}
