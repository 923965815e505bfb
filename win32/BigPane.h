// A read-only pane for texts too large for the EDIT control, a window class
// of its own over the EDIT pane's place: it shows kept bytes (TTextLines)
// and draws only the lines in view, in the EDIT pane's font, line height,
// margins and fixed-pitch columns, tab stops every 8 columns, so that the
// same short lines give the same pixels. The EDIT control lays out its whole
// text on SetWindowTextW (seconds for a log of a few megabytes under Wine);
// this pane costs the same for a line of a gigabyte log as for a short one.
//
// What is in view, the selection, the caret's moves, the slices of long
// lines and the scroll bars' range and position are TBigPaneModel's
// (document/), the Qt window's big pane's too; this pane draws with GDI and
// forwards the wheel, the bars (thumb tracking with SIF_TRACKPOS), the keys
// and the mouse to it. Ctrl+C puts the window's clipboard formats up
// (Clipboard.h). A note under the lines, on its own background, says the
// text cannot be edited.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/BigPaneModel.h"

// The note under a big pane's lines.
inline constexpr wchar_t kBigPaneNote[] = L"大きなテキストのため読み取り専用です（編集できません）";

class TWinBigPane {
public:
    // Registers the window class; once per process.
    static void Register(HINSTANCE instance);

    // A hidden child of `parent` that stands in for the EDIT pane `edit`
    // (its margins are the pane's), with the family of its font for copies.
    TWinBigPane(HWND parent, HWND edit, int id, std::wstring fontFamily);
    ~TWinBigPane();
    TWinBigPane(const TWinBigPane&) = delete;
    TWinBigPane& operator=(const TWinBigPane&) = delete;

    HWND Handle() const { return hwnd_; }

    // Shows these lines from the top, nothing selected; Clear lets them go.
    void SetLines(std::shared_ptr<const TTextLines> lines);
    void Clear();
    const std::shared_ptr<const TTextLines>& Lines() const { return model_.Lines(); }
    const TBigPaneModel& Model() const { return model_; }
    void SetFont(HFONT font);

    void SelectAll();
    void ScrollToLine(std::size_t line);
    // Selects [from, to) (the caret at `to`) and brings it into view: a
    // found match, or the caret alone at a line's start.
    void Select(TTextPlace from, TTextPlace to);
    // Told after every change of the caret, the selection or the view (the
    // caret's place under the pane).
    std::function<void()> Moved;
    // The selected text, and all of it, as the EDIT pane has it (CR LF).
    std::wstring SelectedText() const;
    std::wstring WholeText() const;

    // Asked before a copy with the bytes it reads: an empty answer lets it
    // go to the clipboard, any other is the message shown instead.
    std::function<std::wstring(std::size_t bytes)> CopyCheck;
    std::function<void(const std::wstring& message)> ShowError;
    void Copy();

    // Where the first line's first column is drawn, in client pixels, and a
    // line's height.
    POINT TextOrigin() const { return origin_; }
    int LineHeight() const { return lineHeight_; }
    // The note's place in client pixels.
    RECT NoteArea() const;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // A line's slice as drawn: its text and where each unit starts, from
    // the slice's own start, in pixels (one more for the end).
    struct TDrawnSlice {
        TLineSlice Slice;
        std::wstring Text;
        std::vector<int> X;
        int Left = 0;  // the slice's start in client pixels
    };
    TDrawnSlice LayOut(HDC dc, std::size_t line) const;
    void Paint(HDC dc, const RECT& client);
    void PaintLines(HDC dc, const RECT& client);  // on the off-screen canvas
    TTextPlace PlaceAt(POINT point);
    void RevealCaretColumn();
    void UpdateView();
    void UpdateBars();
    void Changed();
    void Scroll(int bar, int code);
    void Key(WPARAM key);

    HWND hwnd_ = nullptr;
    HWND edit_ = nullptr;
    std::wstring fontFamily_;
    HFONT font_ = nullptr;
    // Large enough for any text, small enough that a bar's largest position
    // plus its page never passes an int.
    TBigPaneModel model_{INT_MAX / 2};
    POINT origin_{};
    int lineHeight_ = 1;
    int column_ = 1;  // a half-width cell's width
    int noteHeight_ = 0;
    int wheelRest_ = 0;
    bool selecting_ = false;
    bool focused_ = false;
};
