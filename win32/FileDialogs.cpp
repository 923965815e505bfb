// The system's side of the window's seams: the Explorer open and save
// dialogs (IFileOpenDialog, IFileSaveDialog) and the message box.
#include <shobjidl.h>

#include "Unit1.h"

namespace {

template <class T>
class TComPtr {
public:
    TComPtr() = default;
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    ~TComPtr() {
        if (p_ != nullptr) p_->Release();
    }
    T** Out() { return &p_; }
    T* operator->() const { return p_; }
    T* Get() const { return p_; }

private:
    T* p_ = nullptr;
};

// One type in the list: description "txt", pattern *.txt.
constexpr COMDLG_FILTERSPEC kTextFiles[] = {{L"txt", L"*.txt"}};

// Starts the dialog in the folder of `start` with its file name filled in.
void StartAt(IFileDialog& dialog, const std::wstring& start) {
    if (start.empty()) return;
    const std::size_t slash = start.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? start : start.substr(slash + 1);
    if (slash != std::wstring::npos) {
        TComPtr<IShellItem> folder;
        if (SUCCEEDED(::SHCreateItemFromParsingName(start.substr(0, slash).c_str(), nullptr, IID_IShellItem,
                                                    reinterpret_cast<void**>(folder.Out()))))
            dialog.SetFolder(folder.Get());
    }
    dialog.SetFileName(name.c_str());
}

std::optional<std::wstring> Run(IFileDialog& dialog, HWND owner, const std::wstring& start, FILEOPENDIALOGOPTIONS add) {
    FILEOPENDIALOGOPTIONS options = 0;
    dialog.GetOptions(&options);
    // File system names only; no extension is added to a typed name.
    dialog.SetOptions(options | add | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog.SetFileTypes(1, kTextFiles);
    StartAt(dialog, start);
    if (FAILED(dialog.Show(owner))) return std::nullopt;  // cancelled
    TComPtr<IShellItem> chosen;
    if (FAILED(dialog.GetResult(chosen.Out()))) return std::nullopt;
    wchar_t* path = nullptr;
    if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
    std::wstring result(path);
    ::CoTaskMemFree(path);
    return result;
}

}  // namespace

TWindowSeams SystemSeams() {
    TWindowSeams seams;
    seams.ChooseOpen = [](HWND owner, const std::wstring& start) -> std::optional<std::wstring> {
        TComPtr<IFileOpenDialog> dialog;
        if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                      reinterpret_cast<void**>(dialog.Out()))))
            throw TUserError(L"ファイルを選ぶ画面を開けません");
        return Run(*dialog.Get(), owner, start, FOS_FILEMUSTEXIST);
    };
    seams.ChooseSave = [](HWND owner, const std::wstring& suggested) -> std::optional<std::wstring> {
        TComPtr<IFileSaveDialog> dialog;
        if (FAILED(::CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                      reinterpret_cast<void**>(dialog.Out()))))
            throw TUserError(L"ファイルを選ぶ画面を開けません");
        return Run(*dialog.Get(), owner, suggested, FOS_OVERWRITEPROMPT | FOS_NOREADONLYRETURN);
    };
    seams.ShowError = [](HWND owner, const std::wstring& caption, const std::wstring& text) {
        ::MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
    };
    return seams;
}
