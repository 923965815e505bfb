/*
 * Offers one piece of text to other programs in up to three clipboard forms and routes an EDIT
 * control's copy and cut through the same path. The subclass procedure takes WM_COPY and WM_CUT,
 * picks the selected units out of the control's text and hands them to CopyToClipboard, which
 * opens, empties, fills and closes the clipboard. The font family sits on the heap, owned by the
 * subclass, for as long as the control's window lives.
 */
#include "win32/Clipboard.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "document/ClipboardForms.h"

namespace {

// Reinterprets the same units without copying, so the result is valid only as long as the text
// behind the argument.
std::u16string_view Units(std::wstring_view text) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

// The clipboard must be open. Once SetClipboardData succeeds the system owns the memory, so it is
// freed here only on failure.
bool SetClipboardBytes(UINT format, const void* data, std::size_t size) {
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (memory == nullptr) return false;
    void* locked = ::GlobalLock(memory);
    std::memcpy(locked, data, size);
    ::GlobalUnlock(memory);
    if (::SetClipboardData(format, memory) == nullptr) {
        ::GlobalFree(memory);
        return false;
    }
    return true;
}

LRESULT CALLBACK CopyingEdit(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    switch (message) {
    case WM_COPY:
    case WM_CUT: {
        DWORD start = 0, end = 0;
        ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // With nothing selected the clipboard keeps what it had, because CopyToClipboard would
        // empty it.
        if (start == end) return 0;
        const int length = ::GetWindowTextLengthW(edit);
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        text.resize(static_cast<std::size_t>(::GetWindowTextW(edit, text.data(), length + 1)));
        if (end > text.size()) end = static_cast<DWORD>(text.size());
        const auto* family = reinterpret_cast<const std::wstring*>(data);
        // A cut whose copy failed deletes nothing.
        if (!CopyToClipboard(edit, std::wstring_view(text).substr(start, end - start), *family)) return 0;
        // In a read-only pane a cut only copies. TRUE lets the deletion be undone.
        if (message == WM_CUT && !(::GetWindowLongW(edit, GWL_STYLE) & ES_READONLY))
            ::SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
        return 0;
    }
    case WM_NCDESTROY:
        delete reinterpret_cast<std::wstring*>(data);
        ::RemoveWindowSubclass(edit, CopyingEdit, 1);
        break;
    default:
        break;
    }
    return ::DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace

std::vector<std::u16string> ClipboardHtmlFamilies(std::wstring_view fontFamily) {
    // The family the panes are drawn with (ＭＳ ゴシック on Windows, which
    // every Japanese Windows has; its stand-in under Wine), then the names
    // a word processor may know it by.
    std::vector<std::u16string> families{std::u16string(Units(fontFamily))};
    // A family already in front is not repeated: "MS Gothic" gives two names, an unrelated font
    // three.
    for (const std::u16string_view other : {std::u16string_view(u"ＭＳ ゴシック"), std::u16string_view(u"MS Gothic")})
        if (families.front() != other) families.emplace_back(other);
    return families;
}

bool CopyToClipboard(HWND owner, std::wstring_view text, std::wstring_view fontFamily) {
    if (!::OpenClipboard(owner)) return false;
    ::EmptyClipboard();
    // A view need not end in a null, which CF_UNICODETEXT requires; "abc" is stored as 8 bytes.
    std::wstring terminated(text);
    bool done = SetClipboardBytes(CF_UNICODETEXT, terminated.c_str(), (terminated.size() + 1) * sizeof(wchar_t));
    // Past kMaxRichCopyUnits only the text: the rich forms would more than
    // double the copy, and no word processor takes them in reasonable time.
    if (done && text.size() <= kMaxRichCopyUnits) {
        const UINT html = ::RegisterClipboardFormatW(L"HTML Format");
        const UINT rtf = ::RegisterClipboardFormatW(L"Rich Text Format");  // CF_RTF of richedit.h
        if (html != 0) {
            const std::string bytes = WindowsHtmlClipboard(Units(text), ClipboardHtmlFamilies(fontFamily));
            done = SetClipboardBytes(html, bytes.c_str(), bytes.size() + 1);
        }
        if (done && rtf != 0) {
            const std::string bytes = ColumnKeepingRtf(Units(text), Units(fontFamily));
            done = SetClipboardBytes(rtf, bytes.c_str(), bytes.size() + 1);
        }
    }
    ::CloseClipboard();
    return done;
}

// Call it once per control: a second call would replace the stored pointer without freeing the
// first string.
void KeepColumnsOnCopy(HWND edit, std::wstring fontFamily) {
    ::SetWindowSubclass(edit, CopyingEdit, 1, reinterpret_cast<DWORD_PTR>(new std::wstring(std::move(fontFamily))));
}
