// The native window, created in this process and driven as a person would
// drive it, with window messages (BM_CLICK, WM_SETTEXT, WM_GETTEXT, WM_COPY,
// WM_DROPFILES); only the dialogs and the error box are replaced. What a
// command leaves is read where the person sees it: the panes' text, the
// buttons' state, the file on disk, the clipboard and the window's pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conversion/ConvertLog.h"
#include "document/BusyWords.h"
#include "document/DocumentText.h"
#include "document/Document.h"
#include "document/ClipboardForms.h"
#include "document/WindowRules.h"
#include "encoding/Utf16Bytes.h"
#include "files/FileAccessTesting.h"
#include "files/SystemWords.h"
#include "tests/document/LogsInEncodings.h"
#include "tests/support/Cp932Codes.h"
#include "tests/support/ReferenceConversion.h"
#include "tests/support/SampleLog.h"
#include "tests/support/Sjis.h"
#include "tests/support/TestFiles.h"
#include "tests/win32/WindowMessages.h"
#include "win32/BigPane.h"
#include "win32/BusyWork.h"
#include "win32/Clipboard.h"
#include "win32/Fonts.h"
#include "win32/Picture.h"
#include "win32/Unit1.h"
#include "win32/WinFiles.h"

namespace {

namespace fs = std::filesystem;

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

// The lines as the panes show them and files hold them: each with CR LF.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Runs the command-line converter on `input` into `output`; its exit status.
DWORD RunConverter(const std::vector<std::string>& options, const fs::path& input, const fs::path& output) {
    std::wstring program = Wide(MIRELO_CONVERTER);
    // Built on Linux, run under Wine: the build's path is on drive Z:.
    if (program.starts_with(L"/")) program = L"Z:" + program;
    for (wchar_t& c : program)
        if (c == L'/') c = L'\\';
    std::wstring line = L"\"" + program + L"\"";
    for (const std::string& option : options) line += L" \"" + Wide(option) + L"\"";
    line += L" -o \"" + output.wstring() + L"\" \"" + input.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &process))
        return ::GetLastError() | 0x80000000u;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return status;
}

class Win32Window : public ::testing::Test {
protected:
    void SetUp() override {
        TWindowSeams seams;
        seams.ChooseOpen = [this](HWND, const std::wstring& start) {
            openStarts.push_back(start);
            return Next();
        };
        seams.ChooseSave = [this](HWND, const std::wstring& suggested) {
            saveSuggestions.push_back(suggested);
            return Next();
        };
        seams.ChooseOpenFiles = [this](HWND, const std::wstring& start) -> std::optional<std::vector<std::wstring>> {
            openStarts.push_back(start);
            if (!manyChoices.empty()) {
                std::vector<std::wstring> chosen = std::move(manyChoices.front());
                manyChoices.pop_front();
                return chosen;
            }
            std::optional<std::wstring> one = Next();
            if (!one) return std::nullopt;
            return std::vector<std::wstring>{*one};
        };
        seams.ChooseFolder = [this](HWND, const std::wstring& title, const std::wstring&) {
            folderTitles.push_back(title);
            return folderChoice;
        };
        seams.ShowError = [this](HWND, const std::wstring& caption, const std::wstring& text) {
            errors.push_back(text);
            captions.push_back(caption);
        };
        seams.Ask = [this](HWND, const TQuestion& question) {
            questions.push_back(question);
            if (answers.empty()) return -1;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        };
        form = std::make_unique<TForm1>(std::move(seams));
        form->EndsProgram = false;
        form->Show(SW_SHOWNOACTIVATE);
        Pump();
    }

    void TearDown() override {
        form.reset();
        Pump();
    }

    std::optional<std::wstring> Next() {
        if (choices.empty()) return std::nullopt;
        std::optional<std::wstring> next = choices.front();
        choices.pop_front();
        return next;
    }

    static void Pump() { PumpMessages(); }

    HWND Control(TControl control) const { return form->Control(control); }
    void Click(TControl button) {
        ::SendMessageW(Control(button), BM_CLICK, 0, 0);
        Pump();
    }
    void Type(TControl control, const std::wstring& text) {
        ::SendMessageW(Control(control), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    std::wstring Text(TControl control) const { return WindowText(Control(control)); }
    bool Enabled(TControl control) const { return ::IsWindowEnabled(Control(control)) != FALSE; }
    bool Checked(TControl box) const { return ::SendMessageW(Control(box), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void Check(TControl box, bool on) {
        ::SendMessageW(Control(box), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    // The width field as a person leaves it: the entry's text, or nothing.
    void ChooseWidth(int index) {
        Type(TControl::ComboBox1, index < 0 ? L"" : Stored(TControl::ComboBox1).Items[index]);
    }

    void Load(const fs::path& path) {
        choices.push_back(path.wstring());
        Click(TControl::Button1);
    }
    void Save(const fs::path& path) {
        choices.push_back(path.wstring());
        Click(TControl::Button2);
    }

    TTempDir dir;
    std::unique_ptr<TForm1> form;
    std::deque<std::optional<std::wstring>> choices;
    std::vector<std::wstring> openStarts, saveSuggestions, errors, captions;
    std::deque<int> answers;  // the index of the button pressed, per question
    std::vector<TQuestion> questions;
    std::deque<std::vector<std::wstring>> manyChoices;  // several files chosen in Load's dialog
    std::optional<std::wstring> folderChoice;           // what the folder dialog answers
    std::vector<std::wstring> folderTitles;
};

TEST_F(Win32Window, StartsWithTheStoredLayoutAndTheStartUpState) {
    EXPECT_EQ(WindowText(form->Handle()), L"変換画面");
    EXPECT_EQ(Text(TControl::Memo1), L"");
    EXPECT_EQ(Text(TControl::Memo2), L"");
    for (const TControl box : {TControl::CheckBox1, TControl::CheckBox2, TControl::CheckBox3})
        EXPECT_TRUE(Checked(box));
    EXPECT_EQ(Text(TControl::ComboBox1), L"12");
    EXPECT_FALSE(Enabled(TControl::Button2));
    EXPECT_FALSE(Enabled(TControl::Button4));
    EXPECT_TRUE(Enabled(TControl::Button1));
    EXPECT_TRUE(Enabled(TControl::Button3));
    EXPECT_TRUE(Enabled(TControl::Button6));

    const auto scale = [this](int pixels) { return MulDiv(pixels, static_cast<int>(form->Dpi()), 96); };
    RECT client{};
    ::GetClientRect(form->Handle(), &client);
    EXPECT_EQ(client.right, scale(kForm.ClientWidth));
    EXPECT_EQ(client.bottom, scale(kForm.ClientHeight));
    // Every control where ui/Unit1.ui puts it, with its text.
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const TControlSpec& stored = kControls[i];
        HWND control = Control(static_cast<TControl>(i));
        if (control == nullptr) continue;  // drawn by the form: the picture, labels, bevel
        SCOPED_TRACE(std::string(stored.Name, stored.Name + std::wcslen(stored.Name)));
        RECT r{};
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, form->Handle(), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, scale(stored.Rect.Left));
        EXPECT_EQ(r.top, scale(stored.Rect.Top));
        EXPECT_EQ(r.right - r.left, scale(stored.Rect.Width));
        if (stored.Kind != TControlKind::ComboBox) {
            EXPECT_EQ(r.bottom - r.top, scale(stored.Rect.Height));
        }
        if (stored.Kind == TControlKind::Button || stored.Kind == TControlKind::CheckBox) {
            EXPECT_EQ(WindowText(control), stored.Text);
        }
    }
}

// A log and the window's options, with the converter's arguments for them.
struct TBytesCase {
    const char* name;
    std::string file;
    bool dropTime, shorten;
    int widthIndex;
    bool tab;
    std::vector<std::string> args;
};

// Every code of the double-byte space, 16 to a message line under one
// speaker: the 398 codes Windows would write back as their other code, the
// invalid ones and all the rest, which Convert and Save must keep byte for
// byte, as the command line does.
std::string EveryDoubleByteCode() {
    std::string log = Sjis("太郎の発言:(12:34:56)") + "\r\n";
    int onLine = 0;
    for (const std::string& code : DoubleByteCodes()) {
        if (onLine == 0) log += ' ';
        log += code;
        if (++onLine == 16) {
            log += "\r\n";
            onLine = 0;
        }
    }
    return log + "\r\n";
}

std::vector<TBytesCase> BytesCases() {
    std::vector<TBytesCase> cases;
    std::string sampleUtf8;
    for (const std::string& line : kSampleLogLines) sampleUtf8 += line + "\n";
    std::string sampleSjis;
    for (const std::string& line : kSampleLogLines) sampleSjis += Sjis(line) + "\r\n";
    for (const TSampleCase& c : kSampleCases)
        cases.push_back({c.name, sampleSjis, c.dropTime, c.shortenNames, c.widthIndex, c.tabSeparator, c.args});
    cases.push_back({"Utf8", sampleUtf8, true, true, 11, true, {}});
    cases.push_back({"Utf8WithByteOrderMark",
                     "\xEF\xBB\xBF" + sampleUtf8,
                     false,
                     false,
                     11,
                     false,
                     {"--keep-time", "--no-shorten", "--space"}});
    // Notepad's "Unicode": UTF-16 little-endian with its mark.
    std::string sampleCrLf;
    for (const std::string& line : kSampleLogLines) sampleCrLf += line + "\r\n";
    std::string utf16le = "\xFF\xFE";
    TUtf8ToUtf16 toUtf16(false);
    toUtf16.Take(sampleCrLf, utf16le);
    toUtf16.Finish(utf16le);
    cases.push_back({"Utf16LittleEndian", utf16le, true, true, 11, true, {}});
    cases.push_back({"EveryDoubleByteCode", EveryDoubleByteCode(), true, true, 11, true, {}});
    cases.push_back({"LoneCrAndLfAndNul", Sjis("太郎の発言:(12:34:56)") + "\r a\0b\n c\r\r", true, true, 11, true, {}});
    return cases;
}

TEST_F(Win32Window, LoadConvertSelectAllAndSaveGiveTheCommandLinesBytes) {
    for (const TBytesCase& c : BytesCases()) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir.Path() / L"会話ログ＼一.txt";
        const fs::path expected = dir.Path() / "expected.txt";
        const fs::path saved = dir.Path() / L"保存先.txt";
        WriteFile(input, c.file);
        // The converter gets an ASCII name: the names it takes are not what
        // this compares.
        WriteFile(dir.Path() / "input.txt", c.file);
        ASSERT_EQ(RunConverter(c.args, dir.Path() / "input.txt", expected), 0u);

        Load(input);
        ASSERT_TRUE(errors.empty()) << std::string(errors.front().begin(), errors.front().end());
        EXPECT_FALSE(Text(TControl::Memo1).empty());
        EXPECT_EQ(::GetFocus(), Control(TControl::Button3));
        Check(TControl::CheckBox1, c.dropTime);
        Check(TControl::CheckBox2, c.shorten);
        ChooseWidth(c.widthIndex);
        Check(TControl::CheckBox3, c.tab);
        Click(TControl::Button3);
        EXPECT_TRUE(Enabled(TControl::Button2));
        EXPECT_TRUE(Enabled(TControl::Button4));

        // Select all, then Ctrl+C's copy: the whole output pane, as text and
        // as HTML that keeps the columns.
        Click(TControl::Button4);
        const std::wstring output = Text(TControl::Memo2);
        DWORD start = 1, end = 0;
        ::SendMessageW(Control(TControl::Memo2), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                       reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, output.size());
        EXPECT_EQ(::GetFocus(), Control(TControl::Memo2));
        ::SendMessageW(Control(TControl::Memo2), WM_COPY, 0, 0);
        ASSERT_TRUE(::OpenClipboard(form->Handle()));
        const auto* copied = static_cast<const wchar_t*>(::GlobalLock(::GetClipboardData(CF_UNICODETEXT)));
        EXPECT_EQ(copied != nullptr ? std::wstring(copied) : std::wstring(L"(none)"), output);
        ::GlobalUnlock(::GetClipboardData(CF_UNICODETEXT));
        // The rich forms are the core's bytes for this text in the panes'
        // font.
        const std::wstring family = ResolveFontFamily(L"ＭＳ ゴシック");
        const auto held = [](const wchar_t* format) {
            const HANDLE data = ::GetClipboardData(::RegisterClipboardFormatW(format));
            const auto* bytes = static_cast<const char*>(::GlobalLock(data));
            std::string copy = bytes != nullptr ? std::string(bytes) : std::string("(none)");
            ::GlobalUnlock(data);
            return copy;
        };
        const std::u16string_view units(reinterpret_cast<const char16_t*>(output.data()), output.size());
        EXPECT_EQ(held(L"HTML Format"), WindowsHtmlClipboard(units, ClipboardHtmlFamilies(family)));
        EXPECT_EQ(held(L"Rich Text Format"),
                  ColumnKeepingRtf(units, {reinterpret_cast<const char16_t*>(family.data()), family.size()}));
        ::CloseClipboard();

        Save(saved);
        ASSERT_TRUE(errors.empty()) << std::string(errors.front().begin(), errors.front().end());
        EXPECT_EQ(ReadFile(saved), ReadFile(expected));
        // As in the Qt window: the panes stay, to save again or copy.
        EXPECT_EQ(Text(TControl::Memo2), output);
        EXPECT_TRUE(Enabled(TControl::Button2));
        EXPECT_TRUE(Enabled(TControl::Button4));
    }
}

TEST_F(Win32Window, TypedInputConvertsAsTheSameLogLoaded) {
    std::string sampleUtf8;
    for (const std::string& line : kSampleLogLines) sampleUtf8 += line + "\r\n";
    Type(TControl::Memo1, Wide(sampleUtf8));
    Click(TControl::Button3);
    EXPECT_EQ(Text(TControl::Memo2), Wide(Joined(kSampleCases.front().expected)));
    // The output edited by hand is what Save writes, in code page 932.
    Type(TControl::Memo2, L"編集した\r\n");
    const fs::path saved = dir.Path() / "edited.txt";
    Save(saved);
    EXPECT_EQ(ReadFile(saved), Sjis("編集した") + "\r\n");
    // With no log loaded, the Qt window's name, then in the folder used last.
    choices.push_back(std::nullopt);
    Click(TControl::Button2);
    EXPECT_EQ(saveSuggestions, (std::vector<std::wstring>{L"変換結果.txt", (dir.Path() / L"変換結果.txt").wstring()}));
}

TEST_F(Win32Window, AnEmptyInputShowsTheNoticeAndLeavesTheButtons) {
    Click(TControl::Button3);
    EXPECT_EQ(Text(TControl::Memo2), L"変換するデータ無し\r\n");
    EXPECT_FALSE(Enabled(TControl::Button2));
    EXPECT_FALSE(Enabled(TControl::Button4));
}

TEST_F(Win32Window, ClearInputAndACancelledLoadLeaveTheRest) {
    Type(TControl::Memo1, L"太郎の発言:(12:34:56)\r\n こんにちは\r\n");
    Click(TControl::Button3);
    const std::wstring output = Text(TControl::Memo2);
    choices.push_back(std::nullopt);
    Click(TControl::Button1);
    EXPECT_EQ(Text(TControl::Memo1), L"太郎の発言:(12:34:56)\r\n こんにちは\r\n");
    Click(TControl::Button6);
    EXPECT_EQ(Text(TControl::Memo1), L"");
    EXPECT_EQ(Text(TControl::Memo2), output);
    EXPECT_TRUE(Enabled(TControl::Button2));
}

TEST_F(Win32Window, FailedLoadsAndSavesSayWhyAndKeepPanesAndFiles) {
    const fs::path log = dir.Path() / "log.txt";
    WriteFile(log, Sjis("太郎の発言:(12:34:56)\r\n こんにちは\r\n"));
    Load(log);
    Click(TControl::Button3);
    const std::wstring input = Text(TControl::Memo1), output = Text(TControl::Memo2);
    const fs::path old = dir.Path() / "old.txt";
    WriteFile(old, "old bytes");
    ::SetFileAttributesW(old.c_str(), FILE_ATTRIBUTE_READONLY);
    fs::create_directory(dir.Path() / "folder");

    struct TFailure {
        const char* name;
        bool save;
        fs::path path;
        std::wstring message;     // how the error box's text starts
        DWORD reason;             // the system's error the box gives the words of, 0: not from the system
        std::wstring words = {};  // else the words it gives, the Qt window's
    };
    const std::vector<TFailure> failures = {
        {"LoadMissing", false, dir.Path() / "missing.txt", L"ファイル " + (dir.Path() / "missing.txt").wstring(),
         ERROR_FILE_NOT_FOUND},
        // A folder is refused as a folder, not as a file access denied.
        {"LoadFolder", false, dir.Path() / "folder", L"ファイル " + (dir.Path() / "folder").wstring(), 0,
         L"\nディレクトリです."},
        {"SaveOverFolder", true, dir.Path() / "folder", L"ファイル " + (dir.Path() / "folder").wstring(), 0,
         L"\nディレクトリです."},
        {"SaveToDevice", true, dir.Path() / "nul.txt", L"ファイル " + (dir.Path() / "nul.txt").wstring(), 0},
        // The system's own code, not one rebuilt from errno (which would
        // say "file" not found).
        {"SaveIntoMissingFolder", true, dir.Path() / "none" / "out.txt",
         L"ファイル " + (dir.Path() / "none" / "out.txt").wstring(), ERROR_PATH_NOT_FOUND},
        {"SaveOverReadOnly", true, old, L"ファイル " + old.wstring(), ERROR_ACCESS_DENIED},
    };
    for (const TFailure& f : failures) {
        SCOPED_TRACE(f.name);
        errors.clear();
        if (f.save)
            Save(f.path);
        else
            Load(f.path);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].starts_with(f.message)) << std::string(errors[0].begin(), errors[0].end());
        EXPECT_NE(errors[0].find(f.save ? L"を作成できません\n" : L"は開けません\n"), std::wstring::npos);
        // The system's reason follows on its own line.
        EXPECT_GT(errors[0].size(), errors[0].find(L'\n') + 2);
        if (f.reason != 0) {
            EXPECT_NE(errors[0].find(L"\n" + SystemWords(f.reason)), std::wstring::npos);
            // The system's words end in its own full stop: no second one.
            EXPECT_FALSE(errors[0].ends_with(L"。.")) << std::string(errors[0].begin(), errors[0].end());
        }
        if (!f.words.empty()) {
            EXPECT_TRUE(errors[0].ends_with(f.words)) << std::string(errors[0].begin(), errors[0].end());
        }
        EXPECT_EQ(captions[0], TForm1::Title());
        EXPECT_EQ(Text(TControl::Memo1), input);
        EXPECT_EQ(Text(TControl::Memo2), output);
        EXPECT_TRUE(Enabled(TControl::Button2));
    }
    EXPECT_EQ(ReadFile(old), "old bytes");
    EXPECT_FALSE(fs::exists(dir.Path() / "nul.txt"));
    ::SetFileAttributesW(old.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Nothing left behind by the failed saves.
    EXPECT_EQ(FilesIn(dir.Path()), (std::set<std::string>{"folder", "log.txt", "old.txt"}));
}

TEST_F(Win32Window, SaveSuggestsANameBesideTheLoadedFileNeverItself) {
    for (const wchar_t* name : {L"ログ.txt", L"ログ_変換.txt", L"noextension"}) {
        const fs::path log = dir.Path() / name;
        WriteFile(log, Sjis("太郎の発言:(12:34:56)\r\n こんにちは\r\n"));
        Load(log);
        Click(TControl::Button3);
        saveSuggestions.clear();
        choices.push_back(std::nullopt);
        Click(TControl::Button2);
        ASSERT_EQ(saveSuggestions.size(), 1u);
        const fs::path suggested(saveSuggestions[0]);
        EXPECT_EQ(suggested.parent_path(), log.parent_path());
        EXPECT_NE(suggested, log);
        EXPECT_EQ(suggested.extension(), ".txt");
        // Cancelled: nothing changed.
        EXPECT_TRUE(Enabled(TControl::Button2));
        EXPECT_FALSE(Text(TControl::Memo2).empty());
    }
    // The open dialog starts at the name chosen last.
    EXPECT_EQ(openStarts.back(), (dir.Path() / L"ログ_変換.txt").wstring());
}

TEST_F(Win32Window, AFileDroppedOnTheWindowIsLoaded) {
    const fs::path log = dir.Path() / L"落とした.txt";
    WriteFile(log, Sjis("太郎の発言:(12:34:56)\r\n こんにちは\r\n"));
    const std::wstring name = log.wstring();
    // DROPFILES, then the names, each ended by NUL, and one more NUL.
    const std::size_t size = sizeof(DROPFILES) + (name.size() + 2) * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::copy(name.begin(), name.end(), reinterpret_cast<wchar_t*>(drop + 1));
    ::GlobalUnlock(memory);
    ::SendMessageW(form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    Pump();
    EXPECT_EQ(Text(TControl::Memo1), L"太郎の発言:(12:34:56)\r\n こんにちは\r\n");
    EXPECT_TRUE(errors.empty());
}

// WordPad reads RTF, not HTML: the copy pasted into its control, a RichEdit
// (msftedit.dll), must keep every remark at one x position.
TEST_F(Win32Window, ACopyPastedIntoRichEditKeepsTheRemarksInOneColumn) {
    ASSERT_NE(::LoadLibraryW(L"msftedit.dll"), nullptr);
    std::string logUtf8;
    for (const std::string& line : kSampleLogLines) logUtf8 += line + "\r\n";
    logUtf8 += "bob\xE3\x81\xAE\xE7\x99\xBA\xE8\xA8\x80:(12:36:00)\r\n hello\r\n";  // bobの発言
    Type(TControl::Memo1, Wide(logUtf8));
    Pump();
    for (const bool tab : {true, false}) {
        SCOPED_TRACE(tab ? "TAB separator" : "space separator");
        Check(TControl::CheckBox3, tab);
        Click(TControl::Button3);
        Click(TControl::Button4);
        const std::wstring output = Text(TControl::Memo2);
        ::SendMessageW(Control(TControl::Memo2), WM_COPY, 0, 0);
        HWND rich = ::CreateWindowExW(0, L"RICHEDIT50W", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 1200, 400,
                                      form->Handle(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(rich, nullptr);
        ::SendMessageW(rich, WM_PASTE, 0, 0);
        Pump();
        // The text as it was; RichEdit counts a line's end as one CR.
        std::wstring pasted(static_cast<std::size_t>(::GetWindowTextLengthW(rich)) + 1, L'\0');
        pasted.resize(static_cast<std::size_t>(::GetWindowTextW(rich, pasted.data(), static_cast<int>(pasted.size()))));
        EXPECT_EQ(pasted.substr(0, output.size()), output);
        std::wstring expected = output;
        for (std::size_t at; (at = expected.find(L"\r\n")) != std::wstring::npos;) expected.replace(at, 2, L"\r");
        // Each remark (the line's last word) at the first line's x.
        std::optional<LONG> first;
        const LRESULT lines = ::SendMessageW(rich, EM_GETLINECOUNT, 0, 0);
        std::size_t lineStart = 0;
        for (LRESULT line = 0; line < lines && lineStart < expected.size(); ++line) {
            const std::size_t end = std::min(expected.find(L'\r', lineStart), expected.size());
            const std::size_t remark = expected.rfind(L' ', end) + 1;
            // Wine's RichEdit gives the spaces before a line's first TAB no
            // width when nothing but spaces comes before them (the same
            // spaces with no TAB after them have theirs), so such a line's
            // remark lands a tab stop early there; it is not checked.
            const std::size_t tabAt = expected.find(L'\t', lineStart);
            const bool spacesThenTab =
                tabAt < end && expected.find_first_not_of(L' ', lineStart) == tabAt && tabAt > lineStart;
            POINTL at{};
            ::SendMessageW(rich, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), static_cast<LPARAM>(remark));
            if (!first) first = at.x;
            if (!spacesThenTab) {
                EXPECT_EQ(at.x, *first) << "line " << line;
            }
            lineStart = end + 1;
        }
        ::DestroyWindow(rich);
    }
}

TEST(Win32Clipboard, HtmlOffsetsPointAtTheFragment) {
    const std::string html =
        WindowsHtmlClipboard(u"a\tb <c> & \"d\"\r\n太郎\r\n", ClipboardHtmlFamilies(L"ＭＳ ゴシック"));
    const auto number = [&](const char* key) {
        const std::size_t at = html.find(key);
        return at == std::string::npos ? std::string::npos : std::stoul(html.substr(at + std::strlen(key), 10));
    };
    const std::size_t startFragment = number("StartFragment:"), endFragment = number("EndFragment:");
    const std::size_t startHtml = number("StartHTML:"), endHtml = number("EndHTML:");
    ASSERT_LT(startFragment, endFragment);
    EXPECT_EQ(endHtml, html.size());
    EXPECT_TRUE(html.substr(startHtml).starts_with("<html>"));
    const std::string fragment = html.substr(startFragment, endFragment - startFragment);
    EXPECT_EQ(fragment,
              "<pre style=\"font-family: '\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF', "
              "'MS Gothic', monospace\">a       b &lt;c&gt; &amp; "
              "&quot;d&quot;\n\xE5\xA4\xAA\xE9\x83\x8E\n</pre>");
}

// The window as PrintWindow draws it: 32-bit pixels, top-down.
struct TShot {
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Pixels;
    COLORREF At(int x, int y) const {
        const std::uint32_t p =
            Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};

TShot Shoot(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    TShot shot;
    shot.Width = client.right;
    shot.Height = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = shot.Width;
    info.bmiHeader.biHeight = -shot.Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::PrintWindow(window, dc, PW_CLIENTONLY);
    ::GdiFlush();
    shot.Pixels.assign(static_cast<const std::uint32_t*>(bits),
                       static_cast<const std::uint32_t*>(bits) +
                           static_cast<std::size_t>(shot.Width) * static_cast<std::size_t>(shot.Height));
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return shot;
}

int Distance(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
}

// How many pixels of a rectangle (layout pixels) are near a colour.
int CountNear(const TShot& shot, const TSpecRect& r, UINT dpi, COLORREF colour, int tolerance) {
    const auto scale = [dpi](int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };
    int count = 0;
    for (int y = scale(r.Top); y < scale(r.Top + r.Height) && y < shot.Height; ++y)
        for (int x = scale(r.Left); x < scale(r.Left + r.Width) && x < shot.Width; ++x)
            if (Distance(shot.At(x, y), colour) <= tolerance) ++count;
    return count;
}

TEST_F(Win32Window, PixelsShowThePictureAndTheOptionsColours) {
    const TShot shot = Shoot(form->Handle());
    ASSERT_GT(shot.Width, 0);
    const UINT dpi = form->Dpi();
    const auto scale = [dpi](int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };

    // The picture, stretched to the client width and 584 layout pixels:
    // where no control lies, the window shows the decoded picture's pixel.
    const TPicture picture = DecodePicture(ResourceBytes(L"BACKGROUND"));
    ASSERT_NE(picture.Bitmap, nullptr);
    ASSERT_EQ(picture.Size.cx, 1000);
    ASSERT_EQ(picture.Size.cy, 606);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, picture.Bitmap);
    for (const POINT layout : {POINT{10, 10}, POINT{600, 20}, POINT{900, 300}, POINT{500, 560}, POINT{200, 440}}) {
        const int x = scale(layout.x), y = scale(layout.y);
        const COLORREF source = ::GetPixel(dc, x * picture.Size.cx / shot.Width, y * picture.Size.cy / scale(584));
        EXPECT_LE(Distance(shot.At(x, y), source), 48) << layout.x << "," << layout.y;
    }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(picture.Bitmap);

    // The option boxes, each as PrintWindow draws it: the start-up colour
    // at its right end, past the text, and nowhere the stored sky blue.
    for (const TControl box : {TControl::CheckBox1, TControl::CheckBox2, TControl::CheckBox3}) {
        SCOPED_TRACE(static_cast<int>(box));
        const TShot control = Shoot(Control(box));
        const TSpecRect& r = Stored(box).Rect;
        const TSpecRect rightEnd{r.Width - 4, 2, 3, r.Height - 4};
        EXPECT_GT(CountNear(control, rightEnd, dpi, RGB(182, 223, 225), 6), 0);
        EXPECT_EQ(CountNear(control, {0, 0, r.Width, r.Height}, dpi, RGB(166, 202, 240), 6), 0);
    }
    // The title in lime and the signature in red.
    EXPECT_GT(CountNear(shot, Stored(TControl::Label3).Rect, dpi, RGB(0, 255, 0), 60), 20);
    EXPECT_GT(CountNear(shot, Stored(TControl::Label5).Rect, dpi, RGB(255, 0, 0), 60), 10);
}

// A typed width: a number 1 to 20 with or without its leading zero, in
// half- or full-width digits, means that width; empty means no name
// column; anything else is refused with nothing converted.
struct TWidthCase {
    const char* name;
    std::wstring typed;
    int index;  // the entry index it means, -1 for none; -2: refused
};

TEST_F(Win32Window, TypedWidthsMeanTheirNumberOrAreRefusedWithNothingConverted) {
    // A name longer than every width, in ASCII so that the expected bytes
    // read as the pane's text.
    const std::string speaker = "abcdefghijklmnopqrstuvwxyz" + Sjis("の発言:(12:34:56)");
    Type(TControl::Memo1, L"abcdefghijklmnopqrstuvwxyzの発言:(12:34:56)\r\n hello\r\n");
    const std::vector<TWidthCase> cases = {
        {"OneDigit", L"5", 4},
        {"LeadingZero", L"05", 4},
        {"Twenty", L"20", 19},
        {"One", L"1", 0},
        {"FullWidthDigits", L"１５", 14},
        {"CircledDigit", L"⑦", 6},
        {"BlanksAround", L" 7\u3000", 6},
        {"EmptyMeansNoName", L"", -1},
        {"TooWide", L"25", -2},
        {"Zero", L"0", -2},
        {"ZeroZero", L"00", -2},
        {"Letters", L"abc", -2},
        {"Negative", L"-5", -2},
        {"TwoZeros", L"005", -2},
        {"Fraction", L"5.5", -2},
    };
    for (const TWidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        Type(TControl::Memo2, L"前の出力");
        Type(TControl::ComboBox1, c.typed);
        Click(TControl::Button3);
        if (c.index == -2) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0],
                      L"名前の幅「" + c.typed +
                          L"」は使えません\n1 から 20 までの数を入れてください (空にすると名前を出しません)");
            EXPECT_EQ(Text(TControl::Memo2), L"前の出力");
            continue;
        }
        ASSERT_TRUE(errors.empty()) << std::string(errors.front().begin(), errors.front().end());
        TConvertOptions options;
        options.WidthIndex = c.index;
        EXPECT_EQ(Text(TControl::Memo2), Wide(Joined(ConvertLog({speaker, " hello"}, options).Lines)));
    }
}

// Characters code page 932 cannot hold, typed or pasted into a window with
// no UTF-8 log loaded: Convert and Save ask, in the Qt window's words, and
// either keep them as UTF-8 or do nothing.
TEST_F(Win32Window, UnencodableCharactersAreKeptAsUtf8OrNothingHappens) {
    // An emoji, three Hangul syllables and a combining accent: 5 characters.
    const std::string log =
        "太郎の発言:(12:34:56)\r\n \xF0\x9F\x98\x80 \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 e\xCC\x81\r\n";
    const auto expectQuestion = [&](const std::wstring& count) {
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].Caption, TForm1::Title());
        EXPECT_EQ(questions[0].Text, count +
                                         L" 文字がシフト JIS (コードページ 932) では表せず、「?」になります。\n"
                                         L"UTF-8 にすれば、すべての文字がそのまま残ります。");
        EXPECT_EQ(questions[0].Buttons, (std::vector<std::wstring>{L"UTF-8 で続ける", L"やめる"}));
        questions.clear();
    };

    Type(TControl::Memo1, Wide(log));
    Type(TControl::Memo2, L"前の出力");
    answers.push_back(1);  // やめる
    Click(TControl::Button3);
    expectQuestion(L"5");
    EXPECT_EQ(Text(TControl::Memo2), L"前の出力");
    EXPECT_FALSE(Enabled(TControl::Button2));

    answers.push_back(0);  // UTF-8 で続ける
    Click(TControl::Button3);
    expectQuestion(L"5");
    const fs::path saved = dir.Path() / "kept.txt";
    Save(saved);
    EXPECT_TRUE(questions.empty());  // the output is UTF-8 now: nothing to ask
    ASSERT_TRUE(errors.empty()) << std::string(errors.front().begin(), errors.front().end());
    // The same bytes as the converter gives for the log saved as UTF-8.
    WriteFile(dir.Path() / "input.txt", log);
    ASSERT_EQ(RunConverter({}, dir.Path() / "input.txt", dir.Path() / "expected.txt"), 0u);
    EXPECT_EQ(ReadFile(saved), ReadFile(dir.Path() / "expected.txt"));

    // Save alone, with such characters typed into the output of a code
    // page 932 document: asked before the dialog.
    form.reset();
    SetUp();
    saveSuggestions.clear();
    Type(TControl::Memo1, L"太郎の発言:(12:34:56)\r\n はい\r\n");
    Click(TControl::Button3);
    Type(TControl::Memo2, L"\U0001F600 はい\r\n");
    const fs::path typed = dir.Path() / "typed.txt";
    answers.push_back(1);
    Save(typed);
    expectQuestion(L"1");
    EXPECT_TRUE(saveSuggestions.empty());
    EXPECT_FALSE(fs::exists(typed));
    choices.clear();
    answers.push_back(0);
    Save(typed);
    expectQuestion(L"1");
    EXPECT_EQ(ReadFile(typed), "\xF0\x9F\x98\x80 \xE3\x81\xAF\xE3\x81\x84\r\n");
}

// A UTF-8 log cut inside its last character is read as UTF-8, and the line
// beside Save says how many bytes were kept, in the Qt window's words.
TEST_F(Win32Window, DamagedUtf8IsSaidInTheNoticeLine) {
    std::string log;
    for (int i = 0; i < 4; ++i) log += "太郎の発言:(12:34:56)\r\n こんにちは\r\n";
    WriteFile(dir.Path() / "whole.txt", log);
    Load(dir.Path() / "whole.txt");
    EXPECT_EQ(form->SaveNotice(), L"");
    WriteFile(dir.Path() / "cut.txt", log + " \xE3\x81");
    Load(dir.Path() / "cut.txt");
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(form->SaveNotice(), L"UTF-8 でない 2 バイトをそのまま読み込みました");
    EXPECT_EQ(form->Document().Encoding().Encoding, TEncoding::Utf8);
}

TEST_F(Win32Window, SaveConfirmsWithTheFilesNameBesideTheButton) {
    Type(TControl::Memo1, L"太郎の発言:(12:34:56)\r\n こんにちは\r\n");
    Click(TControl::Button3);
    const RECT area{
        MulDiv(TForm1::kSaveNoticeRect.Left, static_cast<int>(form->Dpi()), 96),
        MulDiv(TForm1::kSaveNoticeRect.Top, static_cast<int>(form->Dpi()), 96),
        MulDiv(TForm1::kSaveNoticeRect.Left + TForm1::kSaveNoticeRect.Width, static_cast<int>(form->Dpi()), 96),
        MulDiv(TForm1::kSaveNoticeRect.Top + TForm1::kSaveNoticeRect.Height, static_cast<int>(form->Dpi()), 96)};
    const auto changedPixels = [&](const TShot& a, const TShot& b) {
        int changed = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (a.At(x, y) != b.At(x, y)) ++changed;
        return changed;
    };
    const TShot before = Shoot(form->Handle());
    Save(dir.Path() / L"保存先.txt");
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(form->SaveNotice(), L"「保存先.txt」に保存しました");
    // Drawn where the Qt window shows it, over the picture.
    EXPECT_GT(changedPixels(before, Shoot(form->Handle())), 20);
    // Gone when its time is up.
    ::SendMessageW(form->Handle(), WM_TIMER, 1, 0);
    EXPECT_EQ(form->SaveNotice(), L"");
    EXPECT_EQ(changedPixels(before, Shoot(form->Handle())), 0);
}

TEST_F(Win32Window, AGrownWindowGivesTheRoomToThePanes) {
    const auto scale = [this](int pixels) { return MulDiv(pixels, static_cast<int>(form->Dpi()), 96); };
    const auto placeOf = [this](TControl control) {
        RECT r{};
        ::GetWindowRect(Control(control), &r);
        ::MapWindowPoints(nullptr, form->Handle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const RECT left = placeOf(TControl::Memo1), right = placeOf(TControl::Memo2), button = placeOf(TControl::Button3),
               option = placeOf(TControl::CheckBox1);
    RECT window{};
    ::GetWindowRect(form->Handle(), &window);
    const int dx = scale(200), dy = scale(100);
    ::SetWindowPos(form->Handle(), nullptr, 0, 0, window.right - window.left + dx, window.bottom - window.top + dy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    // The width shared in proportion to the panes' stored widths, the height
    // to both; what lies below the panes moves down with them.
    const RECT grownLeft = placeOf(TControl::Memo1), grownRight = placeOf(TControl::Memo2);
    const int leftDx = grownLeft.right - left.right;
    EXPECT_NEAR(leftDx,
                dx * Stored(TControl::Memo1).Rect.Width /
                    (Stored(TControl::Memo1).Rect.Width + Stored(TControl::Memo2).Rect.Width),
                2);
    EXPECT_EQ(grownLeft.left, left.left);
    EXPECT_NEAR(grownLeft.bottom - left.bottom, dy, 2);
    EXPECT_EQ(grownRight.left, right.left + leftDx);
    EXPECT_NEAR(grownRight.right, right.right + dx, 2);
    // Convert, above the panes between them, moves with the right pane; an
    // option, below the left pane, moves down only.
    EXPECT_EQ(placeOf(TControl::Button3).top, button.top);
    EXPECT_EQ(placeOf(TControl::Button3).left - button.left, leftDx);
    EXPECT_NEAR(placeOf(TControl::CheckBox1).top, option.top + dy, 2);
    EXPECT_EQ(placeOf(TControl::CheckBox1).left, option.left);
    // The red signature, drawn by the form, moved with them.
    TSpecRect signature = Stored(TControl::Label5).Rect;
    signature.Left += MulDiv(leftDx, 96, static_cast<int>(form->Dpi()));
    signature.Top += 100;
    EXPECT_GT(CountNear(Shoot(form->Handle()), signature, form->Dpi(), RGB(255, 0, 0), 60), 10);
}

// Holds a modifier (the key and its left-hand one) down in this thread's key
// state while it lives.
class TKeyHeld {
public:
    TKeyHeld(BYTE key, BYTE left) : key_(key), left_(left) { Set(0x80); }
    ~TKeyHeld() { Set(0); }
    TKeyHeld(const TKeyHeld&) = delete;
    TKeyHeld& operator=(const TKeyHeld&) = delete;

private:
    void Set(BYTE down) const {
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[key_] = keys[left_] = down;
        ::SetKeyboardState(keys);
    }

    BYTE key_, left_;
};

struct TCtrlHeld : TKeyHeld {
    TCtrlHeld() : TKeyHeld(VK_CONTROL, VK_LCONTROL) {}
};
struct TShiftHeld : TKeyHeld {
    TShiftHeld() : TKeyHeld(VK_SHIFT, VK_LSHIFT) {}
};

TEST_F(Win32Window, CommandKeysPressTheirButtonsAndClearInputCanBeUndone) {
    const auto press = [this](TControl focus, WPARAM key) {
        const MSG message{Control(focus), WM_KEYDOWN, key, 0, 0, {}};
        const bool taken = form->TranslateCommandKey(message);
        Pump();
        return taken;
    };
    const std::wstring log = L"太郎の発言:(12:34:56)\r\n こんにちは\r\n";
    Type(TControl::Memo1, log);
    // Without Ctrl the keys are the panes' own.
    EXPECT_FALSE(press(TControl::Memo1, VK_RETURN));
    EXPECT_EQ(Text(TControl::Memo2), L"");
    {
        const TCtrlHeld ctrl;
        // Save is disabled before a conversion: no dialog.
        EXPECT_TRUE(press(TControl::Memo1, 'S'));
        EXPECT_TRUE(saveSuggestions.empty());
        EXPECT_TRUE(press(TControl::Memo1, VK_RETURN));
        EXPECT_FALSE(Text(TControl::Memo2).empty());
        choices.push_back(dir.Path() / L"keys.txt");
        EXPECT_TRUE(press(TControl::Memo2, 'S'));
        EXPECT_TRUE(fs::exists(dir.Path() / L"keys.txt"));
        choices.push_back(dir.Path() / L"keys.txt");
        EXPECT_TRUE(press(TControl::CheckBox1, 'O'));
        EXPECT_EQ(openStarts.size(), 1u);
    }
    ASSERT_TRUE(errors.empty());

    const std::wstring loaded = Text(TControl::Memo1);
    EXPECT_FALSE(loaded.empty());
    Click(TControl::Button6);
    EXPECT_EQ(Text(TControl::Memo1), L"");
    EXPECT_EQ(::GetFocus(), Control(TControl::Memo1));
    ::SendMessageW(Control(TControl::Memo1), WM_UNDO, 0, 0);
    EXPECT_EQ(Text(TControl::Memo1), loaded);
}

// Puts text on the clipboard as Unicode text.
void SetClipboardText(HWND owner, const std::wstring& text) {
    ASSERT_TRUE(::OpenClipboard(owner));
    ::EmptyClipboard();
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    ASSERT_NE(memory, nullptr);
    auto* units = static_cast<wchar_t*>(::GlobalLock(memory));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, units);
    ::GlobalUnlock(memory);
    ::SetClipboardData(CF_UNICODETEXT, memory);
    ::CloseClipboard();
}

TEST_F(Win32Window, APasteTheWindowCannotHoldIsRefusedWithAWayOut) {
    Type(TControl::Memo1, L"前の入力");
    // Bare line breaks: the most a pane's text costs for its size, enough
    // of them to pass the window's budget.
    const TPaneCosts& costs = form->Document().Costs();
    std::wstring huge;
    for (std::size_t i = 0; i < costs.Budget / costs.BytesPerLine + 1; ++i) huge += L"\r\n";
    SetClipboardText(form->Handle(), huge);
    huge.clear();
    ::SendMessageW(Control(TControl::Memo1), WM_PASTE, 0, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              L"貼り付ける文字列が大きすぎて、入力欄に入りません\n"
              L"文字列をファイルに保存して、大きさの制限がないコマンドラインの変換プログラムで変換してください:\n"
              L"mirelo-log-convert -o 変換後.txt 保存したファイル.txt.");
    EXPECT_EQ(Text(TControl::Memo1), L"前の入力");

    // A paste that fits goes in as usual.
    errors.clear();
    SetClipboardText(form->Handle(), L"貼り付け");
    ::SendMessageW(Control(TControl::Memo1), EM_SETSEL, 0, -1);
    ::SendMessageW(Control(TControl::Memo1), WM_PASTE, 0, 0);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Text(TControl::Memo1), L"貼り付け");
}

// A paste the window could hold but a pane could not lay out at once (it
// would hold the window for seconds) is refused with the way out the Qt
// window gives: save the text and load the file, which shows it at once.
TEST_F(Win32Window, APasteAPaneCannotLayOutAtOnceIsRefusedWithTheQtWindowsWords) {
    Type(TControl::Memo1, L"前の入力");
    Type(TControl::Memo2, L"前の出力");
    const TPaneCosts& costs = form->Document().Costs();
    std::wstring big;
    for (std::size_t i = 0; i < costs.SmallPaneMaxBytes / costs.BytesPerLine + 1; ++i) big += L"\r\n";
    ASSERT_TRUE(form->Document().PasteFits(std::u16string(big.begin(), big.end()), {}));
    SetClipboardText(form->Handle(), big);
    big.clear();
    for (const TControl pane : {TControl::Memo1, TControl::Memo2}) {
        errors.clear();
        ::SendMessageW(Control(pane), WM_PASTE, 0, 0);
        ASSERT_EQ(errors.size(), 1u);
        const std::u16string_view words = pane == TControl::Memo1 ? kPasteTooLargeToLayOut : kOutputPasteTooLarge;
        const std::u16string shown = ErrorBoxText(words);
        EXPECT_EQ(errors[0], std::wstring(shown.begin(), shown.end()));
    }
    EXPECT_EQ(Text(TControl::Memo1), L"前の入力");
    EXPECT_EQ(Text(TControl::Memo2), L"前の出力");
}

// Files under names past MAX_PATH, reached only with the \\?\ prefix.
std::wstring Long(const fs::path& path) { return L"\\\\?\\" + path.wstring(); }

std::string ReadLong(const fs::path& path) {
    const HANDLE file =
        ::CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<cannot read>";
    std::string bytes(1 << 16, '\0');
    DWORD got = 0;
    ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    ::CloseHandle(file);
    bytes.resize(got);
    return bytes;
}

TEST_F(Win32Window, NamesLongerThanTheClassicLimitLoadAndSave) {
    // Past MAX_PATH (260) in all: three folders of 100 characters.
    std::vector<fs::path> folders{dir.Path()};
    for (int i = 0; i < 3; ++i) {
        folders.push_back(folders.back() / std::wstring(100, static_cast<wchar_t>(L'a' + i)));
        ASSERT_TRUE(::CreateDirectoryW(Long(folders.back()).c_str(), nullptr));
    }
    const fs::path log = folders.back() / L"ログ.txt", saved = folders.back() / L"保存.txt";
    const std::string bytes = Sjis("太郎の発言:(12:34:56)\r\n こんにちは\r\n");
    const HANDLE file =
        ::CreateFileW(Long(log).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);

    Load(log);
    ASSERT_TRUE(errors.empty()) << std::string(errors.front().begin(), errors.front().end());
    Click(TControl::Button3);
    Save(saved);
    Save(saved);  // over the file just saved
    ASSERT_TRUE(errors.empty()) << std::string(errors.front().begin(), errors.front().end());
    EXPECT_EQ(ReadLong(saved),
              Joined(ConvertLog({Sjis("太郎の発言:(12:34:56)"), Sjis(" こんにちは")}, TConvertOptions{}).Lines));

    ::DeleteFileW(Long(log).c_str());
    ::DeleteFileW(Long(saved).c_str());
    for (std::size_t i = folders.size() - 1; i > 0; --i) ::RemoveDirectoryW(Long(folders[i]).c_str());
}
}  // namespace

namespace {

// The width of a text in a control's font, in pixels.
int TextWidth(HWND control, const wchar_t* text) {
    HDC dc = ::GetDC(control);
    const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);
    return size.cx;
}

TEST_F(Win32Window, PanesDrawEveryByteAsOneColumn) {
    // A double-byte character takes the two columns its two bytes count for,
    // so that the converted columns line up.
    for (const TControl pane : {TControl::Memo1, TControl::Memo2}) {
        HWND control = Control(pane);
        wchar_t face[LF_FACESIZE] = {};
        HDC dc = ::GetDC(control);
        const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
        ::GetTextFaceW(dc, LF_FACESIZE, face);
        ::SelectObject(dc, old);
        ::ReleaseDC(control, dc);
        SCOPED_TRACE(std::string(face, face + std::wcslen(face)));
        const int column = TextWidth(control, L" ");
        ASSERT_GT(column, 0);
        for (const wchar_t* text : {L"i", L"W", L"a", L"ｱ"}) EXPECT_EQ(TextWidth(control, text), column);
        for (const wchar_t* text : {L"あ", L"漢", L"字", L"\u3000", L"Ｗ"})
            EXPECT_EQ(TextWidth(control, text), 2 * column);
    }
}

// The cell a pane draws a character in, in the pane's client pixels.
RECT CellOf(HWND pane, int index) {
    const auto at = static_cast<DWORD>(::SendMessageW(pane, EM_POSFROMCHAR, static_cast<WPARAM>(index), 0));
    const int x = static_cast<short>(LOWORD(at)), y = static_cast<short>(HIWORD(at));
    HDC dc = ::GetDC(pane);
    const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(pane, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(pane, dc);
    return {x, y, x + TextWidth(pane, L" "), y + metrics.tmHeight};
}

// How many pixels of a rectangle are dark (text on the white pane).
int DarkIn(const TShot& shot, const RECT& r) {
    int dark = 0;
    for (int y = std::max<int>(r.top, 0); y < r.bottom && y < shot.Height; ++y)
        for (int x = std::max<int>(r.left, 0); x < r.right && x < shot.Width; ++x) {
            const COLORREF p = shot.At(x, y);
            if (GetRValue(p) + GetGValue(p) + GetBValue(p) < 3 * 128) ++dark;
        }
    return dark;
}

TEST_F(Win32Window, PanesDrawTheUnderscoreWhole) {
    // "(^_^)" must not read "(^ ^)": the underscore's cell has a dark line
    // across its lower half, where a space's cell has nothing.
    for (const TControl pane : {TControl::Memo1, TControl::Memo2}) {
        SCOPED_TRACE(static_cast<int>(pane));
        Type(pane, L"(^_^)\r\n(^ ^)");
        const TShot shot = Shoot(Control(pane));
        const RECT underscore = CellOf(Control(pane), 2), space = CellOf(Control(pane), 9);
        RECT lower = underscore;
        lower.top = (underscore.top + underscore.bottom) / 2;
        EXPECT_GE(DarkIn(shot, underscore), (underscore.right - underscore.left) / 2);
        EXPECT_EQ(DarkIn(shot, lower), DarkIn(shot, underscore));
        EXPECT_EQ(DarkIn(shot, space), 0);
    }
}

TEST(Win32Fonts, ThePanesFontDrawsEveryCharacterAtEachDpi) {
    // At the DPIs of the usual monitors, every printable ASCII character of
    // the panes' font leaves dark pixels.
    for (const UINT dpi : {96u, 120u, 144u, 192u}) {
        TFontSet fonts;
        fonts.Build(dpi);
        HDC screen = ::GetDC(nullptr);
        HDC dc = ::CreateCompatibleDC(screen);
        HBITMAP canvas = ::CreateCompatibleBitmap(screen, 64, 64);
        const HGDIOBJ oldCanvas = ::SelectObject(dc, canvas);
        const HGDIOBJ oldFont = ::SelectObject(dc, fonts.Get(TControl::Memo1));
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(0, 0, 0));
        std::wstring blank;
        for (wchar_t c = L'!'; c <= L'~'; ++c) {
            RECT all{0, 0, 64, 64};
            ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
            ::TextOutW(dc, 8, 8, &c, 1);
            int dark = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    if (GetGValue(::GetPixel(dc, x, y)) < 128) ++dark;
            if (dark == 0) blank += c;
        }
        EXPECT_EQ(std::string(blank.begin(), blank.end()), "") << dpi << " dpi";
        ::SelectObject(dc, oldFont);
        ::SelectObject(dc, oldCanvas);
        ::DeleteObject(canvas);
        ::DeleteDC(dc);
        ::ReleaseDC(nullptr, screen);
    }
}

TEST_F(Win32Window, PanesStopTabsEveryEightColumns) {
    // Which of the first 20 columns of each line have ink: a TAB goes on to
    // the next multiple of 8 columns of the fixed-pitch font.
    struct TLine {
        std::wstring text;
        std::vector<int> inked;
    };
    const std::vector<TLine> lines = {
        {L"a\ta\tZ", {0, 8, 16}},
        {L"12345678\tX", {0, 1, 2, 3, 4, 5, 6, 7, 16}},
        {L"\t\tY", {16}},
        {L"abc\tde\tf", {0, 1, 2, 8, 9, 16}},
    };
    std::wstring text;
    for (const TLine& line : lines) text += line.text + L"\r\n";
    for (const TControl pane : {TControl::Memo1, TControl::Memo2}) {
        SCOPED_TRACE(static_cast<int>(pane));
        Type(pane, text);
        const TShot shot = Shoot(Control(pane));
        const RECT origin = CellOf(Control(pane), 0);
        const int column = origin.right - origin.left, height = origin.bottom - origin.top;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const int top = origin.top + static_cast<int>(l) * height;
            std::vector<int> inked;
            for (int c = 0; c < 20; ++c)
                if (DarkIn(shot, {origin.left + c * column, top, origin.left + (c + 1) * column, top + height}) > 0)
                    inked.push_back(c);
            EXPECT_EQ(inked, lines[l].inked) << "line " << l;
        }
    }
}

}  // namespace

namespace {

// Keys pressed as a person presses them: SendInput puts them in the system's
// input queue, so the key state (Shift, Ctrl) is real, and they reach the
// focused control through the program's own loop (TranslateWindowKey), where
// posted WM_KEYDOWNs would bypass both the key state and the focus.
class Win32Keys : public Win32Window {
protected:
    void SetUp() override {
        Win32Window::SetUp();
        ::SetForegroundWindow(form->Handle());
        ::SetActiveWindow(form->Handle());
        Loop();
    }
    // The program's message loop, until the input queue has been quiet for a
    // while.
    void Loop() {
        for (int idle = 0; idle < 5;) {
            MSG message;
            if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                ++idle;
                ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
                continue;
            }
            idle = 0;
            if (form->TranslateWindowKey(message)) continue;
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    // Presses `key` with the modifiers held, releasing them in reverse.
    void Press(WORD key, std::initializer_list<WORD> held = {}) {
        std::vector<INPUT> inputs;
        const auto add = [&inputs](WORD vk, bool up) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = vk;
            input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
            input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            inputs.push_back(input);
        };
        for (const WORD modifier : held) add(modifier, false);
        add(key, false);
        add(key, true);
        for (auto it = std::rbegin(held); it != std::rend(held); ++it) add(*it, true);
        ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        Loop();
    }
    // The control that has the focus, the width box for its edit field.
    HWND Focused() const {
        HWND focus = ::GetFocus();
        if (focus != nullptr && ::GetParent(focus) == Control(TControl::ComboBox1)) return ::GetParent(focus);
        return focus;
    }
    std::string NameOf(HWND window) const {
        for (std::size_t i = 0; i < kControlCount; ++i)
            if (window != nullptr && Control(static_cast<TControl>(i)) == window) {
                const wchar_t* name = kControls[i].Name;
                return std::string(name, name + std::wcslen(name));
            }
        return window == nullptr ? "nothing" : "another window";
    }
    DWORD Selection(TControl pane) const {
        DWORD start = 0, end = 0;
        ::SendMessageW(Control(pane), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return end - start;
    }
};

TEST_F(Win32Keys, TabAndShiftTabGoThroughEveryControlInTheStoredOrder) {
    const std::wstring log = L"太郎の発言:(12:34:56)\r\n こんにちは\r\n";
    Type(TControl::Memo1, log);
    Click(TControl::Button3);  // Save and Select all take the focus only when enabled
    ASSERT_TRUE(Enabled(TControl::Button2));
    ::SetFocus(Control(TControl::Button1));
    // The tab order of ui/Unit1.ui, through both panes.
    const std::vector<TControl> order = {TControl::Button1,   TControl::Memo1,     TControl::Memo2,
                                         TControl::Button2,   TControl::Button4,   TControl::Button3,
                                         TControl::CheckBox1, TControl::CheckBox2, TControl::ComboBox1,
                                         TControl::CheckBox3, TControl::Button6};
    for (std::size_t step = 1; step <= order.size(); ++step) {
        Press(VK_TAB);
        EXPECT_EQ(NameOf(Focused()), NameOf(Control(order[step % order.size()]))) << "Tab " << step;
    }
    ASSERT_EQ(Focused(), Control(TControl::Button1));
    for (std::size_t step = 1; step <= order.size(); ++step) {
        Press(VK_TAB, {VK_SHIFT});
        EXPECT_EQ(NameOf(Focused()), NameOf(Control(order[(order.size() - step) % order.size()])))
            << "Shift+Tab " << step;
    }
}

TEST_F(Win32Keys, TabIntoAPaneSelectsNothingAndTypedKeysGoAtTheCaret) {
    const std::wstring log = L"太郎の発言:(12:34:56)\r\n こんにちは\r\n";
    Type(TControl::Memo1, log);
    ::SetFocus(Control(TControl::Button1));
    Press(VK_TAB);
    ASSERT_EQ(Focused(), Control(TControl::Memo1));
    EXPECT_EQ(Selection(TControl::Memo1), 0u);
    Press('X');
    EXPECT_EQ(Text(TControl::Memo1).size(), log.size() + 1);
    EXPECT_NE(Text(TControl::Memo1).find(L"こんにちは"), std::wstring::npos);
    // Ctrl+Tab, Ctrl+I and Esc type nothing, keep the focus and leave the
    // window open, as in the Qt window; Shift+Tab leaves the pane backwards.
    const std::wstring typed = Text(TControl::Memo1);
    Press(VK_TAB, {VK_CONTROL});
    Press('I', {VK_CONTROL});
    Press(VK_ESCAPE);
    ASSERT_TRUE(::IsWindow(form->Handle()));
    EXPECT_EQ(Focused(), Control(TControl::Memo1));
    EXPECT_EQ(Text(TControl::Memo1), typed);
    Press(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(Focused(), Control(TControl::Button1));

    // Left for another window and back: the focus is where it was.
    Press(VK_TAB);
    Press(VK_TAB);
    ASSERT_EQ(Focused(), Control(TControl::Memo2));
    HWND other = ::CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SetForegroundWindow(other);
    Loop();
    EXPECT_NE(::GetActiveWindow(), form->Handle());
    ::SetForegroundWindow(form->Handle());
    Loop();
    EXPECT_EQ(NameOf(Focused()), "Memo2");
    ::DestroyWindow(other);
}

// Every paint of the panes and option boxes, with what they held as they
// were drawn.
struct TPaints {
    std::vector<std::wstring> Texts;  // the panes' text at each of their paints
    std::vector<bool> Ticked;         // the option boxes' check at each of theirs
};

LRESULT CALLBACK RecordPaint(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    if (message == WM_PAINT) {
        auto& paints = *reinterpret_cast<TPaints*>(data);
        wchar_t kind[16] = {};
        ::GetClassNameW(control, kind, 16);
        if (std::wstring_view(kind) == L"Edit")
            paints.Texts.push_back(WindowText(control));
        else
            paints.Ticked.push_back(::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
    }
    return ::DefSubclassProc(control, message, wParam, lParam);
}

TEST_F(Win32Window, AFileGivenAtStartLoadsUnderTheStartUpStateNeverTheDesignTexts) {
    // Large enough to take a while in the EDIT pane (a larger log goes to
    // the big pane): the window is seen in the meantime.
    std::string bytes;
    for (int i = 0; bytes.size() < (256u << 10); ++i)
        bytes += Sjis("太郎の発言:(12:34:56)\r\n こんにちは") + std::to_string(i) + "\r\n";
    const fs::path big = dir.Path() / L"big.txt";
    WriteFile(big, bytes);

    // As the program starts with FILE: the window shown, the file loaded
    // from the message loop.
    form.reset();
    Pump();
    TWindowSeams seams;
    seams.ShowError = [this](HWND, const std::wstring&, const std::wstring& text) { errors.push_back(text); };
    form = std::make_unique<TForm1>(std::move(seams));
    form->EndsProgram = false;
    TPaints paints;
    for (const TControl control :
         {TControl::Memo1, TControl::Memo2, TControl::CheckBox1, TControl::CheckBox2, TControl::CheckBox3})
        ::SetWindowSubclass(Control(control), RecordPaint, 1, reinterpret_cast<DWORD_PTR>(&paints));
    form->Show(SW_SHOWNOACTIVATE);
    form->LoadFileLater(big.wstring());
    // Drawn before the file is read, and never with the layout's texts.
    ASSERT_FALSE(paints.Texts.empty());
    ASSERT_FALSE(paints.Ticked.empty());
    EXPECT_EQ(Text(TControl::Memo1), L"");
    EXPECT_EQ(::GetFocus(), Control(TControl::Button1));
    Pump();
    ASSERT_TRUE(errors.empty());
    EXPECT_TRUE(Text(TControl::Memo1).starts_with(L"太郎の発言:(12:34:56)\r\n こんにちは0\r\n"));
    for (const std::wstring& text : paints.Texts) {
        EXPECT_NE(text, L"Memo1");
        EXPECT_NE(text, L"Memo2");
    }
    for (const bool ticked : paints.Ticked) EXPECT_TRUE(ticked);
    EXPECT_EQ(paints.Texts.front(), L"");
    for (const TControl control :
         {TControl::Memo1, TControl::Memo2, TControl::CheckBox1, TControl::CheckBox2, TControl::CheckBox3})
        ::RemoveWindowSubclass(Control(control), RecordPaint, 1);
}

// The busy state. A long command is made long by a big log in the test's
// folder; what the test does meanwhile runs from the command's own message
// loop, as steps of a thread timer, so that input goes through that loop
// exactly as a person's would.
// Runs one step every `everyMs` from whatever loop dispatches the
// thread's timers (the command's, while it runs), until there are none.
struct TWhileBusy {
    explicit TWhileBusy(std::vector<std::function<void()>> steps, UINT everyMs = 100) : Steps(std::move(steps)) {
        running = this;
        Timer = ::SetTimer(nullptr, 0, everyMs, &Tick);
    }
    ~TWhileBusy() {
        ::KillTimer(nullptr, Timer);
        running = nullptr;
    }
    TWhileBusy(const TWhileBusy&) = delete;
    TWhileBusy& operator=(const TWhileBusy&) = delete;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (running == nullptr || running->Next >= running->Steps.size()) return;
        running->Steps[running->Next++]();
    }
    std::size_t Done() const { return Next; }
    std::vector<std::function<void()>> Steps;
    std::size_t Next = 0;
    UINT_PTR Timer = 0;
    static inline TWhileBusy* running = nullptr;
};

class Win32Busy : public Win32Window {
protected:
    // A log of about `megabytes` MB in code page 932, each remark padded
    // with `padding` characters.
    fs::path BigLog(std::size_t megabytes, std::size_t padding) {
        std::string bytes;
        bytes.reserve((megabytes << 20) + padding + 64);
        const std::string speaker = Sjis("太郎の発言:(12:34:56)\r\n こんにちは、今日の予定です ");
        const std::string pad(padding, 'x');
        for (int i = 0; bytes.size() < (megabytes << 20); ++i) bytes += speaker + std::to_string(i) + pad + "\r\n";
        const fs::path path = dir.Path() / L"big.txt";
        WriteFile(path, bytes);
        return path;
    }

    // The window's client area as it is on the screen now, children included:
    // what the window has painted, not what it would paint if asked.
    TShot OnScreen() const {
        RECT client{};
        ::GetClientRect(form->Handle(), &client);
        TShot shot;
        shot.Width = client.right;
        shot.Height = client.bottom;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = shot.Width;
        info.bmiHeader.biHeight = -shot.Height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC window = ::GetDC(form->Handle());
        HDC dc = ::CreateCompatibleDC(window);
        HBITMAP bitmap = ::CreateDIBSection(window, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        ::BitBlt(dc, 0, 0, shot.Width, shot.Height, window, 0, 0, SRCCOPY);
        ::GdiFlush();
        shot.Pixels.assign(static_cast<const std::uint32_t*>(bits),
                           static_cast<const std::uint32_t*>(bits) +
                               static_cast<std::size_t>(shot.Width) * static_cast<std::size_t>(shot.Height));
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
        ::ReleaseDC(form->Handle(), window);
        return shot;
    }

    // Whether the progress line shows on the screen: across the middle of
    // the window, a band of the button face colour with dark text on it,
    // where the window has neither (the picture, the white panes).
    bool ProgressShown() const {
        const TShot shot = OnScreen();
        const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
        int faces = 0;
        int dark = 0;
        int all = 0;
        for (int y = shot.Height / 2 - 5; y <= shot.Height / 2 + 5; ++y)
            for (int x = shot.Width / 2 - 150; x <= shot.Width / 2 + 150; ++x, ++all) {
                if (Distance(shot.At(x, y), face) <= 8) ++faces;
                if (Distance(shot.At(x, y), RGB(0, 0, 0)) <= 160) ++dark;
            }
        return faces * 10 > all * 4 && dark > 20;
    }

    void PostClick(HWND control) {
        ::PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        ::PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    }
    void PostKey(HWND control, WPARAM key, wchar_t character) {
        ::PostMessageW(control, WM_KEYDOWN, key, 1);
        if (character != 0) ::PostMessageW(control, WM_CHAR, character, 1);
        ::PostMessageW(control, WM_KEYUP, key, 0xC0000001);
    }
};

// Where the window's controls are, in its client coordinates.
std::vector<RECT> ChildRects(HWND window) {
    std::vector<RECT> rects;
    for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(child)) continue;
        RECT r{};
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        rects.push_back(r);
    }
    return rects;
}

// A log of 12 MB in short lines, made once for the suite: more than the
// EDIT pane takes, so Load keeps it in the big pane.
const fs::path& BigPaneLog() {
    static const TTempDir folder;
    static const fs::path path = [] {
        std::string bytes;
        bytes.reserve((std::size_t{12} << 20) + 128);
        const std::string speaker = Sjis("太郎の発言:(12:34:56)\r\n こんにちは、今日の予定です ");
        for (int i = 0; bytes.size() < (std::size_t{12} << 20); ++i) bytes += speaker + std::to_string(i) + "\r\n";
        const fs::path made = folder.Path() / L"huge.txt";
        WriteFile(made, bytes);
        return made;
    }();
    return path;
}

// Every read of Load waits this long while the object lives: a Load that
// lasts well past the progress line's delay on any machine, however fast
// or idle (a big log alone was read in less on some).
struct TSlowReads {
    explicit TSlowReads(unsigned milliseconds) { SetReadPauseForTesting(milliseconds); }
    ~TSlowReads() { SetReadPauseForTesting(0); }
    TSlowReads(const TSlowReads&) = delete;
    TSlowReads& operator=(const TSlowReads&) = delete;
};

// A step that waits (runs again next tick) until the progress line shows,
// then does `then` once.
template <class F>
std::function<void()> OnceTheLineShows(const std::function<bool()>& shown, F then) {
    return [shown, then] {
        if (!shown()) {
            --TWhileBusy::running->Next;
            return;
        }
        then();
    };
}

// Convert is no longer than the line's delay under Wine, even for 200 MB
// (0.34 s): the input comes during the Load of that log instead.
TEST_F(Win32Busy, InputDuringALongLoadIsDiscardedUnderTheProgressLineAndTheBusyCursor) {
    Type(TControl::Memo2, L"前の出力");
    HWND memo1 = Control(TControl::Memo1);
    RECT window{};
    ::GetWindowRect(form->Handle(), &window);
    bool shownBefore = false;
    bool shownAfter = false;
    HCURSOR cursor = nullptr;
    TWhileBusy whileBusy({OnceTheLineShows([this] { return ProgressShown(); },
                                           [&] {
                                               // Clear input clicked, keys typed (a character,
                                               // Ctrl+A and Delete, Ctrl+V, Enter), a menu key and
                                               // a wheel turn, all posted through the queue; a
                                               // click sent; the mouse moved over the window.
                                               shownBefore = true;
                                               ::SetCursorPos((window.left + window.right) / 2,
                                                              (window.top + window.bottom) / 3);
                                               PostClick(Control(TControl::Button6));
                                               for (HWND to : {memo1, Control(TControl::Memo2), form->Handle()}) {
                                                   PostKey(to, 'X', L'x');
                                                   PostKey(to, 'A', 0x01);
                                                   PostKey(to, VK_DELETE, 0);
                                                   PostKey(to, 'V', 0x16);
                                                   PostKey(to, VK_RETURN, L'\r');
                                                   ::PostMessageW(to, WM_SYSKEYDOWN, VK_MENU, 0x20000001);
                                                   ::PostMessageW(to, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA),
                                                                  MAKELPARAM(window.left + 50, window.top + 150));
                                               }
                                               ::SendMessageW(Control(TControl::Button6), BM_CLICK, 0, 0);
                                           }),
                          [&] {
                              CURSORINFO info{};
                              info.cbSize = sizeof(info);
                              if (::GetCursorInfo(&info)) cursor = info.hCursor;
                              // Still running, still under the line: the input came meanwhile.
                              shownAfter = ProgressShown() && WindowBusy();
                          }},
                         50);
    {
        const TSlowReads slow(1500);
        Load(BigPaneLog());
    }
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(shownBefore) << "the load ended too soon for the test";
    EXPECT_TRUE(shownAfter);
    EXPECT_EQ(cursor, ::LoadCursorW(nullptr, IDC_WAIT));
    // None of it ran, then or later: the input pane holds the whole log,
    // neither cleared nor edited, and nothing was converted.
    Pump();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(form->ShowsKept(TControl::Memo1));
    ASSERT_NE(form->Document().InputBytes(), nullptr);
    EXPECT_EQ(form->Document().InputBytes()->size(), fs::file_size(BigPaneLog()));
    EXPECT_FALSE(form->Document().InputTextNeeded());
    EXPECT_FALSE(form->ShowsKept(TControl::Memo2));
    EXPECT_EQ(Text(TControl::Memo2), L"前の出力");
    EXPECT_FALSE(Enabled(TControl::Button2));
    EXPECT_FALSE(ProgressShown());
    // Idle again, the window shows the cursor of what is under it.
    ::SetCursorPos((window.left + window.right) / 2 + 1, (window.top + window.bottom) / 3);
    Pump();
    CURSORINFO after{};
    after.cbSize = sizeof(after);
    ASSERT_TRUE(::GetCursorInfo(&after));
    EXPECT_NE(after.hCursor, ::LoadCursorW(nullptr, IDC_WAIT));
}

TEST_F(Win32Busy, EscAbandonsALongLoadWithThePanesAndTheDocumentAsBefore) {
    Type(TControl::Memo1, L"花子の発言:(01:02:03)\r\n まえ\r\n");
    Click(TControl::Button3);
    const std::wstring output = Text(TControl::Memo2);
    ASSERT_FALSE(output.empty());
    const fs::path savedBefore = dir.Path() / L"before.txt";
    Save(savedBefore);

    ULONGLONG escAt = 0;
    bool shown = false;
    // Esc as soon as the window is busy (the first tick of its own message
    // loop): waiting for the progress line too left the Load, on a loaded
    // machine, time to end before the Esc came.
    TWhileBusy whileBusy({[&] {
                             shown = true;
                             escAt = ::GetTickCount64();
                             PostKey(::GetFocus(), VK_ESCAPE, 0x1B);
                         }},
                         40);
    ULONGLONG returned = 0;
    {
        const TSlowReads slow(1500);
        Load(BigPaneLog());
        returned = ::GetTickCount64();
    }
    ASSERT_TRUE(shown) << "the load ended too soon for the test";
    std::printf("load abandoned %llu ms after Esc\n", returned - escAt);
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(form->ShowsKept(TControl::Memo1));
    EXPECT_EQ(Text(TControl::Memo1), L"花子の発言:(01:02:03)\r\n まえ\r\n");
    EXPECT_EQ(Text(TControl::Memo2), output);
    EXPECT_FALSE(ProgressShown());
    // The document is the one before: Save writes the same bytes, and the
    // next Load works as ever.
    const fs::path saved = dir.Path() / L"saved.txt";
    Save(saved);
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(ReadFile(saved), ReadFile(savedBefore));
    Load(savedBefore);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Text(TControl::Memo1), output);
}

// Work that runs until the test lets it go (or for at most ten seconds),
// owning what it uses, as abandoned work must.
struct TLongWork {
    std::shared_ptr<std::atomic<bool>> Release = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> Ended = std::make_shared<std::atomic<bool>>(false);
    auto operator()() const {
        return [release = Release, ended = Ended] {
            for (int i = 0; i < 1000 && !release->load(); ++i) ::Sleep(10);
            ended->store(true);
            return 1;
        };
    }
    ~TLongWork() { Release->store(true); }
};

TEST_F(Win32Busy, TheWindowRepaintsWhileBusyAndClosingAbandonsAtOnce) {
    RECT before{};
    ::GetWindowRect(form->Handle(), &before);
    TShot printed;
    TShot onScreen;
    std::vector<RECT> children;
    bool shown = false;
    ULONGLONG closedAt = 0;
    TWhileBusy whileBusy({[&] {
                              // Grown by the frame, as a person would: the new
                              // area is drawn only if the window repaints.
                              ::SetWindowPos(form->Handle(), nullptr, 0, 0, before.right - before.left + 160,
                                             before.bottom - before.top + 120, SWP_NOMOVE | SWP_NOZORDER);
                          },
                          [] {}, [] {}, [] {}, [] {}, [] {},
                          [&] {
                              printed = Shoot(form->Handle());
                              onScreen = OnScreen();
                              children = ChildRects(form->Handle());
                              shown = ProgressShown();
                              closedAt = ::GetTickCount64();
                              // The close box, as the window manager sends it.
                              ::PostMessageW(form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
                          }});
    TLongWork work;
    bool abandoned = false;
    ULONGLONG stoppedAfter = 0;
    {
        const TBusySpan busy(form->Handle(), nullptr, kLoadingWords);
        try {
            RunBusy(work());
        } catch (const TCommandAbandoned&) {
            abandoned = true;
            stoppedAfter = ::GetTickCount64() - closedAt;
        }
    }
    Pump();
    ASSERT_EQ(whileBusy.Done(), whileBusy.Steps.size());
    EXPECT_TRUE(shown);
    EXPECT_TRUE(abandoned);
    EXPECT_FALSE(work.Ended->load()) << "the work was waited for";
    EXPECT_LT(stoppedAfter, 2000u);
    EXPECT_EQ(form->Handle(), nullptr) << "the window stayed";
    EXPECT_TRUE(AbandonedWorkRunning());
    work.Release->store(true);
    for (int i = 0; i < 200 && AbandonedWorkRunning(); ++i) ::Sleep(10);
    EXPECT_FALSE(AbandonedWorkRunning());

    // The window drew itself on the screen while busy as it draws when asked
    // (PrintWindow: the form's own drawing, without the controls), the
    // grown strip at the right and bottom too.
    ASSERT_EQ(printed.Width, onScreen.Width);
    ASSERT_EQ(printed.Height, onScreen.Height);
    int differ = 0;
    int strip = 0;
    for (int y = 0; y < printed.Height; ++y)
        for (int x = 0; x < printed.Width; ++x) {
            if (x < printed.Width - 150 && y < printed.Height - 110) continue;
            const POINT at{x, y};
            if (std::any_of(children.begin(), children.end(), [&](const RECT& r) { return ::PtInRect(&r, at); }))
                continue;
            ++strip;
            if (Distance(printed.At(x, y), onScreen.At(x, y)) > 24) ++differ;
        }
    EXPECT_GT(strip, 0);
    EXPECT_LT(differ, strip / 50) << differ << " of " << strip << " pixels differ";
}

TEST_F(Win32Busy, ASaveIsNotAbandonedPartWayAndAQuickCommandShowsNoLine) {
    // Esc while a save writes: it runs to its end, and its outcome stands.
    TLongWork work;
    bool shown = false;
    TWhileBusy whileBusy({[] {}, [] {}, [] {}, [] {}, [] {}, [] {},
                          [&] {
                              shown = ProgressShown();
                              PostKey(::GetFocus(), VK_ESCAPE, 0x1B);
                          },
                          [&] { work.Release->store(true); }});
    bool abandoned = false;
    bool stopAsked = false;
    {
        const TBusySpan busy(form->Handle(), nullptr, kSavingWords);
        try {
            RunBusyStoppable([writing = work(), &stopAsked](const TStopFlag& stop) {
                writing();
                stopAsked = stop.load();
            });
        } catch (const TCommandAbandoned&) {
            abandoned = true;
        }
    }
    EXPECT_TRUE(shown);
    EXPECT_FALSE(abandoned);
    EXPECT_TRUE(work.Ended->load());
    EXPECT_TRUE(stopAsked);
    EXPECT_EQ(form->Handle() != nullptr, true);

    // A command over sooner than the line's delay shows none.
    Pump();
    const TShot idle = OnScreen();
    {
        const TBusySpan busy(form->Handle(), nullptr, kConvertingWords);
        RunBusy([] { return 1; });
        EXPECT_FALSE(ProgressShown());
    }
    Pump();
    EXPECT_EQ(OnScreen().Pixels, idle.Pixels);
}

// ---- The big pane -----------------------------------------------------------

std::wstring ClipboardText(HWND owner) {
    std::wstring text = L"(none)";
    if (!::OpenClipboard(owner)) return text;
    if (const auto* units = static_cast<const wchar_t*>(::GlobalLock(::GetClipboardData(CF_UNICODETEXT)))) {
        text = units;
        ::GlobalUnlock(::GetClipboardData(CF_UNICODETEXT));
    }
    ::CloseClipboard();
    return text;
}

void PressKey(HWND window, WPARAM key) {
    ::SendMessageW(window, WM_KEYDOWN, key, 0);
    ::SendMessageW(window, WM_KEYUP, key, 0);
}

TEST_F(Win32Window, TheBigPaneDrawsTheSameGlyphsInTheSameCellsAsTheEditPane) {
    // The same short lines in the EDIT pane and in the big pane over its
    // place: every pixel of the lines is the same (glyphs, cells, margins).
    const std::string utf8 =
        "太郎の発言:(12:34:56)\r\n こんにちは、abc_XYZ (^_^) ｱｲｳ\r\n\r\n"
        "[ 花子 ] ｸﾞｯﾄﾞ!  |||___ WWWiii 0123456789";
    const std::wstring shown = Wide(utf8);
    Type(TControl::Memo2, shown);
    Pump();
    const TShot edit = Shoot(Control(TControl::Memo2));

    TWinBigPane& big = form->BigPane(TControl::Memo2);
    big.SetLines(std::make_shared<const TTextLines>(
        TTextLines::Of(std::make_shared<const std::string>(Sjis(utf8)), TEncoding::Cp932)));
    ::ShowWindow(big.Handle(), SW_SHOWNA);
    ::ShowWindow(Control(TControl::Memo2), SW_HIDE);
    Pump();
    const TShot pane = Shoot(big.Handle());
    ASSERT_EQ(pane.Width, edit.Width);
    ASSERT_EQ(pane.Height, edit.Height);
    const int bottom = big.TextOrigin().y + 4 * big.LineHeight();
    ASSERT_LT(bottom, big.NoteArea().top);
    int differ = 0, dark = 0;
    for (int y = 0; y < bottom; ++y)
        for (int x = 0; x < pane.Width; ++x) {
            if (pane.At(x, y) != edit.At(x, y)) ++differ;
            if (GetRValue(pane.At(x, y)) < 128) ++dark;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(dark, 200);  // the text was drawn at all
    // The note is on its own background, never the text's white.
    const RECT note = big.NoteArea();
    const COLORREF noteBack = pane.At(pane.Width / 2, note.bottom - 2);
    EXPECT_NE(noteBack, ::GetSysColor(COLOR_WINDOW));
    EXPECT_GT(GetRValue(noteBack) + GetGValue(noteBack) + GetBValue(noteBack), 3 * 200);
}

TEST_F(Win32Window, TheBigPaneSelectsByMouseKeysAndSelectAllScrollsByWheelAndCopies) {
    // A log past the EDIT pane's threshold, shown by the big panes.
    std::string bytes;
    for (int i = 0; bytes.size() < (1u << 20); ++i)
        bytes += Sjis("太郎の発言:(12:34:56)\r\n こんにちは") + std::to_string(i) + "\r\n";
    const fs::path log = dir.Path() / L"log.txt";
    WriteFile(log, bytes);
    Load(log);
    ASSERT_TRUE(errors.empty());
    ASSERT_TRUE(form->ShowsKept(TControl::Memo1));

    // A drag from the third character of the first line to the third of
    // the second selects what lies between, copied with Ctrl+C.
    TWinBigPane& input = form->BigPane(TControl::Memo1);
    const int column = TextWidth(Control(TControl::Memo1), L" ");
    const POINT origin = input.TextOrigin();
    const auto at = [&](int columns, int row) {
        return MAKELPARAM(origin.x + columns * column + 1, origin.y + row * input.LineHeight() + 2);
    };
    ::SendMessageW(input.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at(4, 0));
    ::SendMessageW(input.Handle(), WM_MOUSEMOVE, MK_LBUTTON, at(3, 1));
    ::SendMessageW(input.Handle(), WM_LBUTTONUP, 0, at(3, 1));
    EXPECT_EQ(::GetFocus(), input.Handle());
    {
        TCtrlHeld ctrl;
        PressKey(input.Handle(), 'C');
    }
    EXPECT_EQ(ClipboardText(form->Handle()), Wide("の発言:(12:34:56)\r\n こ"));
    // Shift+Right takes the next character too; typing changes nothing.
    {
        TShiftHeld shift;
        PressKey(input.Handle(), VK_RIGHT);
    }
    ::SendMessageW(input.Handle(), WM_CHAR, L'x', 0);
    {
        TCtrlHeld ctrl;
        PressKey(input.Handle(), 'C');
    }
    EXPECT_EQ(ClipboardText(form->Handle()), Wide("の発言:(12:34:56)\r\n こん"));

    // A notch of the wheel down: the system's three lines, the bar with it.
    ::SendMessageW(input.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    SCROLLINFO bar{};
    bar.cbSize = sizeof(bar);
    bar.fMask = SIF_ALL;
    ::GetScrollInfo(input.Handle(), SB_VERT, &bar);
    EXPECT_EQ(bar.nPos, 3);
    EXPECT_GT(bar.nMax, 50'000);

    // 全て選択する then Ctrl+C: the whole output with the panes' formats.
    Click(TControl::Button3);
    ASSERT_TRUE(form->ShowsKept(TControl::Memo2));
    Click(TControl::Button4);
    HWND output = form->BigPane(TControl::Memo2).Handle();
    EXPECT_EQ(::GetFocus(), output);
    {
        TCtrlHeld ctrl;
        PressKey(output, 'C');
    }
    const fs::path expected = dir.Path() / L"expected.txt";
    ASSERT_EQ(RunConverter({}, log, expected), 0u);
    const std::string converted = ReadFile(expected);
    std::wstring wanted(static_cast<std::size_t>(::MultiByteToWideChar(932, 0, converted.data(),
                                                                       static_cast<int>(converted.size()), nullptr, 0)),
                        L'\0');
    ::MultiByteToWideChar(932, 0, converted.data(), static_cast<int>(converted.size()), wanted.data(),
                          static_cast<int>(wanted.size()));
    EXPECT_TRUE(ClipboardText(form->Handle()) == wanted) << "the copy is not the converter's text";
    ASSERT_TRUE(::OpenClipboard(form->Handle()));
    const auto* html =
        static_cast<const char*>(::GlobalLock(::GetClipboardData(::RegisterClipboardFormatW(L"HTML Format"))));
    ASSERT_NE(html, nullptr);
    EXPECT_NE(std::string(html).find("<pre style=\"font-family: "), std::string::npos);
    ::GlobalUnlock(::GetClipboardData(::RegisterClipboardFormatW(L"HTML Format")));
    ::CloseClipboard();
}

TEST_F(Win32Window, ACopyKeepsTheColumnsInHtmlAndRtfUpTo4MiCharactersThenGivesTheTextAlone) {
    const UINT html = ::RegisterClipboardFormatW(L"HTML Format");
    const UINT rtf = ::RegisterClipboardFormatW(L"Rich Text Format");
    for (const std::size_t units : {kMaxRichCopyUnits, kMaxRichCopyUnits + 1}) {
        SCOPED_TRACE(units);
        const std::wstring text(units, L'a');
        ASSERT_TRUE(CopyToClipboard(form->Handle(), text, L"ＭＳ ゴシック"));
        EXPECT_EQ(::IsClipboardFormatAvailable(html) != FALSE, units <= kMaxRichCopyUnits);
        EXPECT_EQ(::IsClipboardFormatAvailable(rtf) != FALSE, units <= kMaxRichCopyUnits);
        EXPECT_TRUE(ClipboardText(form->Handle()) == text);
    }
}

TEST_F(Win32Window, TheBigPanesNoteIsDrawnWholeWrappedWhereThePaneIsNarrow) {
    // Every pixel of the note's words, however narrow the pane: at the
    // smallest window its words wrap onto another line instead of being cut.
    TWinBigPane& big = form->BigPane(TControl::Memo1);
    big.SetLines(std::make_shared<const TTextLines>(
        TTextLines::Of(std::make_shared<const std::string>("text"), TEncoding::Cp932)));
    ::ShowWindow(big.Handle(), SW_SHOWNA);
    ::ShowWindow(Control(TControl::Memo1), SW_HIDE);
    const auto ink = [&big](int* height) {
        Pump();
        const TShot shot = Shoot(big.Handle());
        const RECT note = big.NoteArea();
        *height = note.bottom - note.top;
        int dark = 0;
        for (int y = std::max<int>(note.top, 0); y < note.bottom; ++y)
            for (int x = 0; x < shot.Width; ++x)
                if (GetRValue(shot.At(x, y)) < 128) ++dark;
        return dark;
    };
    ::SetWindowPos(form->Handle(), nullptr, 0, 0, 4000, 1000, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    int wideHeight = 0, narrowHeight = 0;
    const int wide = ink(&wideHeight);
    ::SetWindowPos(form->Handle(), nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int narrow = ink(&narrowHeight);
    EXPECT_GT(wide, 100);
    EXPECT_EQ(narrow, wide);
    EXPECT_GT(narrowHeight, wideHeight);
}

TEST_F(Win32Window, A200MBLogIsShownByTheBigPaneScrolledCopiedAndSavedAsTheConverterWrites) {
    // Lines of a chat log, the last one unique; code page 932.
    std::string block;
    for (int i = 0; block.size() < (1u << 20); ++i)
        block += Sjis("太郎の発言:(12:34:56)\r\n こんにちは、今日は") + std::to_string(i) + "\r\n" +
                 Sjis("花子の発言:(12:35:01)\r\n\tはい") + "\r\n";
    std::string bytes;
    bytes.reserve(200u << 20);
    while (bytes.size() < (200u << 20)) bytes += block;
    bytes += Sjis("次郎の発言:(23:59:59)\r\n 最後の行です");
    const fs::path log = dir.Path() / L"big.txt";
    WriteFile(log, bytes);
    std::string().swap(bytes);
    const fs::path expected = dir.Path() / L"expected.txt";
    ASSERT_EQ(RunConverter({}, log, expected), 0u);

    Load(log);
    ASSERT_TRUE(errors.empty()) << std::string(errors.front().begin(), errors.front().end());
    EXPECT_TRUE(form->ShowsKept(TControl::Memo1));
    EXPECT_EQ(Text(TControl::Memo1), L"");  // the EDIT control holds nothing
    Click(TControl::Button3);
    ASSERT_TRUE(errors.empty()) << std::string(errors.front().begin(), errors.front().end());
    ASSERT_TRUE(form->ShowsKept(TControl::Memo2));
    EXPECT_TRUE(Enabled(TControl::Button2));

    // To the last line by the bar, then the caret to the end, and the last
    // line selected by Shift+Home, copied with Ctrl+C.
    TWinBigPane& big = form->BigPane(TControl::Memo2);
    ::SendMessageW(big.Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(big.Model().FirstLine(), big.Model().LastTopLine());
    EXPECT_GT(big.Model().LastTopLine(), 2'000'000u);
    SCROLLINFO bar{};
    bar.cbSize = sizeof(bar);
    bar.fMask = SIF_ALL;
    ::GetScrollInfo(big.Handle(), SB_VERT, &bar);
    EXPECT_EQ(bar.nPos, bar.nMax - static_cast<int>(bar.nPage) + 1);
    ::SetFocus(big.Handle());
    {
        TCtrlHeld ctrl;
        PressKey(big.Handle(), VK_END);
    }
    {
        TShiftHeld shift;
        PressKey(big.Handle(), VK_UP);
        PressKey(big.Handle(), VK_HOME);
    }
    {
        TCtrlHeld ctrl;
        PressKey(big.Handle(), 'C');
    }
    // The output's last line with its break (the text ends after it).
    const std::string converted = ReadFile(expected);
    const std::string last = converted.substr(converted.rfind("\r\n", converted.size() - 3) + 2);
    std::wstring wanted(
        static_cast<std::size_t>(::MultiByteToWideChar(932, 0, last.data(), static_cast<int>(last.size()), nullptr, 0)),
        L'\0');
    ::MultiByteToWideChar(932, 0, last.data(), static_cast<int>(last.size()), wanted.data(),
                          static_cast<int>(wanted.size()));
    EXPECT_EQ(ClipboardText(form->Handle()), wanted);
    EXPECT_NE(wanted.find(L"最後の行です"), std::wstring::npos);

    const fs::path saved = dir.Path() / L"saved.txt";
    Save(saved);
    ASSERT_TRUE(errors.empty()) << std::string(errors.front().begin(), errors.front().end());
    EXPECT_TRUE(ReadFile(saved) == converted) << "the saved bytes are not the converter's";

    // Clear input gives the EDIT pane back.
    Click(TControl::Button6);
    EXPECT_FALSE(form->ShowsKept(TControl::Memo1));
    EXPECT_TRUE(::IsWindowVisible(Control(TControl::Memo1)));
}

TEST_F(Win32Keys, TheBigPaneTakesThePanesTabPlaceAndItsBarsThumbIsDragged) {
    std::string bytes;
    for (int i = 0; bytes.size() < (2u << 20); ++i)
        bytes += Sjis("太郎の発言:(12:34:56)\r\n こんにちは") + std::to_string(i) + "\r\n";
    bytes += "the last line";
    const fs::path log = dir.Path() / L"log.txt";
    WriteFile(log, bytes);
    Load(log);
    Loop();
    ASSERT_TRUE(form->ShowsKept(TControl::Memo1));
    TWinBigPane& pane = form->BigPane(TControl::Memo1);

    // Tab from Load comes to the big pane, where the input pane was.
    ::SetFocus(Control(TControl::Button1));
    Press(VK_TAB);
    EXPECT_EQ(::GetFocus(), pane.Handle());
    // Ctrl+End, Shift+Home and Ctrl+C by real keys: the last line.
    Press(VK_END, {VK_CONTROL});
    Press(VK_HOME, {VK_SHIFT});
    Press('C', {VK_CONTROL});
    EXPECT_EQ(ClipboardText(form->Handle()), L"the last line");
    Press(VK_HOME, {VK_CONTROL});

    // The thumb dragged by the mouse from the top to just past the bar's end
    // (far past it the bar puts the thumb back): the view goes to the last
    // lines, a position of more than 16 bits (SIF_TRACKPOS, not the
    // message's word).
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof(bar);
    ASSERT_TRUE(::GetScrollBarInfo(pane.Handle(), OBJID_VSCROLL, &bar));
    const int x = (bar.rcScrollBar.left + bar.rcScrollBar.right) / 2;
    const int thumb = bar.rcScrollBar.top + (bar.xyThumbTop + bar.xyThumbBottom) / 2;
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN), screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    const auto mouse = [&](int px, int py, DWORD flags) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(px, 65536, screenWidth) + 1;
        input.mi.dy = MulDiv(py, 65536, screenHeight) + 1;
        input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | flags;
        ::SendInput(1, &input, sizeof(input));
    };
    mouse(x, thumb, 0);
    Loop();
    mouse(x, thumb, MOUSEEVENTF_LEFTDOWN);
    for (int step = 1; step <= 4; ++step) mouse(x, thumb + step * (bar.rcScrollBar.bottom - thumb) / 3, 0);
    mouse(x, bar.rcScrollBar.bottom + 8, MOUSEEVENTF_LEFTUP);
    Loop();
    EXPECT_EQ(pane.Model().FirstLine(), pane.Model().LastTopLine());
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ::GetScrollInfo(pane.Handle(), SB_VERT, &info);
    EXPECT_EQ(info.nPos, info.nMax - static_cast<int>(info.nPage) + 1);
}

// ---- The find bar and the caret's place --------------------------------------

class Win32Find : public Win32Keys {
protected:
    // Letters and digits typed by real keys (lower case: no Shift).
    void TypeKeys(const std::string& keys) {
        for (const char key : keys) Press(static_cast<WORD>(std::toupper(static_cast<unsigned char>(key))));
    }
    using TSelection = std::pair<DWORD, DWORD>;
    TSelection Selected(TControl pane) const {
        DWORD start = 0, end = 0;
        ::SendMessageW(Control(pane), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    const TWinFindBar& Bar() const { return form->FindBar(); }
    std::wstring Said() const { return WindowText(Bar().Message()); }
    std::wstring CaretPlace(TControl pane) const { return WindowText(form->CaretPlace(pane)); }
    bool BarShown() const { return ::IsWindowVisible(Bar().FindField()) != FALSE; }
};

TEST_F(Win32Find, CtrlFFindsAsTypedNextPreviousWrapsAndEscGivesThePaneItsMatch) {
    // Lines start at 0, 11, 22 and 32; "Apple" 4..9, "apple" 15..20,
    // "APPLE" 22..27.
    Type(TControl::Memo1, L"abc Apple\r\nxyz apple\r\nAPPLE パイ\r\nlast\r\n");
    ::SetFocus(Control(TControl::Memo1));
    ::SendMessageW(Control(TControl::Memo1), EM_SETSEL, 0, 0);
    Loop();
    EXPECT_EQ(CaretPlace(TControl::Memo1), L"1 行 1 桁");

    Press('F', {VK_CONTROL});
    ASSERT_TRUE(BarShown());
    ASSERT_EQ(::GetFocus(), Bar().FindField());
    // Child controls of the window, not a dialog of its own.
    EXPECT_EQ(::GetParent(Bar().FindField()), form->Handle());
    EXPECT_EQ(WindowText(Bar().MatchCase()), L"大文字と小文字を区別する");
    TypeKeys("a");
    EXPECT_EQ(Selected(TControl::Memo1), TSelection(0, 1));
    TypeKeys("pple");  // the match grows from where the selection starts
    EXPECT_EQ(Selected(TControl::Memo1), TSelection(4, 9));
    EXPECT_EQ(Said(), L"");

    struct TStep {
        WORD Key;
        std::initializer_list<WORD> Held;
        DWORD Start;
        const wchar_t* Said;
    };
    const TStep steps[] = {
        {VK_RETURN, {}, 15, L""},
        {VK_F3, {}, 22, L""},
        {VK_F3, {}, 4, L"末尾まで検索しました。先頭から続けます"},
        {VK_F3, {VK_SHIFT}, 22, L"先頭まで検索しました。末尾から続けます"},
        {VK_RETURN, {VK_SHIFT}, 15, L""},
        {VK_F3, {VK_SHIFT}, 4, L""},
    };
    for (const TStep& step : steps) {
        Press(step.Key, step.Held);
        EXPECT_EQ(Selected(TControl::Memo1), TSelection(step.Start, step.Start + 5))
            << "key " << step.Key << " from " << step.Start;
        EXPECT_EQ(Said(), step.Said) << "key " << step.Key;
    }
    EXPECT_EQ(::GetFocus(), Bar().FindField());

    // The case option by Tab and Space: only the lower-case "apple"
    // matches, found again from the selection's start.
    Press(VK_TAB);
    ASSERT_EQ(::GetFocus(), Bar().MatchCase());
    Press(VK_SPACE);
    EXPECT_EQ(Selected(TControl::Memo1), TSelection(15, 20));
    Press(VK_F3);
    EXPECT_EQ(Selected(TControl::Memo1), TSelection(15, 20));
    EXPECT_EQ(Said(), L"末尾まで検索しました。先頭から続けます");

    // Esc closes the bar and gives the focus back to the pane, where Ctrl+C
    // copies the match; the label says where the caret is (the match's end).
    Press(VK_ESCAPE);
    EXPECT_FALSE(BarShown());
    ASSERT_EQ(::GetFocus(), Control(TControl::Memo1));
    EXPECT_TRUE(::IsWindow(form->Handle()));
    Press('C', {VK_CONTROL});
    EXPECT_EQ(ClipboardText(form->Handle()), L"apple");
    EXPECT_EQ(CaretPlace(TControl::Memo1), L"2 行 10 桁");

    // Nothing found: said, and the selection stays.
    Press('F', {VK_CONTROL});
    TypeKeys("q");
    EXPECT_EQ(Said(), L"見つかりません");
    EXPECT_EQ(Selected(TControl::Memo1), TSelection(15, 20));
    Press(VK_ESCAPE);
    EXPECT_EQ(::GetFocus(), Control(TControl::Memo1));
}

TEST_F(Win32Find, CtrlGPutsTheCaretAtALinesStartOrRefusesTheNumber) {
    Type(TControl::Memo2, L"abc Apple\r\nxyz apple\r\nAPPLE パイ\r\nlast\r\n");
    ::SetFocus(Control(TControl::Memo2));
    Loop();
    Press('G', {VK_CONTROL});
    ASSERT_TRUE(BarShown());
    ASSERT_EQ(::GetFocus(), Bar().LineField());
    // Five lines: the last, after the final break, is empty.
    for (const std::string typed : {"9", "0", "6"}) {
        Press('G', {VK_CONTROL});  // the field's text selected, replaced by typing
        TypeKeys(typed);
        Press(VK_RETURN);
        EXPECT_EQ(Said(), L"1 から 5 までの行番号を入れてください") << typed;
        EXPECT_EQ(::GetFocus(), Bar().LineField()) << typed;
    }
    Press('G', {VK_CONTROL});
    TypeKeys("3");
    Press(VK_RETURN);
    EXPECT_EQ(Said(), L"");
    ASSERT_EQ(::GetFocus(), Control(TControl::Memo2));
    EXPECT_EQ(Selected(TControl::Memo2), TSelection(22, 22));
    EXPECT_EQ(CaretPlace(TControl::Memo2), L"3 行 1 桁");
    // The label follows the caret's own moves, counting characters.
    Press(VK_END);
    EXPECT_EQ(CaretPlace(TControl::Memo2), L"3 行 9 桁");
    Press(VK_LEFT, {VK_SHIFT});
    EXPECT_EQ(CaretPlace(TControl::Memo2), L"3 行 8 桁");
    Press(VK_DOWN);
    EXPECT_EQ(CaretPlace(TControl::Memo2), L"4 行 5 桁");
    // The other pane's label is its own.
    EXPECT_EQ(CaretPlace(TControl::Memo1), L"1 行 1 桁");
}

TEST_F(Win32Find, TheBigPaneIsSearchedOffTheWindowsThreadAndGoesToALine) {
    // A log past the EDIT pane's threshold, one line of it with the word.
    std::string bytes;
    for (int i = 0; bytes.size() < (2u << 20); ++i) {
        bytes += Sjis("太郎の発言:(12:34:56)\r\n こんにちは") + std::to_string(i) + "\r\n";
        if (i == 999) bytes += "find the needle here\r\n";  // line 2000
    }
    bytes += "the last line";
    const fs::path log = dir.Path() / L"log.txt";
    WriteFile(log, bytes);
    Load(log);
    Loop();
    ASSERT_TRUE(form->ShowsKept(TControl::Memo1));
    TWinBigPane& pane = form->BigPane(TControl::Memo1);
    const std::size_t lines = pane.Lines()->Count();
    ::SetFocus(pane.Handle());
    Loop();
    EXPECT_EQ(CaretPlace(TControl::Memo1), L"1 行 1 桁");

    // Typed, then Enter at once (the typed search otherwise waits for the
    // typing to pause).
    Press('F', {VK_CONTROL});
    ASSERT_EQ(::GetFocus(), Bar().FindField());
    TypeKeys("needle");
    Press(VK_RETURN);
    EXPECT_EQ(pane.Model().SelectionStart(), (TTextPlace{2000, 9}));
    EXPECT_EQ(pane.Model().SelectionEnd(), (TTextPlace{2000, 15}));
    EXPECT_EQ(Said(), L"");
    EXPECT_LE(pane.Model().FirstLine(), 2000u);
    EXPECT_GT(pane.Model().FirstLine() + 40, 2000u);  // scrolled to it
    EXPECT_EQ(CaretPlace(TControl::Memo1), L"2001 行 16 桁");
    // The only match: F3 and Shift+F3 wrap to it.
    Press(VK_F3);
    EXPECT_EQ(pane.Model().SelectionStart(), (TTextPlace{2000, 9}));
    EXPECT_EQ(Said(), L"末尾まで検索しました。先頭から続けます");
    Press(VK_F3, {VK_SHIFT});
    EXPECT_EQ(pane.Model().SelectionStart(), (TTextPlace{2000, 9}));
    EXPECT_EQ(Said(), L"先頭まで検索しました。末尾から続けます");
    Press(VK_ESCAPE);
    ASSERT_EQ(::GetFocus(), pane.Handle());
    Press('C', {VK_CONTROL});
    EXPECT_EQ(ClipboardText(form->Handle()), L"needle");

    // Not found anywhere: said, the selection as it was.
    Press('F', {VK_CONTROL});
    TypeKeys("zzz");
    Press(VK_RETURN);
    EXPECT_EQ(Said(), L"見つかりません");
    EXPECT_EQ(pane.Model().SelectionStart(), (TTextPlace{2000, 9}));

    // Go to a line: refused past the last, else its start.
    Press('G', {VK_CONTROL});
    TypeKeys(std::to_string(lines + 1));
    Press(VK_RETURN);
    EXPECT_EQ(Said(), L"1 から " + std::to_wstring(lines) + L" までの行番号を入れてください");
    Press('G', {VK_CONTROL});
    TypeKeys(std::to_string(lines));
    Press(VK_RETURN);
    ASSERT_EQ(::GetFocus(), pane.Handle());
    EXPECT_EQ(pane.Model().Caret(), (TTextPlace{lines - 1, 0}));
    EXPECT_FALSE(pane.Model().HasSelection());
    EXPECT_EQ(CaretPlace(TControl::Memo1), std::to_wstring(lines) + L" 行 1 桁");
    Press(VK_END);
    EXPECT_EQ(CaretPlace(TControl::Memo1), std::to_wstring(lines) + L" 行 14 桁");
    Press(VK_HOME, {VK_SHIFT});
    Press('C', {VK_CONTROL});
    EXPECT_EQ(ClipboardText(form->Handle()), L"the last line");
}

// Several logs chosen in Load's dialog or dropped at once go into a folder,
// converted with the window's options, as in the Qt window.
class Win32Folder : public Win32Busy {
protected:
    void SetUp() override {
        Win32Busy::SetUp();
        for (const fs::path& folder : {in_, out_, alone_}) fs::create_directory(folder);
        folderChoice = out_.wstring();
        // The window's options as a person sets them: no time, names cut to 6.
        Check(TControl::CheckBox1, false);
        ChooseWidth(5);
    }

    // `count` random logs in every encoding, in in/.
    std::vector<std::wstring> Logs(std::size_t count) {
        RandomLog random(5);
        std::vector<std::wstring> paths;
        for (std::size_t i = 0; i < count; ++i) {
            const fs::path path = in_ / ("log" + std::to_string(i) + ".txt");
            WriteFile(path, LogInEncoding(random.Make(12), i));
            paths.push_back(path.wstring());
        }
        return paths;
    }
    // What the window's Load, Convert and Save give for that log alone.
    std::string Expected(const fs::path& input) const { return SavedAlone(input, alone_ / input.filename(), options_); }
    void Choose(const std::vector<std::wstring>& paths) {
        manyChoices.push_back(paths);
        Click(TControl::Button1);
    }
    // Dropped as Explorer drops files: one DROPFILES with every name.
    void Drop(const std::vector<std::wstring>& paths) {
        std::wstring names;
        for (const std::wstring& path : paths) names += path + L'\0';
        const std::size_t size = sizeof(DROPFILES) + (names.size() + 1) * sizeof(wchar_t);
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        std::copy(names.begin(), names.end(), reinterpret_cast<wchar_t*>(drop + 1));
        ::GlobalUnlock(memory);
        ::SendMessageW(form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
        Pump();
    }
    std::map<std::wstring, std::string> Contents(const fs::path& folder) const {
        std::map<std::wstring, std::string> contents;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file()) contents[entry.path().filename().wstring()] = ReadFile(entry.path());
        return contents;
    }
    // The progress line's text, empty while none shows.
    std::wstring ProgressLine() const {
        HWND line = ::FindWindowExW(form->Handle(), nullptr, L"MireloBusyLine", nullptr);
        return line != nullptr && ::IsWindowVisible(line) ? WindowText(line) : std::wstring();
    }

    const fs::path in_ = dir.Path() / L"in";
    const fs::path out_ = dir.Path() / L"out";
    const fs::path alone_ = dir.Path() / L"alone";
    TConvertOptions options_{.DropTime = false, .WidthIndex = 5};
};

TEST_F(Win32Folder, ChosenLogsGoIntoTheFolderEachWithItsOwnBytesAfterOneQuestion) {
    Type(TControl::Memo1, L"前の入力");
    const std::vector<std::wstring> logs = Logs(200);
    WriteFile(out_ / L"log3.txt", "old");
    WriteFile(out_ / L"log150.txt", "old");
    answers.push_back(1);
    Choose(logs);

    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(folderTitles, std::vector<std::wstring>{L"変換したログを保存するフォルダ"});
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].Caption, TForm1::Title());
    EXPECT_EQ(questions[0].Text, L"フォルダ 「" + FullPathName(out_.wstring()) +
                                     L"」 には同じ名前のファイルがすでに 2 個あります。\n変換結果で置き換えますか?");
    EXPECT_EQ(questions[0].Buttons, (std::vector<std::wstring>{L"やめる", L"置き換える"}))
        << "the first, which Enter takes, replaces nothing";
    ASSERT_EQ(Contents(out_).size(), logs.size());
    for (const std::wstring& log : logs)
        ASSERT_EQ(ReadFile(out_ / fs::path(log).filename()), Expected(log)) << fs::path(log).filename();
    EXPECT_EQ(form->SaveNotice(), L"200 個のログを 「out」 に保存しました");
    EXPECT_EQ(Text(TControl::Memo1), L"前の入力");
    EXPECT_EQ(form->Document().InputBytes(), nullptr);
    EXPECT_FALSE(Enabled(TControl::Button2));
}

TEST_F(Win32Folder, RefusalsAndADeclinedQuestionLeaveTheDiskAsItWas) {
    const std::vector<std::wstring> logs = Logs(3);
    fs::create_directory(in_ / L"other");
    WriteFile(in_ / L"other" / L"LOG1.TXT", "another log1");  // one name with log1.txt here
    WriteFile(out_ / L"log2.txt", "old");
    const std::wstring other = (in_ / L"other" / L"LOG1.TXT").wstring();
    struct Case {
        const char* name;
        std::vector<std::wstring> chosen;
        std::wstring folder;
        std::wstring error;  // empty: the question is declined instead
    };
    std::vector<std::wstring> withOther = logs;
    withOther.push_back(other);
    const std::vector<Case> cases = {
        {"an output over an input", logs, in_.wstring(),
         L"ファイル 「" + FullPathName(logs[0]) + L"」 の変換結果がフォルダ 「" + FullPathName(in_.wstring()) +
             L"」 で変換するファイルの一つを置き換えてしまうため、変換しません\n別のフォルダを選んでください."},
        {"two inputs of one name but for case", withOther, out_.wstring(),
         L"ファイル 「" + FullPathName(other) + L"」 と同じ名前のファイルがほかにも選ばれていて、フォルダ 「" +
             FullPathName(out_.wstring()) + L"」 では変換結果が一つのファイルになるため、変換しません."},
        {"replacing declined", logs, out_.wstring(), L""},
    };
    const auto before = Contents(in_);
    const auto outBefore = Contents(out_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        questions.clear();
        folderChoice = c.folder;
        answers.push_back(0);
        Choose(c.chosen);
        if (c.error.empty()) {
            EXPECT_EQ(questions.size(), 1u);
            EXPECT_TRUE(errors.empty());
        } else {
            EXPECT_TRUE(questions.empty()) << "asked before the plan was refused";
            answers.clear();
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(captions.back(), TForm1::Title());
            EXPECT_EQ(errors[0], c.error);
        }
        EXPECT_EQ(Contents(in_), before);
        EXPECT_EQ(Contents(out_), outBefore);
        EXPECT_EQ(form->SaveNotice(), L"");
    }
}

// Twelve folders among the dropped logs and a folder in one output's place.
TEST_F(Win32Folder, DroppedLogsWithFailingOnesNameThemAndLeaveTheOthersWhole) {
    std::vector<std::wstring> logs = Logs(4);
    std::vector<std::wstring> dropped(logs.begin(), logs.begin() + 2);
    std::vector<std::wstring> folders;
    for (int i = 0; i < 12; ++i) {
        const fs::path folder = in_ / ("bad" + std::to_string(i) + ".txt");
        fs::create_directory(folder);
        folders.push_back(folder.wstring());
        dropped.push_back(folder.wstring());
    }
    dropped.insert(dropped.end(), logs.begin() + 2, logs.end());
    fs::create_directory(out_ / L"log1.txt");
    answers.push_back(1);
    Drop(dropped);

    EXPECT_EQ(questions.size(), 1u);
    ASSERT_EQ(errors.size(), 1u);
    const std::wstring text = errors[0];
    EXPECT_EQ(text.rfind(L"16 個のうち 13 個のログを変換できませんでした (3 個は保存しました)\n", 0), 0u) << text;
    EXPECT_NE(text.find(L"\nファイル " + FullPathName((out_ / L"log1.txt").wstring()) + L" を作成できません\n"),
              std::wstring::npos)
        << text;
    // Load's own words for a folder, as a Load of it gives them.
    errors.clear();
    Load(folders[0]);
    ASSERT_EQ(errors.size(), 1u);
    std::wstring loadWords = errors[0];
    if (!loadWords.empty() && loadWords.back() == L'.') loadWords.pop_back();
    EXPECT_NE(text.find(L"\n" + loadWords + L"\n"), std::wstring::npos) << text << L"\n" << loadWords;
    for (std::size_t i = 0; i < folders.size(); ++i)
        EXPECT_EQ(text.find(FullPathName(folders[i]) + L" ") != std::wstring::npos, i < 9) << i;
    EXPECT_TRUE(text.ends_with(L"\nほか 3 個のログも変換できませんでした.")) << text;
    EXPECT_EQ(Contents(out_).size(), 3u);
    for (const std::size_t i : {0u, 2u, 3u})
        EXPECT_EQ(ReadFile(out_ / fs::path(logs[i]).filename()), Expected(logs[i]));
}

TEST_F(Win32Folder, EscLeavesOnlyWholeFilesAndTheNoticeCountsThem) {
    const std::vector<std::wstring> logs = Logs(200);
    std::wstring lineSeen;
    TWhileBusy whileBusy({[&] {
                             const std::wstring line = ProgressLine();
                             const std::wstring start = L"変換しています ";
                             const std::wstring end = L"/200… (Esc で中止)";
                             const bool counted = line.starts_with(start) && line.ends_with(end) &&
                                                  std::stoi(line.substr(start.size())) >= 3;
                             if (!counted) {
                                 --TWhileBusy::running->Next;
                                 return;
                             }
                             lineSeen = line;
                             PostKey(::GetFocus(), VK_ESCAPE, 0x1B);
                         }},
                         20);
    {
        const TSlowReads slow(40);
        Choose(logs);
    }
    ASSERT_FALSE(lineSeen.empty()) << "the run ended before Esc";
    EXPECT_TRUE(errors.empty());
    const auto saved = Contents(out_);
    EXPECT_GE(saved.size(), 3u);
    EXPECT_LT(saved.size(), logs.size());
    for (const auto& [name, bytes] : saved) EXPECT_EQ(bytes, Expected(in_ / name)) << name;
    EXPECT_EQ(form->SaveNotice(),
              L"中止しました: 200 個のうち " + std::to_wstring(saved.size()) + L" 個のログを 「out」 に保存しました");
    EXPECT_FALSE(WindowBusy());
}

}  // namespace
