// TForm1's controls: created from the control table in tab order, and
// placed for the window's size and the monitor's DPI.
#include "win32/Unit1.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "win32/Clipboard.h"
#include "win32/FormParts.h"
#include "win32/PaneRoom.h"

using namespace form_parts;

namespace {

// The picture stands under everything, so it is drawn by the form itself, as
// are the labels (transparent over it) and the bevel; the rest are windows.
bool IsWindowed(TControlKind kind) {
    return kind != TControlKind::Picture && kind != TControlKind::Label && kind != TControlKind::Bevel;
}

}  // namespace

void TForm1::CreateControls() {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // Created in tab order: the dialog keys move through siblings in the
    // order they were made.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < kControlCount; ++i)
        if (IsWindowed(kControls[i].Kind)) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [](std::size_t a, std::size_t b) { return kControls[a].TabIndex < kControls[b].TabIndex; });
    for (const std::size_t i : order) {
        const TControlSpec& stored = kControls[i];
        const wchar_t* windowClass = L"BUTTON";
        // Each control clips its siblings: the busy line drawn over the panes
        // stays on top when they repaint.
        DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | (stored.TabIndex >= 0 ? WS_TABSTOP : 0);
        DWORD exStyle = 0;
        const wchar_t* text = stored.Text;
        switch (stored.Kind) {
        case TControlKind::Memo:
            windowClass = L"EDIT";
            style |=
                ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | ES_NOHIDESEL | WS_VSCROLL | WS_HSCROLL;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case TControlKind::Button:
            style |= BS_PUSHBUTTON;
            break;
        case TControlKind::CheckBox:
            style |= BS_AUTOCHECKBOX;
            break;
        case TControlKind::ComboBox:
            windowClass = L"COMBOBOX";
            style |= CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL;
            text = L"";
            break;
        default:
            break;
        }
        HWND control = ::CreateWindowExW(
            exStyle, windowClass, text, style, 0, 0, 10, 10, hwnd_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + static_cast<int>(i))), instance, nullptr);
        controls_[i] = control;
        if (stored.Kind == TControlKind::Memo) {
            // No 32 K limit: as much text as memory holds.
            ::SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
            // Tab stops every 8 columns of the fixed-pitch font (32 quarter
            // characters), so TAB-separated output lines up.
            const int tabStop = 32;
            ::SendMessageW(control, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
            KeepColumnsOnCopy(control, ResolveFontFamily(stored.Font.Family));
            ::SetWindowSubclass(control, &TForm1::PaneKeys, kPaneKeys, reinterpret_cast<DWORD_PTR>(this));
            ::SetWindowSubclass(control, &TForm1::CheckedPaste, kPasteCheck, reinterpret_cast<DWORD_PTR>(this));
            // Made next, so that it comes in the pane's place in the tab
            // order while the pane is hidden under it.
            const std::size_t slot = static_cast<TControl>(i) == TControl::Memo1 ? 0 : 1;
            bigPanes_[slot] = std::make_unique<TWinBigPane>(hwnd_, control, kBigPaneId + static_cast<int>(slot),
                                                            ResolveFontFamily(stored.Font.Family));
            bigPanes_[slot]->CopyCheck = [this](std::size_t bytes) {
                return document_.CopyFits(bytes, PaneSizes(PaneText(TControl::Memo1), PaneText(TControl::Memo2)))
                           ? std::wstring()
                           : Wide(kCopyTooLarge);
            };
            bigPanes_[slot]->ShowError = [this](const std::wstring& message) { ShowError(message); };
        }
        if (stored.Kind == TControlKind::CheckBox)
            ::SendMessageW(control, BM_SETCHECK, stored.Checked ? BST_CHECKED : BST_UNCHECKED, 0);
        if (stored.Kind == TControlKind::ComboBox) {
            for (int item = 0; item < stored.ItemCount; ++item)
                ::SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(stored.Items[item]));
            ::SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(stored.CurrentIndex), 0);
        }
    }
    // The find bar and the caret's places are made here, not in the stored
    // layout: they sit in its free room under the panes, as in the Qt
    // window, and come last in the tab order.
    findBar_ = std::make_unique<TWinFindBar>(*this, kBigPaneId + 2);
    for (std::size_t slot = 0; slot < caretPlaces_.size(); ++slot) {
        caretPlaces_[slot] = ::CreateWindowExW(
            0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | (slot == 0 ? SS_RIGHT : SS_LEFT), 0, 0, 10, 10,
            hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBigPaneId + 6 + static_cast<int>(slot))), instance,
            nullptr);
        const TControl pane = slot == 0 ? TControl::Memo1 : TControl::Memo2;
        bigPanes_[slot]->Moved = [this, pane] { ShowCaretPlace(pane); };
        ShowCaretPlace(pane);
    }
}

SIZE TForm1::FrameExtra() const {
    RECT frame{0, 0, 100, 100};
    const DWORD style = static_cast<DWORD>(::GetWindowLongW(hwnd_, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongW(hwnd_, GWL_EXSTYLE));
    ::AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, dpi_);
    return {frame.right - frame.left - 100, frame.bottom - frame.top - 100};
}

void TForm1::ApplyLayout() {
    fonts_.Build(dpi_);
    for (std::size_t i = 0; i < kControlCount; ++i)
        if (controls_[i] != nullptr)
            ::SendMessageW(controls_[i], WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Get(ControlAt(i))), FALSE);
    for (const TControl pane : {TControl::Memo1, TControl::Memo2}) BigPane(pane).SetFont(fonts_.Get(pane));
    // The bar and the labels in the buttons' font, as the Qt window's 12 pixels.
    findBar_->SetFont(fonts_.Get(TControl::Button1));
    for (HWND label : caretPlaces_)
        ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Get(TControl::Label1)), FALSE);
    // The stored size where the screen's free area holds it, else as much as
    // it holds, the panes giving the room (never below the smallest size);
    // the window moved in as far as it needs to be all on that area.
    const SIZE extra = FrameExtra();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    RECT window{};
    ::GetWindowRect(hwnd_, &window);
    LONG width = Scale(kForm.ClientWidth), height = Scale(kForm.ClientHeight);
    if (::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& area = monitor.rcWork;
        width = std::max<LONG>(std::min<LONG>(width, area.right - area.left - extra.cx), Scale(SmallestClient().Width));
        height =
            std::max<LONG>(std::min<LONG>(height, area.bottom - area.top - extra.cy), Scale(SmallestClient().Height));
        window.left = std::clamp(window.left, area.left, std::max(area.left, area.right - width - extra.cx));
        window.top = std::clamp(window.top, area.top, std::max(area.top, area.bottom - height - extra.cy));
    }
    ::SetWindowPos(hwnd_, nullptr, window.left, window.top, width + extra.cx, height + extra.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceControls();
}

TRoom TForm1::Room(int* clientWidth) const {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    const int width = MulDiv(client.right, 96, static_cast<int>(dpi_));
    if (clientWidth != nullptr) *clientWidth = width;
    return RoomFor(width, MulDiv(client.bottom, 96, static_cast<int>(dpi_)));
}

RECT TForm1::Scaled(const TSpecRect& r) const {
    return {Scale(r.Left), Scale(r.Top), Scale(r.Left + r.Width), Scale(r.Top + r.Height)};
}

void TForm1::PlaceControls() {
    int clientWidth = 0;
    const TRoom room = Room(&clientWidth);
    for (std::size_t i = 0; i < kControlCount; ++i) {
        HWND control = controls_[i];
        if (control == nullptr) continue;
        const TSpecRect r = Placed(ControlAt(i), room, clientWidth);
        int height = Scale(r.Height);
        if (kControls[i].Kind == TControlKind::ComboBox) {
            // The field keeps the layout's height; the list drops below it.
            ::SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), Scale(r.Height) - 6);
            ::SendMessageW(control, CB_SETITEMHEIGHT, 0, Scale(12));
            height += Scale(12) * 12;
        }
        ::MoveWindow(control, Scale(r.Left), Scale(r.Top), Scale(r.Width), height, TRUE);
        if (kControls[i].Kind == TControlKind::Memo)
            ::MoveWindow(BigPane(ControlAt(i)).Handle(), Scale(r.Left), Scale(r.Top), Scale(r.Width), height, TRUE);
    }
    if (findBar_ != nullptr) findBar_->Place(Scaled(PlacedRect(TWinFindBar::kRect, room)), dpi_);
    for (std::size_t slot = 0; slot < caretPlaces_.size(); ++slot) {
        const RECT r = Scaled(PlacedRect(kCaretPlaceRects[slot], room));
        ::MoveWindow(caretPlaces_[slot], r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

RECT TForm1::NoticeArea() const { return Scaled(PlacedRect(kSaveNoticeRect, Room())); }
