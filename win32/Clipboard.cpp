#include "Clipboard.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

std::string Utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring Escaped(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        case L'\r':
            break;  // the pane's CR LF: one line break in HTML
        default:
            out += c;
        }
    }
    return out;
}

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
        if (start == end) return 0;
        const int length = ::GetWindowTextLengthW(edit);
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        text.resize(static_cast<std::size_t>(::GetWindowTextW(edit, text.data(), length + 1)));
        if (end > text.size()) end = static_cast<DWORD>(text.size());
        const auto* family = reinterpret_cast<const std::wstring*>(data);
        if (!CopyToClipboard(edit, std::wstring_view(text).substr(start, end - start), *family)) return 0;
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

std::string ColumnKeepingHtmlClipboard(std::wstring_view text, std::wstring_view fontFamily) {
    const std::string head = "<html><head><meta charset=\"utf-8\"></head><body>\r\n<!--StartFragment-->";
    const std::string fragment = Utf8(L"<pre style=\"font-family: '" + Escaped(fontFamily) +
                                      L"', monospace; tab-size: 8; -moz-tab-size: 8\">" + Escaped(text) + L"</pre>");
    const std::string tail = "<!--EndFragment-->\r\n</body></html>";
    // The header's numbers have a fixed width, so its length is known first.
    constexpr const char* kHeader =
        "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\nEndFragment:%010zu\r\n";
    const std::size_t headerSize = static_cast<std::size_t>(
        std::snprintf(nullptr, 0, kHeader, std::size_t{0}, std::size_t{0}, std::size_t{0}, std::size_t{0}));
    const std::size_t startHtml = headerSize;
    const std::size_t startFragment = startHtml + head.size();
    const std::size_t endFragment = startFragment + fragment.size();
    const std::size_t endHtml = endFragment + tail.size();
    std::string header(headerSize + 1, '\0');
    std::snprintf(header.data(), header.size(), kHeader, startHtml, endHtml, startFragment, endFragment);
    header.resize(headerSize);
    return header + head + fragment + tail;
}

bool CopyToClipboard(HWND owner, std::wstring_view text, std::wstring_view fontFamily) {
    if (!::OpenClipboard(owner)) return false;
    ::EmptyClipboard();
    std::wstring terminated(text);
    bool done = SetClipboardBytes(CF_UNICODETEXT, terminated.c_str(), (terminated.size() + 1) * sizeof(wchar_t));
    const UINT html = ::RegisterClipboardFormatW(L"HTML Format");
    // Past 4 Mi characters only the text, as in the Qt window: the HTML of
    // a big pane's whole text would take several times its memory again.
    if (done && html != 0 && text.size() <= kHtmlCopyMaxUnits) {
        const std::string bytes = ColumnKeepingHtmlClipboard(text, fontFamily);
        done = SetClipboardBytes(html, bytes.c_str(), bytes.size() + 1);
    }
    ::CloseClipboard();
    return done;
}

void KeepColumnsOnCopy(HWND edit, std::wstring fontFamily) {
    ::SetWindowSubclass(edit, CopyingEdit, 1, reinterpret_cast<DWORD_PTR>(new std::wstring(std::move(fontFamily))));
}
