// The system's side of the window's seams: the Explorer open and save
// dialogs (IFileOpenDialog, IFileSaveDialog), the message box and the
// question (a task dialog, whose buttons say what they do).
#include <windows.h>

#include <commctrl.h>
#include <shobjidl.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "win32/ComPtr.h"
#include "win32/Unit1.h"

namespace {

// The types in the list, as the Qt window offers them: text files first,
// then every file (a log saved without the .txt suffix).
constexpr COMDLG_FILTERSPEC kTextFiles[] = {{L"txt", L"*.txt"}, {L"すべてのファイル (*)", L"*"}};

// The task dialog's ids of the answers, past the system's own (IDOK ...).
constexpr int kFirstAnswer = 1000;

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
    dialog.SetFileTypes(static_cast<UINT>(std::size(kTextFiles)), kTextFiles);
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

std::optional<std::wstring> PathOf(IShellItem& item) {
    wchar_t* path = nullptr;
    if (FAILED(item.GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
    std::wstring result(path);
    ::CoTaskMemFree(path);
    return result;
}

// The open dialog with several files allowed: every file chosen.
std::optional<std::vector<std::wstring>> RunMany(IFileOpenDialog& dialog, HWND owner, const std::wstring& start) {
    FILEOPENDIALOGOPTIONS options = 0;
    dialog.GetOptions(&options);
    dialog.SetOptions(options | FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog.SetFileTypes(static_cast<UINT>(std::size(kTextFiles)), kTextFiles);
    StartAt(dialog, start);
    if (FAILED(dialog.Show(owner))) return std::nullopt;  // cancelled
    TComPtr<IShellItemArray> chosen;
    if (FAILED(dialog.GetResults(chosen.Out()))) return std::nullopt;
    DWORD count = 0;
    if (FAILED(chosen->GetCount(&count))) return std::nullopt;
    std::vector<std::wstring> paths;
    for (DWORD i = 0; i < count; ++i) {
        TComPtr<IShellItem> item;
        if (FAILED(chosen->GetItemAt(i, item.Out()))) continue;
        if (std::optional<std::wstring> path = PathOf(*item.Get())) paths.push_back(std::move(*path));
    }
    if (paths.empty()) return std::nullopt;
    return paths;
}

// The folder dialog: folders only, titled, opening in the folder of `start`.
std::optional<std::wstring> RunFolder(IFileOpenDialog& dialog, HWND owner, const std::wstring& title,
                                      const std::wstring& start) {
    FILEOPENDIALOGOPTIONS options = 0;
    dialog.GetOptions(&options);
    dialog.SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog.SetTitle(title.c_str());
    if (const std::size_t slash = start.find_last_of(L"\\/"); slash != std::wstring::npos) {
        TComPtr<IShellItem> folder;
        if (SUCCEEDED(::SHCreateItemFromParsingName(start.substr(0, slash).c_str(), nullptr, IID_IShellItem,
                                                    reinterpret_cast<void**>(folder.Out()))))
            dialog.SetFolder(folder.Get());
    }
    if (FAILED(dialog.Show(owner))) return std::nullopt;  // cancelled
    TComPtr<IShellItem> chosen;
    if (FAILED(dialog.GetResult(chosen.Out()))) return std::nullopt;
    return PathOf(*chosen.Get());
}

}  // namespace

TWindowSeams SystemSeams() {
    TWindowSeams seams;
    seams.ChooseOpen = [](HWND owner, const std::wstring& start) -> std::optional<std::wstring> {
        const auto dialog = CreateComObject<IFileOpenDialog>(CLSID_FileOpenDialog, IID_IFileOpenDialog);
        if (!dialog) throw TUserError(L"ファイルを選ぶ画面を開けません");
        return Run(*dialog.Get(), owner, start, FOS_FILEMUSTEXIST);
    };
    seams.ChooseOpenFiles = [](HWND owner, const std::wstring& start) -> std::optional<std::vector<std::wstring>> {
        const auto dialog = CreateComObject<IFileOpenDialog>(CLSID_FileOpenDialog, IID_IFileOpenDialog);
        if (!dialog) throw TUserError(L"ファイルを選ぶ画面を開けません");
        return RunMany(*dialog.Get(), owner, start);
    };
    seams.ChooseFolder = [](HWND owner, const std::wstring& title,
                            const std::wstring& start) -> std::optional<std::wstring> {
        const auto dialog = CreateComObject<IFileOpenDialog>(CLSID_FileOpenDialog, IID_IFileOpenDialog);
        if (!dialog) throw TUserError(L"フォルダを選ぶ画面を開けません");
        return RunFolder(*dialog.Get(), owner, title, start);
    };
    seams.ChooseSave = [](HWND owner, const std::wstring& suggested) -> std::optional<std::wstring> {
        const auto dialog = CreateComObject<IFileSaveDialog>(CLSID_FileSaveDialog, IID_IFileSaveDialog);
        if (!dialog) throw TUserError(L"ファイルを選ぶ画面を開けません");
        return Run(*dialog.Get(), owner, suggested, FOS_OVERWRITEPROMPT | FOS_NOREADONLYRETURN);
    };
    seams.ShowError = [](HWND owner, const std::wstring& caption, const std::wstring& text) {
        ::MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
    };
    seams.Ask = [](HWND owner, const TQuestion& question) -> int {
        std::vector<TASKDIALOG_BUTTON> buttons;
        for (std::size_t i = 0; i < question.Buttons.size(); ++i)
            buttons.push_back({kFirstAnswer + static_cast<int>(i), question.Buttons[i].c_str()});
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof(config);
        config.hwndParent = owner;
        // Closed with Esc or its close box: the last answer, which leaves
        // everything as it was.
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
        config.pszWindowTitle = question.Caption.c_str();
        config.pszMainIcon = TD_WARNING_ICON;
        config.pszContent = question.Text.c_str();
        config.cButtons = static_cast<UINT>(buttons.size());
        config.pButtons = buttons.data();
        // Enter takes the first answer, the one that loses nothing.
        config.nDefaultButton = kFirstAnswer;
        int pressed = 0;
        if (FAILED(::TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
            throw TUserError(L"確認の画面を開けません");
        if (pressed < kFirstAnswer || pressed >= kFirstAnswer + static_cast<int>(buttons.size())) return -1;
        return pressed - kFirstAnswer;
    };
    return seams;
}
