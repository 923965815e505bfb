// The panes' text in and out of TForm1: set by a command, read back with
// edits noticed, NULs shown as bytes, and a paste measured before it goes in.
#include "win32/Unit1.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "win32/BusyWork.h"

#include "document/TextSearch.h"
#include "document/WindowRules.h"
#include "win32/FormParts.h"

using namespace form_parts;

namespace {

// FNV-1a over the text's units.
std::uint64_t HashOf(std::u16string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char16_t unit : text) {
        hash ^= unit;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Lines an EDIT control takes in about a quarter of a second under Wine.
constexpr std::size_t kLinesSetSlowly = 12000;

std::size_t SetTextSlot(TControl pane) { return pane == TControl::Memo1 ? 0 : 1; }

}  // namespace

// An EDIT control's text ends at its first NUL: a NUL is shown as the
// character that stands for byte 0x00 (U+F0000, as a byte the encoding does
// not hold is shown), which the document writes back as that byte.
void form_parts::ShowNulsAsBytes(std::u16string& text) {
    std::size_t nuls = 0;
    for (const char16_t unit : text)
        if (unit == u'\0') ++nuls;
    if (nuls == 0) return;
    std::u16string shown;
    shown.reserve(text.size() + nuls);
    for (const char16_t unit : text) {
        if (unit == u'\0')
            shown += u"\xDB80\xDC00";
        else
            shown += unit;
    }
    text = std::move(shown);
}

void TForm1::SetPaneText(TControl pane, const std::u16string& text) {
    // An EDIT control takes a big text in one call that holds the window's
    // thread for seconds (about 20 µs a line under Wine): the progress line
    // shows first and stays meanwhile.
    if (TBusySpan* busy = TBusySpan::Current();
        busy != nullptr && static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n')) > kLinesSetSlowly)
        busy->ShowProgressNow();
    // Set by a command: the document already holds the bytes of this text.
    settingText_ = true;
    const BOOL set = ::SetWindowTextW(Control(pane), reinterpret_cast<const wchar_t*>(text.c_str()));
    settingText_ = false;
    if (!set) throw TUserError(Wide(kTooLargeForPane));
    setTexts_[SetTextSlot(pane)] = {text.size(), HashOf(text)};
}

std::u16string TForm1::CurrentPaneText(TControl pane) {
    std::u16string text = PaneText(pane);
    const TSetText& set = setTexts_[SetTextSlot(pane)];
    if (text.size() != set.Length || HashOf(text) != set.Hash) {
        if (pane == TControl::Memo1) document_.InputEdited();
        if (pane == TControl::Memo2) document_.OutputEdited();
    }
    return text;
}

std::u16string TForm1::PaneText(TControl pane) const {
    HWND edit = Control(pane);
    const int length = ::GetWindowTextLengthW(edit);
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    const int got = ::GetWindowTextW(edit, reinterpret_cast<wchar_t*>(text.data()), length + 1);
    text.resize(static_cast<std::size_t>(got));
    return text;
}

std::wstring TForm1::WidthFieldText() const {
    HWND box = Control(TControl::ComboBox1);
    const int length = ::GetWindowTextLengthW(box);
    std::wstring field(static_cast<std::size_t>(length) + 1, L'\0');
    field.resize(static_cast<std::size_t>(::GetWindowTextW(box, field.data(), length + 1)));
    return field;
}

TPaneSizes TForm1::PaneSizes(const std::u16string& input, const std::u16string& output) const {
    TPaneSizes sizes{SizeOfText(input), SizeOfText(output)};
    // A pane that shows kept lines has no text of its own: it costs its index.
    if (ShowsKept(TControl::Memo1)) sizes.InputIndex = BigPane(TControl::Memo1).Lines()->IndexBytes();
    if (ShowsKept(TControl::Memo2)) sizes.OutputIndex = BigPane(TControl::Memo2).Lines()->IndexBytes();
    return sizes;
}

void TForm1::ShowKept(TControl pane, std::shared_ptr<const TTextLines> lines) {
    // The EDIT control lets its text go and hides under the big pane, which
    // takes the focus where the pane had it.
    SetPaneText(pane, u"");
    HWND edit = Control(pane);
    TWinBigPane& big = BigPane(pane);
    big.SetLines(std::move(lines));
    const bool focused = ::GetFocus() == edit;
    ::ShowWindow(big.Handle(), SW_SHOWNA);
    ::ShowWindow(edit, SW_HIDE);
    if (focused) ::SetFocus(big.Handle());
    ShowCaretPlace(pane);
}

void TForm1::ShowLaidOut(TControl pane) {
    TWinBigPane& big = BigPane(pane);
    if (!ShowsKept(pane)) return;
    const bool focused = ::GetFocus() == big.Handle();
    ::ShowWindow(Control(pane), SW_SHOWNA);
    ::ShowWindow(big.Handle(), SW_HIDE);
    big.Clear();
    if (focused) ::SetFocus(Control(pane));
    ShowCaretPlace(pane);
}

void TForm1::ShowCaretPlace(TControl pane) {
    HWND label = CaretPlace(pane);
    if (label == nullptr) return;
    std::u16string place;
    if (ShowsKept(pane)) {
        const TBigPaneModel& model = BigPane(pane).Model();
        if (!model.Lines()) return;
        const TTextPlace caret = model.Caret();
        const TTextLines& lines = *model.Lines();
        place = CaretPlaceText(caret.Line, ColumnOfByte(lines.LineBytes(caret.Line), caret.Byte, lines.Encoding()));
    } else {
        HWND edit = Control(pane);
        DWORD start = 0, end = 0;
        ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // The caret is at the selection's end unless it was made backwards
        // (Shift+Left, a drag to the left): EM_GETSEL does not say which, the
        // caret's drawn place does.
        DWORD caret = end;
        POINT drawn{};
        if (start != end && ::GetFocus() == edit && ::GetCaretPos(&drawn)) {
            const LRESULT at = ::SendMessageW(edit, EM_POSFROMCHAR, start, 0);
            const int x = static_cast<short>(LOWORD(at)), y = static_cast<short>(HIWORD(at));
            if (std::abs(x - drawn.x) <= 2 && std::abs(y - drawn.y) <= 2) caret = start;
        }
        const auto line = static_cast<std::size_t>(::SendMessageW(edit, EM_LINEFROMCHAR, caret, 0));
        const auto lineStart = static_cast<DWORD>(::SendMessageW(edit, EM_LINEINDEX, line, 0));
        const auto length = static_cast<std::size_t>(::SendMessageW(edit, EM_LINELENGTH, lineStart, 0));
        // EM_GETLINE takes the room in the buffer's first unit.
        std::wstring text(std::max<std::size_t>(length, 1) + 1, L'\0');
        text[0] = static_cast<wchar_t>(std::min<std::size_t>(text.size(), 0xFFFF));
        text.resize(
            static_cast<std::size_t>(::SendMessageW(edit, EM_GETLINE, line, reinterpret_cast<LPARAM>(text.data()))));
        place = CaretPlaceText(line, ColumnOfUnit(Utf16(text), caret - lineStart));
    }
    ::SetWindowTextW(label, Wide(place).c_str());
}

std::u16string_view TForm1::PasteRefusal(TControl pane) {
    std::u16string pasted;
    if (!::IsClipboardFormatAvailable(CF_UNICODETEXT) || !::OpenClipboard(hwnd_)) return {};
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const char16_t*>(::GlobalLock(data))) {
            // The pane takes the text up to its first NUL.
            const std::size_t limit = ::GlobalSize(data) / sizeof(char16_t);
            std::size_t length = 0;
            while (length < limit && units[length] != u'\0') ++length;
            pasted.assign(units, length);
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    const TPaneSizes panes = PaneSizes(PaneText(TControl::Memo1), PaneText(TControl::Memo2));
    if (pane == TControl::Memo1 && !document_.PasteFits(pasted, panes)) return kPasteTooLarge;
    // A pane that could not lay the text out at once would hold the window
    // for seconds, as in the Qt window: the text is loaded from a file
    // instead, and shown at once in the big pane.
    if (!document_.PasteLaysOut(pasted, pane == TControl::Memo1 ? panes.Input : panes.Output))
        return pane == TControl::Memo1 ? kPasteTooLargeToLayOut : kOutputPasteTooLarge;
    return {};
}

LRESULT CALLBACK TForm1::CheckedPaste(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR form) {
    // Ctrl+V, Shift+Insert and the context menu all send WM_PASTE.
    if (message == WM_PASTE) {
        auto& self = *reinterpret_cast<TForm1*>(form);
        // Not measured (out of memory, told already): not pasted either.
        std::optional<std::u16string_view> refusal;
        const TControl pane = edit == self.Control(TControl::Memo1) ? TControl::Memo1 : TControl::Memo2;
        self.RunCommand([&] { refusal = self.PasteRefusal(pane); });
        if (!refusal) return 0;
        if (!refusal->empty()) {
            self.ShowError(std::wstring(refusal->begin(), refusal->end()));
            return 0;
        }
    }
    return ::DefSubclassProc(edit, message, wParam, lParam);
}

LRESULT CALLBACK TForm1::PaneKeys(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR form) {
    if (message == WM_GETDLGCODE) {
        // A multi-line EDIT asks for every key and to have its text selected
        // when Tab enters it; the panes, like the Qt window's, leave Tab to
        // the dialog keys and keep their caret and selection.
        LRESULT code = ::DefSubclassProc(edit, message, wParam, lParam) & ~DLGC_HASSETSEL;
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_TAB) {
            if (::GetKeyState(VK_CONTROL) < 0)
                code |= DLGC_WANTMESSAGE;  // Ctrl+Tab stays in the pane, which types nothing for it
            else
                code &= ~(DLGC_WANTMESSAGE | DLGC_WANTTAB);
        }
        return code;
    }
    // A TAB is never typed into a pane (Ctrl+Tab, Ctrl+I, or Tab where no
    // dialog keys are handled): in the Qt window Tab moves the focus and
    // Ctrl+Tab types nothing. Pasted and loaded TABs stay.
    if (message == WM_CHAR && wParam == L'\t') return 0;
    // Esc in a multi-line EDIT that has seen the dialog keys closes its
    // parent, here the whole window; in the Qt window's panes it does
    // nothing.
    if ((message == WM_KEYDOWN || message == WM_CHAR) && wParam == VK_ESCAPE) return 0;
    const LRESULT result = ::DefSubclassProc(edit, message, wParam, lParam);
    // The EDIT control says nothing when its caret moves: the label under
    // the pane follows every message that can move it.
    switch (message) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_SETFOCUS:
    case WM_SETTEXT:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case EM_SETSEL:
    case EM_REPLACESEL:
        break;
    case WM_MOUSEMOVE:
        if ((wParam & MK_LBUTTON) == 0) return result;
        break;
    default:
        return result;
    }
    auto& self = *reinterpret_cast<TForm1*>(form);
    for (const TControl pane : {TControl::Memo1, TControl::Memo2})
        if (self.Control(pane) == edit) self.ShowCaretPlace(pane);
    return result;
}
