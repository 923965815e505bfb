#include "win32/BigPane.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <optional>

#include "document/DocumentText.h"
#include "win32/Clipboard.h"
#include "win32/SelfPainting.h"

namespace {

constexpr wchar_t kBigPaneClass[] = L"MireloBigPane";
constexpr int kTabColumns = 8;
constexpr UINT kMenuCopy = 1;
constexpr UINT kMenuSelectAll = 2;

// A view's text ('\n' breaks) as the EDIT pane holds it: CR LF.
std::wstring WithCrLf(const std::u16string& text) {
    std::wstring out;
    out.reserve(text.size() + text.size() / 16);
    for (const char16_t unit : text) {
        if (unit == u'\n') out += L'\r';
        out += static_cast<wchar_t>(unit);
    }
    return out;
}

int ClampToInt(std::ptrdiff_t value) {
    return static_cast<int>(std::clamp<std::ptrdiff_t>(value, INT_MIN / 2, INT_MAX / 2));
}

}  // namespace

void TWinBigPane::Register(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &TWinBigPane::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_IBEAM);
    windowClass.lpszClassName = kBigPaneClass;
    ::RegisterClassExW(&windowClass);
}

TWinBigPane::TWinBigPane(HWND parent, HWND edit, int id, std::wstring fontFamily)
    : edit_(edit), fontFamily_(std::move(fontFamily)) {
    // The EDIT pane's frame and bars, so that its client area and the
    // pane's are the same.
    hwnd_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, kBigPaneClass, L"", WS_CHILD | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL, 0,
                              0, 10, 10, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              ::GetModuleHandleW(nullptr), this);
}

TWinBigPane::~TWinBigPane() {
    if (hwnd_ != nullptr) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
}

void TWinBigPane::SetLines(std::shared_ptr<const TTextLines> lines) {
    model_.SetLines(std::move(lines));
    UpdateView();
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void TWinBigPane::Clear() {
    model_.Clear();
    UpdateBars();
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void TWinBigPane::SetFont(HFONT font) {
    font_ = font;
    HDC dc = ::GetDC(hwnd_);
    const HGDIOBJ old = ::SelectObject(dc, font_);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    SIZE space{};
    ::GetTextExtentPoint32W(dc, L" ", 1, &space);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd_, dc);
    // As the EDIT control spaces its lines.
    lineHeight_ = std::max<int>(1, metrics.tmHeight);
    column_ = std::max<int>(1, space.cx);
    UpdateView();
}

RECT TWinBigPane::NoteArea() const {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    client.top = std::max(client.top, client.bottom - noteHeight_);
    return client;
}

void TWinBigPane::UpdateView() {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    // The EDIT pane's own text rectangle: its margins are the pane's.
    RECT format{};
    if (edit_ != nullptr) ::SendMessageW(edit_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    origin_ = {format.left, format.top};
    // The note's height for its words at this width, a pixel of line above
    // and two of room around them; wrapped where it is wider than the pane
    // (between any characters: Japanese has no spaces to break at).
    HDC dc = ::GetDC(hwnd_);
    const HGDIOBJ old = ::SelectObject(dc, font_ != nullptr ? font_ : ::GetStockObject(DEFAULT_GUI_FONT));
    RECT words{0, 0, std::max<LONG>(1, client.right - 2 * origin_.x), 0};
    ::DrawTextW(dc, kBigPaneNote, -1, &words, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd_, dc);
    noteHeight_ = words.bottom - words.top + 1 + 4;
    const int rows = (client.bottom - noteHeight_ - origin_.y) / lineHeight_;
    const int columns = (client.right - 2 * origin_.x) / column_;
    model_.SetView(static_cast<std::size_t>(std::max(1, rows)), static_cast<std::size_t>(std::max(1, columns)));
    UpdateBars();
}

void TWinBigPane::UpdateBars() {
    for (const int bar : {SB_VERT, SB_HORZ}) {
        const TBarState state = bar == SB_VERT ? model_.VerticalBar() : model_.HorizontalBar();
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        // Always shown, as the EDIT pane's bars are.
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        info.nMin = 0;
        // A Win32 bar's last position is nMax - nPage + 1.
        info.nMax = state.Maximum + state.Page - 1;
        info.nPage = static_cast<UINT>(state.Page);
        info.nPos = state.Value;
        ::SetScrollInfo(hwnd_, bar, &info, TRUE);
    }
}

void TWinBigPane::Changed() {
    UpdateBars();
    ::InvalidateRect(hwnd_, nullptr, FALSE);
    if (Moved) Moved();
}

void TWinBigPane::ScrollToLine(std::size_t line) {
    model_.ScrollToLine(line);
    Changed();
}

TWinBigPane::TDrawnSlice TWinBigPane::LayOut(HDC dc, std::size_t line) const {
    TDrawnSlice drawn;
    drawn.Slice = model_.SliceOf(line);
    const std::u16string text = DecodeViewText(drawn.Slice.Bytes, Lines()->Encoding(), TViewBreaks::Lf);
    drawn.Text.assign(text.begin(), text.end());
    const std::ptrdiff_t column =
        static_cast<std::ptrdiff_t>(drawn.Slice.Column) - static_cast<std::ptrdiff_t>(model_.FirstColumn());
    drawn.Left = origin_.x + ClampToInt(column * column_);
    // Each unit's place from the font's own advances, run by run between
    // TABs; a TAB goes to the next stop every 8 columns of the line.
    const std::size_t units = drawn.Text.size();
    drawn.X.assign(units + 1, 0);
    const int sliceStart = ClampToInt(static_cast<std::ptrdiff_t>(drawn.Slice.Column) * column_);
    const int tab = kTabColumns * column_;
    std::vector<int> advances;
    std::size_t at = 0;
    while (at < units) {
        if (drawn.Text[at] == L'\t') {
            const int lineX = sliceStart + drawn.X[at];
            drawn.X[at + 1] = (lineX / tab + 1) * tab - sliceStart;
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < units && drawn.Text[end] != L'\t') ++end;
        const int count = static_cast<int>(end - at);
        advances.assign(static_cast<std::size_t>(count), 0);
        SIZE size{};
        ::GetTextExtentExPointW(dc, drawn.Text.data() + at, count, 0, nullptr, advances.data(), &size);
        for (int k = 0; k < count; ++k)
            drawn.X[at + static_cast<std::size_t>(k) + 1] = drawn.X[at] + advances[static_cast<std::size_t>(k)];
        at = end;
    }
    return drawn;
}

void TWinBigPane::Paint(HDC target, const RECT& client) {
    // Off screen: no flicker while scrolling.
    PaintOffScreen(target, client, [&](HDC dc) { PaintLines(dc, client); });
}

void TWinBigPane::PaintLines(HDC dc, const RECT& client) {
    const HGDIOBJ oldFont = ::SelectObject(dc, font_);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
    ::SetBkMode(dc, TRANSPARENT);
    const RECT note = NoteArea();
    if (Lines()) {
        // Lines are clipped above the note, never drawn over it.
        ::IntersectClipRect(dc, client.left, client.top, client.right, note.top);
        for (std::size_t line = model_.FirstLine(); line < model_.EndLine(); ++line) {
            const TDrawnSlice drawn = LayOut(dc, line);
            const int top = origin_.y + static_cast<int>(line - model_.FirstLine()) * lineHeight_;
            const auto draw = [&](COLORREF colour) {
                ::SetTextColor(dc, colour);
                // Run by run between TABs, each glyph whole at its place.
                std::size_t at = 0;
                while (at < drawn.Text.size()) {
                    if (drawn.Text[at] == L'\t') {
                        ++at;
                        continue;
                    }
                    std::size_t end = at;
                    while (end < drawn.Text.size() && drawn.Text[end] != L'\t') ++end;
                    ::ExtTextOutW(dc, drawn.Left + drawn.X[at], top, 0, nullptr, drawn.Text.data() + at,
                                  static_cast<UINT>(end - at), nullptr);
                    at = end;
                }
            };
            draw(::GetSysColor(COLOR_WINDOWTEXT));
            const TBigPaneModel::TLineSelection selected = model_.SelectionIn(line);
            if (selected.To > selected.From || selected.Break) {
                const std::size_t start =
                    model_.UnitOfByte(drawn.Slice, std::max(selected.From, drawn.Slice.FirstByte));
                const std::size_t end = model_.UnitOfByte(drawn.Slice, selected.To);
                int right = drawn.Left + drawn.X[std::min(end, drawn.Text.size())];
                // A selected break shows as a space's width after the line.
                if (selected.Break && selected.To >= drawn.Slice.FirstByte + drawn.Slice.Bytes.size()) right += column_;
                RECT area{drawn.Left + drawn.X[std::min(start, drawn.Text.size())], top, right, top + lineHeight_};
                area.bottom = std::min(area.bottom, note.top);
                if (area.right > area.left && area.bottom > area.top) {
                    const int saved = ::SaveDC(dc);
                    ::IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
                    ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_HIGHLIGHT));
                    draw(::GetSysColor(COLOR_HIGHLIGHTTEXT));
                    ::RestoreDC(dc, saved);
                }
            }
            if (focused_ && line == model_.Caret().Line) {
                const std::size_t unit =
                    std::min(model_.UnitOfByte(drawn.Slice, model_.Caret().Byte), drawn.Text.size());
                RECT caret{drawn.Left + drawn.X[unit], top, drawn.Left + drawn.X[unit] + 1, top + lineHeight_};
                ::FillRect(dc, &caret, ::GetSysColorBrush(COLOR_WINDOWTEXT));
            }
        }
        ::SelectClipRgn(dc, nullptr);
    }
    // The note: on the tooltip's background with a line above it, so that
    // it never reads as a line of the text.
    // Where the system's tooltip colour is the text's (Wine's default), the
    // classic tooltip yellow.
    const COLORREF noteColour =
        ::GetSysColor(COLOR_INFOBK) != ::GetSysColor(COLOR_WINDOW) ? ::GetSysColor(COLOR_INFOBK) : RGB(255, 255, 225);
    HBRUSH noteBrush = ::CreateSolidBrush(noteColour);
    ::FillRect(dc, &note, noteBrush);
    ::DeleteObject(noteBrush);
    RECT line{note.left, note.top, note.right, note.top + 1};
    ::FillRect(dc, &line, ::GetSysColorBrush(COLOR_BTNSHADOW));
    RECT words{note.left + origin_.x, note.top + 1 + 2, note.right - origin_.x, note.bottom};
    ::SetTextColor(dc, ::GetSysColor(COLOR_INFOTEXT));
    ::DrawTextW(dc, kBigPaneNote, -1, &words, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    ::SelectObject(dc, oldFont);
}

TTextPlace TWinBigPane::PlaceAt(POINT point) {
    if (!Lines()) return {};
    const std::size_t line = model_.LineAtRow(TBigPaneModel::RowAt(point.y - origin_.y, lineHeight_));
    HDC dc = ::GetDC(hwnd_);
    const HGDIOBJ old = ::SelectObject(dc, font_);
    const TDrawnSlice drawn = LayOut(dc, line);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd_, dc);
    // The unit boundary nearest the point.
    const int x = point.x - drawn.Left;
    std::size_t unit = 0;
    while (unit < drawn.Text.size() && (drawn.X[unit] + drawn.X[unit + 1]) / 2 < x) ++unit;
    return {line, model_.ByteOfUnit(drawn.Slice, unit)};
}

void TWinBigPane::RevealCaretColumn() {
    if (!Lines()) return;
    // Columns as bytes in a long line; a short line's caret by its layout.
    std::size_t column = model_.Caret().Byte;
    if (!model_.CaretInLongLine()) {
        HDC dc = ::GetDC(hwnd_);
        const HGDIOBJ old = ::SelectObject(dc, font_);
        const TDrawnSlice drawn = LayOut(dc, model_.Caret().Line);
        ::SelectObject(dc, old);
        ::ReleaseDC(hwnd_, dc);
        const std::size_t unit = std::min(model_.UnitOfByte(drawn.Slice, model_.Caret().Byte), drawn.Text.size());
        column = drawn.Slice.Column + static_cast<std::size_t>(std::max(0, drawn.X[unit] / column_));
    }
    model_.RevealColumn(column);
    Changed();
}

void TWinBigPane::SelectAll() {
    model_.SelectAll();
    RevealCaretColumn();
}

void TWinBigPane::Select(TTextPlace from, TTextPlace to) {
    if (!Lines()) return;
    model_.PutCaret(from, false);
    model_.PutCaret(to, true);
    RevealCaretColumn();
}

std::wstring TWinBigPane::SelectedText() const {
    if (!Lines() || !model_.HasSelection()) return {};
    return WithCrLf(Lines()->Text(model_.SelectionStart(), model_.SelectionEnd()));
}

std::wstring TWinBigPane::WholeText() const {
    if (!Lines()) return {};
    return WithCrLf(Lines()->Text({}, Lines()->End()));
}

void TWinBigPane::Copy() {
    if (!model_.HasSelection()) return;
    if (CopyCheck) {
        if (const std::wstring message = CopyCheck(model_.SelectedBytes()); !message.empty()) {
            if (ShowError) ShowError(message);
            return;
        }
    }
    // The same formats as the EDIT pane's copy.
    CopyToClipboard(hwnd_, SelectedText(), fontFamily_);
}

void TWinBigPane::Scroll(int bar, int code) {
    const bool vertical = bar == SB_VERT;
    const auto page = static_cast<std::ptrdiff_t>(vertical ? model_.Rows() : model_.Columns());
    const std::ptrdiff_t step = vertical ? 1 : 2;
    const auto scroll = [&](std::ptrdiff_t by) { vertical ? model_.ScrollLines(by) : model_.ScrollColumns(by); };
    switch (code) {
    case SB_LINEDOWN:
        scroll(step);
        break;
    case SB_LINEUP:
        scroll(-step);
        break;
    case SB_PAGEDOWN:
        scroll(page);
        break;
    case SB_PAGEUP:
        scroll(-page);
        break;
    case SB_TOP:
        vertical ? model_.ScrollToLine(0) : model_.ScrollToColumn(0);
        break;
    case SB_BOTTOM:
        vertical ? model_.ScrollToLine(model_.LastTopLine()) : model_.ScrollToColumn(model_.LastFirstColumn());
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The 32-bit place of the thumb, not the message's 16 bits.
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_TRACKPOS;
        ::GetScrollInfo(hwnd_, bar, &info);
        vertical ? model_.ScrollToVerticalBar(info.nTrackPos) : model_.ScrollToHorizontalBar(info.nTrackPos);
        break;
    }
    default:
        return;
    }
    Changed();
}

void TWinBigPane::Key(WPARAM key) {
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    const bool extend = ::GetKeyState(VK_SHIFT) < 0;
    if (control && (key == 'C' || key == VK_INSERT)) return Copy();
    if (control && key == 'A') return SelectAll();
    std::optional<TCaretMove> move;
    switch (key) {
    case VK_UP:
        move = TCaretMove::Up;
        break;
    case VK_DOWN:
        move = TCaretMove::Down;
        break;
    case VK_PRIOR:
        move = TCaretMove::PageUp;
        break;
    case VK_NEXT:
        move = TCaretMove::PageDown;
        break;
    case VK_LEFT:
        move = TCaretMove::Left;
        break;
    case VK_RIGHT:
        move = TCaretMove::Right;
        break;
    case VK_HOME:
        move = control ? TCaretMove::TextStart : TCaretMove::LineStart;
        break;
    case VK_END:
        move = control ? TCaretMove::TextEnd : TCaretMove::LineEnd;
        break;
    default:
        break;
    }
    if (!move) return;
    model_.Move(*move, extend);
    RevealCaretColumn();
}

LRESULT CALLBACK TWinBigPane::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created = static_cast<TWinBigPane*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* pane = reinterpret_cast<TWinBigPane*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (pane == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    return pane->HandleMessage(message, wParam, lParam);
}

LRESULT TWinBigPane::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (LRESULT painted = 0; HandlePaintMessage(
            hwnd_, message, wParam, [this](HDC dc, const RECT& client) { Paint(dc, client); }, painted))
        return painted;
    switch (message) {
    case WM_SIZE:
        UpdateView();
        ::InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_VSCROLL:
        Scroll(SB_VERT, LOWORD(wParam));
        return 0;
    case WM_HSCROLL:
        Scroll(SB_HORZ, LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        // Up and down by the model's lines (a bar's position may stand for
        // many), as many a notch as the system says.
        wheelRest_ += GET_WHEEL_DELTA_WPARAM(wParam);
        const int notches = wheelRest_ / WHEEL_DELTA;
        wheelRest_ -= notches * WHEEL_DELTA;
        UINT lines = 3;
        ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        if (lines == WHEEL_PAGESCROLL) lines = static_cast<UINT>(model_.Rows());
        model_.ScrollLines(-static_cast<std::ptrdiff_t>(notches) * static_cast<std::ptrdiff_t>(lines));
        Changed();
        return 0;
    }
    case WM_GETDLGCODE:
        // The arrows and characters (Ctrl+C, Ctrl+A) come here; Tab moves
        // on, as from the EDIT panes.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        if (Lines()) Key(wParam);
        return 0;
    case WM_CHAR:
        return 0;  // the text cannot be edited
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ::SetFocus(hwnd_);
        if (!Lines()) return 0;
        selecting_ = true;
        ::SetCapture(hwnd_);
        model_.PutCaret(PlaceAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}), (wParam & MK_SHIFT) != 0);
        RevealCaretColumn();
        return 0;
    case WM_MOUSEMOVE:
        if (!selecting_ || !Lines()) return 0;
        model_.PutCaret(PlaceAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}), true);
        RevealCaretColumn();
        return 0;
    case WM_LBUTTONUP:
        if (selecting_) {
            selecting_ = false;
            ::ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        selecting_ = false;
        return 0;
    case WM_CONTEXTMENU: {
        // Its own menu: nothing in it edits.
        HMENU menu = ::CreatePopupMenu();
        ::AppendMenuW(menu, MF_STRING | (model_.HasSelection() ? UINT{0} : UINT{MF_GRAYED}), kMenuCopy, L"コピー(&C)");
        ::AppendMenuW(menu, MF_STRING, kMenuSelectAll, L"すべて選択(&A)");
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (at.x == -1 && at.y == -1) {
            at = {0, 0};
            ::ClientToScreen(hwnd_, &at);
        }
        const UINT chosen =
            static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd_, nullptr));
        ::DestroyMenu(menu);
        if (chosen == kMenuCopy) Copy();
        if (chosen == kMenuSelectAll) SelectAll();
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        focused_ = message == WM_SETFOCUS;
        ::InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}
