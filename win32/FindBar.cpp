/*
 * Runs a bar for finding text and going to a line, made of child controls of the form, over two
 * panes that each show either an EDIT control or a big pane. TakeKey, Command and Timer receive
 * the form's messages and return true for what belongs to the bar; searches from all three end in
 * Find. The bar acts on the pane remembered in pane_, which changes only when a pane is seen to
 * have the focus. Typed text is searched at once in an EDIT control, but after a pause in a big
 * pane, with typedPending_ marking the wait.
 */
#include "win32/FindBar.h"

#include <memory>

#include "document/BusyWords.h"
#include "win32/BusyWork.h"
#include "win32/FormParts.h"
#include "win32/Unit1.h"

using namespace form_parts;

namespace {

// The case option's and the fields' words, the Qt window's.
constexpr wchar_t kMatchCaseWords[] = L"大文字と小文字を区別する";
constexpr wchar_t kFindCue[] = L"検索する文字列";
constexpr wchar_t kLineCue[] = L"行番号";

}  // namespace

// The form's window must exist already, as it becomes the parent. The controls start hidden,
// without WS_VISIBLE, and at a dummy size until Place and Open. Their ids run from firstId to
// firstId + 3, which Command relies on.
TWinFindBar::TWinFindBar(TForm1& form, int firstId) : form_(form), firstId_(firstId) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const auto make = [&](const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle, int id) {
        return ::CreateWindowExW(exStyle, windowClass, text, WS_CHILD | style, 0, 0, 10, 10, form_.Handle(),
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };
    findField_ = make(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, firstId_);
    matchCase_ = make(L"BUTTON", kMatchCaseWords, WS_TABSTOP | BS_AUTOCHECKBOX, 0, firstId_ + 1);
    lineField_ = make(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, firstId_ + 2);
    message_ = make(L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE, 0, firstId_ + 3);
    // The fields name themselves by their cue banners, as the Qt fields by
    // their placeholders (EM_SETCUEBANNER, without commctrl's header).
    constexpr UINT kSetCueBanner = 0x1501;
    ::SendMessageW(findField_, kSetCueBanner, TRUE, reinterpret_cast<LPARAM>(kFindCue));
    ::SendMessageW(lineField_, kSetCueBanner, TRUE, reinterpret_cast<LPARAM>(kLineCue));
}

// At 96 dpi an area 600 wide and 60 high leaves a width of 588 and rows of 24: the find field gets
// 588 - 170 - 4 = 414, the message 588 - 90 - 4 = 494, and the second row starts 32 below the top.
void TWinFindBar::Place(const RECT& area, UINT dpi) {
    area_ = area;
    const auto scale = [dpi](int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };
    // The Qt bar's grid: the find field and the case option on the first
    // row, the line field (90 pixels) and the message on the second.
    const int margin = scale(6), top = scale(4), gap = scale(4);
    const int width = area.right - area.left - 2 * margin;
    const int row = (area.bottom - area.top - 2 * top - gap) / 2;
    const int boxWidth = scale(170), lineWidth = scale(90);
    const int x = area.left + margin, y = area.top + top;
    ::MoveWindow(findField_, x, y, width - boxWidth - gap, row, TRUE);
    ::MoveWindow(matchCase_, x + width - boxWidth, y, boxWidth, row, TRUE);
    ::MoveWindow(lineField_, x, y + row + gap, lineWidth, row, TRUE);
    ::MoveWindow(message_, x + lineWidth + gap, y + row + gap, width - lineWidth - gap, row, TRUE);
}

// The controls use the font without owning it, so it must outlive them. It is kept also for the
// busy line of a long search.
void TWinFindBar::SetFont(HFONT font) {
    font_ = font;
    for (HWND control : {findField_, matchCase_, lineField_, message_})
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

// Focus on anything but a pane, the bar's own fields included, leaves pane_ as it was, so the bar
// still knows which pane to search and return to.
void TWinFindBar::NoteFocus(HWND focus) {
    if (focus == nullptr) return;
    for (const TControl pane : {TControl::Memo1, TControl::Memo2})
        if (focus == form_.Control(pane) || focus == form_.BigPane(pane).Handle()) pane_ = pane;
}

// The focus is noted before SetFocus moves it into the bar; afterwards the pane it came from could
// not be told. The field's text is selected so that typing replaces it.
void TWinFindBar::Open(HWND field) {
    NoteFocus(::GetFocus());
    if (!visible_) {
        visible_ = true;
        for (HWND control : {findField_, matchCase_, lineField_, message_}) ::ShowWindow(control, SW_SHOWNA);
        ::InvalidateRect(form_.Handle(), &area_, FALSE);
    }
    ::SetFocus(field);
    ::SendMessageW(field, EM_SETSEL, 0, -1);
}

void TWinFindBar::OpenFind() { Open(findField_); }
void TWinFindBar::OpenGoTo() { Open(lineField_); }

// The timer is stopped first, or a search still waiting would move the selection after the bar is
// gone. The focus goes back to whichever control the pane shows now.
void TWinFindBar::Close() {
    ::KillTimer(form_.Handle(), kTypedTimer);
    typedPending_ = false;
    if (visible_) {
        visible_ = false;
        for (HWND control : {findField_, matchCase_, lineField_, message_}) ::ShowWindow(control, SW_HIDE);
        ::InvalidateRect(form_.Handle(), &area_, FALSE);
    }
    ::SetWindowTextW(message_, L"");
    ::SetFocus(form_.ShowsKept(pane_) ? form_.BigPane(pane_).Handle() : form_.Control(pane_));
}

void TWinFindBar::Say(std::u16string_view words) { ::SetWindowTextW(message_, Wide(words).c_str()); }

// The buffer has one unit more for the terminating null, and the resize cuts it to the units
// really copied. Find uses this for a whole EDIT pane too.
std::u16string TWinFindBar::FieldText(HWND field) const {
    const int length = ::GetWindowTextLengthW(field);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(field, text.data(), length + 1)));
    return Utf16(text);
}

// The order of the tests matters: Ctrl+F, Ctrl+G and F3 work with the bar hidden, the rest only
// while it shows. False leaves the key to its usual handling, as for anything pressed with Alt.
bool TWinFindBar::TakeKey(const MSG& message) {
    if (message.message != WM_KEYDOWN) return false;
    if (::GetKeyState(VK_MENU) < 0) return false;
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const WPARAM key = message.wParam;
    const TFindDirection direction = shift ? TFindDirection::Backward : TFindDirection::Forward;
    if (control && !shift && key == 'F') {
        OpenFind();
        return true;
    }
    if (control && !shift && key == 'G') {
        OpenGoTo();
        return true;
    }
    // Other Ctrl combinations stop here, so Ctrl+F3 and Ctrl+Enter do not search.
    if (control) return false;
    if (key == VK_F3) {
        FindNext(direction);
        return true;
    }
    if (!visible_) return false;
    HWND focus = ::GetFocus();
    if (key == VK_RETURN && focus == findField_) {
        FindNext(direction);
        return true;
    }
    if (key == VK_RETURN && focus == lineField_ && !shift) {
        GoToLine();
        return true;
    }
    // Esc closes the bar only from its own controls; pressed in a pane it passes through.
    if (key == VK_ESCAPE && (focus == findField_ || focus == matchCase_ || focus == lineField_)) {
        Close();
        return true;
    }
    return false;
}

// Changing the case option searches again just as typing does. Other notifications from the bar's
// four controls are claimed as well, though nothing is done for them.
bool TWinFindBar::Command(int id, int code) {
    if (id == firstId_ && code == EN_CHANGE) {
        FindTyped();
        return true;
    }
    if (id == firstId_ + 1 && code == BN_CLICKED) {
        FindTyped();
        return true;
    }
    return id >= firstId_ && id <= firstId_ + 3;
}

// A window timer repeats until killed, so it is stopped before the search. FindNext also calls
// this directly to run a waiting search early.
bool TWinFindBar::Timer(UINT_PTR id) {
    if (id != kTypedTimer) return false;
    ::KillTimer(form_.Handle(), kTypedTimer);
    typedPending_ = false;
    Find(TFindDirection::Forward, true);
    return true;
}

// Setting a timer with the same id restarts its wait, so a run of quick keystrokes in a big pane
// costs one search, after the last of them.
void TWinFindBar::FindTyped() {
    if (form_.ShowsKept(pane_)) {
        typedPending_ = true;
        ::SetTimer(form_.Handle(), kTypedTimer, kTypingPauseMs, nullptr);
    } else {
        Find(TFindDirection::Forward, true);
    }
}

void TWinFindBar::FindNext(TFindDirection direction) {
    // Typed text not searched yet: Enter or F3 finds it first.
    if (typedPending_) {
        Timer(kTypedTimer);
        return;
    }
    // With the bar hidden but text left in the field, F3 shows the bar and goes on to search; with
    // an empty field it only opens the bar and waits for input.
    if (!visible_ || ::GetWindowTextLengthW(findField_) == 0) {
        OpenFind();
        if (::GetWindowTextLengthW(findField_) == 0) return;
    }
    Find(direction, false);
}

// A typed search starts at the selection's start, so a match can grow in place: with "ab" found at
// 10, adding "c" looks from 10 again. A repeated search forward starts at the selection's end, or
// it would find the same match again.
void TWinFindBar::Find(TFindDirection direction, bool typed) {
    const TFindQuery query{FieldText(findField_), ::SendMessageW(matchCase_, BM_GETCHECK, 0, 0) == BST_CHECKED};
    if (query.Text.empty()) {
        Say(u"");
        return;
    }
    const bool forward = direction == TFindDirection::Forward;
    bool wrapped = false;
    if (form_.ShowsKept(pane_)) {
        TWinBigPane& big = form_.BigPane(pane_);
        const TBigPaneModel& model = big.Model();
        const TTextPlace from = forward && !typed ? model.SelectionEnd() : model.SelectionStart();
        // A big text is searched off the window's thread under the busy
        // state: Esc stops it with the selection as it was.
        auto result = std::make_shared<TLinesFind>();
        // The span must surround the call, which waits inside the current span, and it ends with
        // this block, before the selection changes. A stop can arrive as an outcome or as an
        // exception; both become Stopped.
        try {
            const TBusySpan busy(form_.Handle(), font_, kFindingWords);
            RunBusyStoppable([lines = big.Lines(), from, query, direction, result](const TStopFlag& stop) {
                *result = FindInLines(*lines, from, query, direction, &stop);
            });
        } catch (const TCommandAbandoned&) {
            result->Outcome = TFindOutcome::Stopped;
        }
        if (result->Outcome == TFindOutcome::Stopped) {
            Say(u"");
            return;
        }
        if (result->Outcome == TFindOutcome::NotFound) {
            Say(kFindNotFound);
            return;
        }
        big.Select(result->Match.Start, result->Match.End);
        wrapped = result->Match.Wrapped;
    } else {
        HWND edit = form_.Control(pane_);
        const std::u16string text = FieldText(edit);
        DWORD start = 0, end = 0;
        ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // With units 5 to 8 selected, F3 searches from 8, Shift+F3 and typed text from 5.
        const auto match = FindInText(text, forward && !typed ? end : start, query, direction);
        if (!match) {
            Say(kFindNotFound);
            return;
        }
        ::SendMessageW(edit, EM_SETSEL, match->Start, static_cast<LPARAM>(match->Start + match->Length));
        ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
        wrapped = match->Wrapped;
    }
    // A match found without wrapping clears any earlier message.
    Say(!wrapped ? std::u16string_view() : forward ? kFindWrappedForward : kFindWrappedBackward);
}

// The number is checked against the line count of what the pane shows now; one out of range gives
// a message and moves neither caret nor focus.
void TWinFindBar::GoToLine() {
    const bool kept = form_.ShowsKept(pane_);
    HWND edit = form_.Control(pane_);
    const std::size_t count = kept ? form_.BigPane(pane_).Lines()->Count()
                                   : static_cast<std::size_t>(::SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
    const auto line = LineToGoTo(FieldText(lineField_), count);
    if (!line) {
        Say(LineOutOfRangeText(count));
        return;
    }
    Say(u"");
    if (kept) {
        TWinBigPane& big = form_.BigPane(pane_);
        // Start and end are the same place, so the caret goes to the line's beginning with nothing
        // selected.
        big.Select({*line, 0}, {*line, 0});
        ::SetFocus(big.Handle());
    } else {
        // EM_LINEINDEX takes a line counted from 0 and returns the position of its first
        // character.
        const LRESULT start = ::SendMessageW(edit, EM_LINEINDEX, *line, 0);
        ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(start), start);
        ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
        ::SetFocus(edit);
    }
}
