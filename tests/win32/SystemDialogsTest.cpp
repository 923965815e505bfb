// The window with the system's own dialogs (Wine's, under Wine), which the
// other cases replace: logs chosen in Load's real open dialog, several at
// once as a person picks them in its list, and the folder typed into the
// real folder dialog, give each log converted in that folder. A second
// thread plays the person: it waits for each dialog, reads its title, picks
// and presses its buttons with window messages, as the dialog's own
// thread is busy running it.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/document/LogsInEncodings.h"
#include "tests/support/SampleLog.h"
#include "tests/support/Sjis.h"
#include "tests/support/TestFiles.h"
#include "tests/win32/WindowMessages.h"
#include "win32/Unit1.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The open dialog's file name box (the classic dialogs' id, which the
// Explorer dialog keeps).
constexpr int kFileNameBox = 1152;

// The visible dialog box of `thread` other than `not`, or nullptr.
HWND VisibleDialog(DWORD thread, HWND not_ = nullptr) {
    struct TSearch {
        HWND Not;
        HWND Found = nullptr;
    } search{not_};
    ::EnumThreadWindows(
        thread,
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<TSearch*>(data);
            wchar_t kind[32] = {};
            ::GetClassNameW(window, kind, 32);
            if (window == s.Not || std::wstring(kind) != L"#32770" || !::IsWindowVisible(window)) return TRUE;
            s.Found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// Waits up to 30 s for `ready` to give something.
template <class F>
auto WaitFor(F&& ready) -> decltype(ready()) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    for (;;) {
        if (auto got = ready()) return got;
        if (std::chrono::steady_clock::now() > until) return {};
        std::this_thread::sleep_for(50ms);
    }
}

// The list of the dialog's files and folders.
HWND ItemList(HWND dialog) {
    HWND browser = ::FindWindowExW(dialog, nullptr, L"ExplorerBrowserControl", nullptr);
    HWND view = ::FindWindowExW(browser, nullptr, L"SHELLDLL_DefView", nullptr);
    return ::FindWindowExW(view, nullptr, L"SysListView32", nullptr);
}

std::vector<std::wstring> ItemNames(HWND list) {
    std::vector<std::wstring> names;
    const auto count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[MAX_PATH] = {};
        LVITEMW item{};
        item.pszText = text;
        item.cchTextMax = MAX_PATH;
        ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        names.emplace_back(text);
    }
    return names;
}

// Types `name` into the dialog's name box and presses its first button
// (Open, or Select Folder).
void TypeAndPress(HWND dialog, const std::wstring& name) {
    ::SendMessageW(::GetDlgItem(dialog, kFileNameBox), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
}

class Win32SystemDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(in_);
        fs::create_directory(out_);
        form = std::make_unique<TForm1>();
        form->EndsProgram = false;
        form->Show(SW_SHOWNOACTIVATE);
        Pump();
    }
    void TearDown() override {
        form.reset();
        Pump();
    }
    static void Pump() { PumpMessages(); }
    // Runs `play` on the person's thread while Load's command runs, and
    // returns once that command has ended and `ended` says so. A dialog
    // still open once `play` is done (it found nothing it looked for) is
    // cancelled, so that a failure ends the case instead of hanging it.
    void LoadWith(std::function<void(DWORD windowsThread)> play, const std::function<bool()>& ended) {
        std::atomic<bool> clicked{false};
        std::thread person([&, thread = ::GetCurrentThreadId()] {
            play(thread);
            while (!clicked) {
                if (HWND left = VisibleDialog(thread)) ::PostMessageW(left, WM_COMMAND, IDCANCEL, 0);
                std::this_thread::sleep_for(100ms);
            }
        });
        ::SendMessageW(form->Control(TControl::Button1), BM_CLICK, 0, 0);
        WaitFor([&] {
            Pump();
            return ended();
        });
        clicked = true;
        person.join();
    }
    // Picks the items of the open dialog's list whose names `pick` takes, once
    // `first` shows in it: the files a person Ctrl+clicks. What the name box
    // then says, empty when the list never showed `first`.
    static std::wstring PickInList(HWND dialog, const std::wstring& first,
                                   const std::function<bool(const std::wstring&)>& pick) {
        HWND list = WaitFor([&] {
            HWND l = ItemList(dialog);
            const std::vector<std::wstring> shown = ItemNames(l);
            return std::find(shown.begin(), shown.end(), first) != shown.end() ? l : nullptr;
        });
        if (list == nullptr) return {};
        const std::vector<std::wstring> shown = ItemNames(list);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (!pick(shown[i])) continue;
            LVITEMW state{};
            state.stateMask = state.state = LVIS_SELECTED;
            ::SendMessageW(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&state));
        }
        return WindowText(::GetDlgItem(dialog, kFileNameBox));
    }
    static void Press(HWND dialog, int button) {
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, button)));
    }

    TTempDir dir;
    const fs::path in_ = dir.Path() / L"in";
    const fs::path out_ = dir.Path() / L"out";
    std::unique_ptr<TForm1> form;
};

TEST_F(Win32SystemDialogs, LogsPickedInTheOpenDialogsListGoIntoTheFolderTypedInTheFolderDialog) {
    std::string log;
    for (const std::string& line : kSampleLogLines) log += Sjis(line) + "\r\n";
    // In code page 932, UTF-8 and UTF-16: each keeps its own.
    const std::vector<std::wstring> names{L"一月.txt", L"二月.txt", L"三月 の ログ.txt"};
    for (std::size_t i = 0; i < names.size(); ++i) WriteFile(in_ / names[i], LogInEncoding(log, i));
    WriteFile(in_ / L"not chosen.log", log);

    std::wstring picked, folderTitle;
    LoadWith(
        [&](DWORD windowsThread) {
            // The open dialog: to the logs' folder, then every .txt picked
            // in its list. The list shows the first type's files: the .log
            // is not among them.
            HWND open = WaitFor([&] { return VisibleDialog(windowsThread); });
            if (open == nullptr) return;
            TypeAndPress(open, in_.wstring());
            picked = PickInList(open, names[0], [](const std::wstring& name) { return name.ends_with(L".txt"); });
            if (picked.empty()) return;
            Press(open, IDOK);
            // The folder dialog, which follows at once: the folder typed.
            HWND folder = WaitFor([&] { return VisibleDialog(windowsThread, open); });
            if (folder == nullptr) return;
            folderTitle = WindowText(folder);
            TypeAndPress(folder, out_.wstring());
        },
        [this] { return !form->SaveNotice().empty(); });

    ASSERT_NE(picked.find(L"\"一月.txt\""), std::wstring::npos)
        << "what the name box said after the picks: " << picked.size() << " characters";
    EXPECT_EQ(folderTitle, L"変換したログを保存するフォルダ");
    EXPECT_EQ(form->SaveNotice(), L"3 個のログを 「out」 に保存しました");
    std::map<std::wstring, std::string> saved;
    for (const auto& entry : fs::directory_iterator(out_)) saved[entry.path().filename().wstring()] = ReadFile(entry);
    ASSERT_EQ(saved.size(), names.size());
    // Under the options a fresh window starts with.
    const fs::path alone = dir.Path() / L"alone.txt";
    for (const std::wstring& name : names)
        EXPECT_EQ(saved[name], SavedAlone(in_ / name, alone, TConvertOptions{})) << fs::path(name).string();
}

TEST_F(Win32SystemDialogs, OneLogPickedLoadsIntoThePaneAndACancelledFolderDialogWritesNothing) {
    std::string log;
    for (const std::string& line : kSampleLogLines) log += Sjis(line) + "\r\n";
    WriteFile(in_ / L"一月.txt", log);
    WriteFile(in_ / L"二月.txt", log);
    HWND input = form->Control(TControl::Memo1);
    const auto paneText = [input] { return WindowText(input); };
    bool folderShown = false;
    const auto pick = [&](const std::function<bool(const std::wstring&)>& which, bool thenCancel) {
        return [&, which, thenCancel](DWORD windowsThread) {
            HWND open = WaitFor([&] { return VisibleDialog(windowsThread); });
            if (open == nullptr) return;
            TypeAndPress(open, in_.wstring());
            if (PickInList(open, L"一月.txt", which).empty()) return;
            Press(open, IDOK);
            if (!thenCancel) return;
            HWND folder = WaitFor([&] { return VisibleDialog(windowsThread, open); });
            if (folder == nullptr) return;
            folderShown = true;
            Press(folder, IDCANCEL);
        };
    };

    LoadWith(pick([](const std::wstring& name) { return name == L"一月.txt"; }, false),
             [&] { return !paneText().empty(); });
    const std::wstring loaded = paneText();
    EXPECT_NE(loaded.find(L"太郎の発言:(12:34:56)\r\n こんにちは"), std::wstring::npos);

    LoadWith(pick([](const std::wstring& name) { return name.ends_with(L".txt"); }, true), [] { return true; });
    EXPECT_TRUE(folderShown) << "two logs picked ask for a folder";
    EXPECT_TRUE(fs::is_empty(out_));
    EXPECT_EQ(std::distance(fs::directory_iterator(in_), fs::directory_iterator()), 2);
    EXPECT_EQ(paneText(), loaded);
    EXPECT_TRUE(form->SaveNotice().empty());
}

}  // namespace
