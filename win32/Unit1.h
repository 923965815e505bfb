// The main window of the log editor on Windows, written with the Win32 API.
//
// Pieces: the control table (Layout.h, made at build time from the stored
// layout ui/Unit1.ui) says what TForm1 creates and where, and PaneRoom where it
// goes at other sizes; Fonts picks the installed faces for the layout's fonts;
// Picture decodes the background JPEG with WIC; Clipboard gives the panes a
// Ctrl+C that keeps the columns; FileDialogs are the Explorer dialogs of Load
// and Save and the question; WinFiles words file failures; PaneCosts are what
// the EDIT panes cost; BigPane shows texts too large for them. TDocument (document/, shared with the Qt window) holds
// the bytes the commands work on, reads and saves the files and has the rules
// of Load, Convert and Save; WindowRules (document/ too) has the rules of typed
// widths and of characters code page 932 cannot hold, with their texts. This
// window is a view over them, with CR LF breaks, and its words are the Qt
// window's.
//
// TForm1's own code is split by idea: Unit1.cpp (the window and its
// messages), Unit1Controls.cpp (creating and placing the controls),
// Unit1Paint.cpp (what the form draws), Unit1Panes.cpp (the panes' text and
// keys), Unit1Commands.cpp (the commands); FormParts.h is what they share.
//
// Data flows one way per command: a handler reads the controls, calls one
// operation of the document, and writes the controls. Handlers catch nothing: a
// TUserError they throw reaches the window procedure, which shows it in the
// error box, and the program goes on.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/WindowRules.h"
#include "win32/BigPane.h"
#include "win32/FindBar.h"
#include "win32/Fonts.h"
#include "win32/Layout.h"
#include "win32/PaneCosts.h"
#include "win32/PaneRoom.h"

// A failure the user is told about, in the user's words.
class TUserError : public std::runtime_error {
public:
    explicit TUserError(std::wstring message) : std::runtime_error("user error"), message_(std::move(message)) {}
    const std::wstring& Message() const { return message_; }

private:
    std::wstring message_;
};

// A question with its answers, the first of which is the default.
struct TQuestion {
    std::wstring Caption;
    std::wstring Text;
    std::vector<std::wstring> Buttons;
};

// What a person does in the modal parts of the window; tests replace them.
struct TWindowSeams {
    // The open dialog: starts at `start` (the name chosen last), returns the
    // chosen name or nothing (cancel).
    std::function<std::optional<std::wstring>(HWND owner, const std::wstring& start)> ChooseOpen;
    // The open dialog of Load where several files may be chosen: the chosen
    // names, one or more, or nothing. Unset, Load asks ChooseOpen for one.
    std::function<std::optional<std::vector<std::wstring>>(HWND owner, const std::wstring& start)> ChooseOpenFiles;
    // The folder dialog: titled `title`, opening in the folder of `start`;
    // the chosen folder or nothing.
    std::function<std::optional<std::wstring>(HWND owner, const std::wstring& title, const std::wstring& start)>
        ChooseFolder;
    // The save dialog: suggests `suggested`, asks before replacing a file.
    std::function<std::optional<std::wstring>(HWND owner, const std::wstring& suggested)> ChooseSave;
    // The error box: caption and text.
    std::function<void(HWND owner, const std::wstring& caption, const std::wstring& text)> ShowError;
    // A question: the index of the answer chosen, -1 when it was closed.
    std::function<int(HWND owner, const TQuestion& question)> Ask;
};

// The Explorer dialogs and the system's message box.
TWindowSeams SystemSeams();

class TForm1 {
public:
    explicit TForm1(TWindowSeams seams = SystemSeams());
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Runs FormShow once and shows the window in that state, every control
    // drawn, with the focus on Load.
    void Show(int showCommand = SW_SHOWNORMAL);

    // Closing the window ends the message loop (tests make windows that do not).
    bool EndsProgram = true;

    HWND Handle() const { return hwnd_; }
    HWND Control(TControl control) const { return controls_[static_cast<std::size_t>(control)]; }
    UINT Dpi() const { return dpi_; }

    void Button1Click();  // Load: a file into Memo1
    void LoadFile(const std::wstring& path);
    void FormShow();      // the start-up state of the options and panes
    void Button3Click();  // Convert: Memo1 and the options into Memo2
    void Button2Click();  // Save: Memo2 into a file
    void Button4Click();  // Select all of Memo2, for Ctrl+C
    void Button6Click();  // Clear input: Memo1, undoable

    // Several logs chosen in Load's dialog or dropped at once: converted
    // with the window's options into a folder the person chooses
    // (Unit1Folder.cpp). The panes and the document stay as they are.
    void ConvertFilesIntoFolder(const std::vector<std::wstring>& paths);

    // Ctrl+O presses Load, Ctrl+S Save and Ctrl+Enter Convert, wherever the
    // focus is in the window; true when the message was such a key. The
    // message loop asks before anything else sees the key.
    bool TranslateCommandKey(const MSG& message);

    // What the message loop asks of every message before dispatching it: the
    // command keys, then the dialog keys (Tab and Shift+Tab through the
    // controls in the stored tab order, Enter on a button); true when the
    // message was taken.
    bool TranslateWindowKey(MSG& message);

    // Loads a file from the message loop, as Load does once it is chosen: a
    // file given on the command line or dropped on the window.
    void LoadFileLater(const std::wstring& path);
    // The same for several files dropped at once (ConvertFilesIntoFolder).
    void ConvertFilesLater(const std::vector<std::wstring>& paths);

    // The name the save dialog suggests: beside the loaded file, never the
    // loaded file itself; with none loaded, 変換結果.txt in the folder used
    // last.
    std::wstring SuggestedSaveName() const;

    // The error box's caption: the program's file name cut before its first
    // ".", every character after the first in lower case.
    static std::wstring Title();

    const TDocument& Document() const { return document_; }

    // The big pane over a pane's place (Memo1, Memo2), shown while that pane
    // shows a text kept as bytes (too large for the EDIT control).
    TWinBigPane& BigPane(TControl pane) const { return *bigPanes_[pane == TControl::Memo1 ? 0 : 1]; }
    bool ShowsKept(TControl pane) const {
        // Its own style, not IsWindowVisible: also before the form is shown.
        return (::GetWindowLongW(BigPane(pane).Handle(), GWL_STYLE) & WS_VISIBLE) != 0;
    }

    // The find bar (Ctrl+F, Ctrl+G), hidden until opened.
    const TWinFindBar& FindBar() const { return *findBar_; }
    // The label under a pane (Memo1, Memo2) that says its caret's place,
    // 「12 行 5 桁」 (CaretPlaceText), and where it goes in layout pixels: the
    // Qt window's places, in free room under the panes.
    HWND CaretPlace(TControl pane) const { return caretPlaces_[pane == TControl::Memo1 ? 0 : 1]; }
    static constexpr std::array<TSpecRect, 2> kCaretPlaceRects{TSpecRect{110, 421, 249, 14},
                                                               TSpecRect{380, 424, 106, 14}};

    // The confirmation shown beside Save after a save, empty when none is
    // shown; it goes after kSaveNoticeMs.
    const std::wstring& SaveNotice() const { return saveNotice_; }
    static constexpr UINT kSaveNoticeMs = kNoticeShownMs;
    // Where it is drawn, in layout pixels: beside Save, over the picture.
    static constexpr TSpecRect kSaveNoticeRect{594, 57, 335, 14};

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void ApplyLayout();
    // The controls placed for the client area's size (PaneRoom).
    void PlaceControls();
    SIZE FrameExtra() const;
    TRoom Room(int* clientWidth = nullptr) const;
    RECT Scaled(const TSpecRect& r) const;
    void Paint(HDC dc, const RECT& client);
    // What Paint draws on the off-screen canvas `memory`; the picture is
    // made compatible with the window's own `dc`.
    void PaintForm(HDC dc, HDC memory, const RECT& client);
    void Command(int id, int code);
    void RunCommand(const std::function<void()>& command);
    void ShowError(const std::wstring& message);
    void SetPaneText(TControl pane, const std::u16string& text);
    std::u16string PaneText(TControl pane) const;
    void DropFiles(HDROP drop);
    // The options as the controls set them; a width the box cannot mean is
    // refused (TUserError).
    TConvertOptions OptionsOfControls() const;
    // Before text is written in code page 932: whether it loses nothing,
    // is to be kept as UTF-8 (the person's answer), or the command stops.
    enum class TUnencodable { NoneLost, KeepAsUtf8, Stop };
    TUnencodable AskBeforeLosing(const std::u16string& text);
    void ShowSaveNotice(const std::wstring& path);
    // The font of the busy line: the buttons' font.
    HFONT BusyFont() const;
    // A line in the notice's place for a while (the save's confirmation, a
    // damaged UTF-8 log's kept bytes).
    void ShowNotice(std::wstring notice);
    RECT NoticeArea() const;
    std::wstring WidthFieldText() const;
    // WM_PASTE into Memo1: refused when the window could not hold the text.
    // The refusal of what the clipboard would paste into `pane`, empty when
    // it may go in.
    std::u16string_view PasteRefusal(TControl pane);
    static LRESULT CALLBACK CheckedPaste(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR form);
    // Both panes: Tab and Shift+Tab leave them, entering one by Tab selects
    // nothing, a TAB is never typed (Ctrl+Tab, Ctrl+I) and Esc does nothing,
    // as in the Qt window's panes.
    static LRESULT CALLBACK PaneKeys(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR form);
    int Scale(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi_), 96); }

    TWindowSeams seams_;
    HWND hwnd_ = nullptr;
    UINT dpi_ = 96;
    std::array<HWND, kControlCount> controls_{};
    TFontSet fonts_;
    HBITMAP picture_ = nullptr;
    SIZE pictureSize_{};
    std::array<COLORREF, kControlCount> backgrounds_{};
    std::array<HBRUSH, kControlCount> backgroundBrushes_{};
    // The panes break lines with CR LF, as EDIT controls draw them, and cost
    // what EDIT controls cost.
    TDocument document_{TViewBreaks::CrLf, kEditPaneCosts};
    std::wstring lastName_;     // the name chosen last in either dialog
    HWND lastFocus_ = nullptr;  // the control that had the focus when the window was left
    std::wstring loadedName_;   // the file loaded last
    std::wstring saveNotice_;   // the confirmation shown after a save
    bool settingText_ = false;  // the panes' text is being set by a command
    // What a command last set in each pane (Memo1, Memo2): its length and
    // hash, so that text changed since without an EN_CHANGE (WM_SETTEXT from
    // another program) is still seen as edited.
    struct TSetText {
        std::size_t Length = 0;
        std::uint64_t Hash = 0;
    };
    std::array<TSetText, 2> setTexts_{};
    // Reads a pane; drops its kept bytes when the text is not what was set.
    std::u16string CurrentPaneText(TControl pane);
    TPaneSizes PaneSizes(const std::u16string& input, const std::u16string& output) const;
    // A pane shows kept lines in its big pane, or its EDIT control again
    // (emptied).
    void ShowKept(TControl pane, std::shared_ptr<const TTextLines> lines);
    void ShowLaidOut(TControl pane);
    std::array<std::unique_ptr<TWinBigPane>, 2> bigPanes_;
    std::unique_ptr<TWinFindBar> findBar_;
    std::array<HWND, 2> caretPlaces_{};
    // Writes the caret's place of a pane (its EDIT control's or its big
    // pane's) into the label under it.
    void ShowCaretPlace(TControl pane);
};

// Registers the window class; once per process.
void RegisterFormClass(HINSTANCE instance);
