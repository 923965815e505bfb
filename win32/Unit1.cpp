// TForm1 as a window: its class, creation and end, its messages, the
// start-up state, and the net for the commands' errors. The pieces it is made
// of: Unit1Controls.cpp (creating and placing the controls), Unit1Paint.cpp
// (what the form draws itself), Unit1Panes.cpp (the panes' text in and out),
// Unit1Commands.cpp (the buttons, keys and drops).
#include "win32/Unit1.h"

#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <new>

#include "document/WindowRules.h"
#include "files/SystemWords.h"
#include "win32/BusyWork.h"
#include "win32/FormParts.h"
#include "win32/Picture.h"
#include "win32/SelfPainting.h"

using namespace form_parts;

void RegisterFormClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &TForm1::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, L"MAINICON");
    windowClass.hIconSm = static_cast<HICON>(::LoadImageW(
        instance, L"MAINICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kFormClass;
    ::RegisterClassExW(&windowClass);
    TWinBigPane::Register(instance);
}

TForm1::TForm1(TWindowSeams seams) : seams_(std::move(seams)) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;
    hwnd_ = ::CreateWindowExW(exStyle, kFormClass, kForm.Caption, style, 73, 84, 100, 100, nullptr, nullptr, instance,
                              this);
    if (hwnd_ == nullptr) throw TUserError(L"ウィンドウを作成できません\n" + SystemWords(::GetLastError()));
    dpi_ = ::GetDpiForWindow(hwnd_);
    if (dpi_ == 0) dpi_ = 96;

    const TPicture picture = DecodePicture(ResourceBytes(L"BACKGROUND"));
    picture_ = picture.Bitmap;
    pictureSize_ = picture.Size;
    for (std::size_t i = 0; i < kControlCount; ++i) {
        backgrounds_[i] = ColourOf(kControls[i].Background, ColourOf(kForm.Colour, RGB(192, 192, 192)));
        backgroundBrushes_[i] = ::CreateSolidBrush(backgrounds_[i]);
    }
    CreateControls();
    ApplyLayout();
}

TForm1::~TForm1() {
    if (hwnd_ != nullptr) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
    if (picture_ != nullptr) ::DeleteObject(picture_);
    for (HBRUSH brush : backgroundBrushes_) ::DeleteObject(brush);
}

void TForm1::Show(int showCommand) {
    // The start-up state before the first frame, and every control drawn in
    // it before anything posted runs: a FILE from the command line is read
    // next, for seconds when it is large, and meanwhile the window shows
    // empty panes and ticked options, never the layout's design texts.
    FormShow();
    ::ShowWindow(hwnd_, showCommand);
    ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

bool TForm1::TranslateWindowKey(MSG& message) {
    // The find bar works on the pane that had the focus last; its keys
    // (Ctrl+F, Ctrl+G, F3, Enter and Esc in the bar) come first.
    if (findBar_ != nullptr && (message.hwnd == hwnd_ || ::IsChild(hwnd_, message.hwnd))) {
        findBar_->NoteFocus(::GetFocus());
        bool taken = false;
        RunCommand([&] { taken = findBar_->TakeKey(message); });
        if (taken) return true;
    }
    if (TranslateCommandKey(message)) return true;
    return hwnd_ != nullptr && ::IsDialogMessageW(hwnd_, &message);
}

std::wstring TForm1::Title() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return Wide(ProgramTitle(Utf16(FileNameOf(path)), Lower));
}

void TForm1::ShowError(const std::wstring& message) {
    const std::u16string text =
        ErrorBoxText(std::u16string_view(reinterpret_cast<const char16_t*>(message.data()), message.size()));
    seams_.ShowError(hwnd_, Title(), std::wstring(text.begin(), text.end()));
}

void TForm1::RunCommand(const std::function<void()>& command) {
    // The one net for the commands' errors: a command stops where it fails,
    // the user is told, and the window goes on.
    try {
        command();
    } catch (const TCommandAbandoned&) {
        // Esc or closing: stopped with nothing changed, and nothing to say.
    } catch (const TUserError& error) {
        ShowError(error.Message());
    } catch (const std::bad_alloc&) {
        ShowError(L"メモリが足りません");
    } catch (...) {
        ShowError(L"処理を続けられないエラーが起きました");
    }
}

void TForm1::FormShow() {
    for (const TControl box : {TControl::CheckBox1, TControl::CheckBox2, TControl::CheckBox3}) {
        const auto i = static_cast<std::size_t>(box);
        backgrounds_[i] = kOptionColorRef;
        ::DeleteObject(backgroundBrushes_[i]);
        backgroundBrushes_[i] = ::CreateSolidBrush(kOptionColorRef);
        ::InvalidateRect(Control(box), nullptr, TRUE);
    }
    ::SetWindowTextW(Control(TControl::Memo1), L"");
    ::SetWindowTextW(Control(TControl::Memo2), L"");
    for (const TControl box : {TControl::CheckBox1, TControl::CheckBox2, TControl::CheckBox3})
        ::SendMessageW(Control(box), BM_SETCHECK, BST_CHECKED, 0);
    ::EnableWindow(Control(TControl::Button2), FALSE);
    ::EnableWindow(Control(TControl::Button4), FALSE);
    // Load first, as in the Qt window: the first in the tab order.
    ::SetFocus(Control(TControl::Button1));
}

LRESULT CALLBACK TForm1::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created = static_cast<TForm1*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCDESTROY && form != nullptr) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        form->hwnd_ = nullptr;
        form = nullptr;
    }
    if (form == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (LRESULT painted = 0; HandlePaintMessage(
            hwnd_, message, wParam, [this](HDC dc, const RECT& client) { Paint(dc, client); }, painted))
        return painted;
    switch (message) {
    case WM_COMMAND: {
        bool bars = false;
        if (findBar_ != nullptr) RunCommand([&] { bars = findBar_->Command(LOWORD(wParam), HIWORD(wParam)); });
        if (!bars) Command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        // The check boxes' own background colour.
        const auto control = reinterpret_cast<HWND>(lParam);
        for (std::size_t i = 0; i < kControlCount; ++i) {
            if (controls_[i] != control || kControls[i].Kind != TControlKind::CheckBox) continue;
            const auto dc = reinterpret_cast<HDC>(wParam);
            ::SetBkColor(dc, backgrounds_[i]);
            ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(backgroundBrushes_[i]);
        }
        break;
    }
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wParam);
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        ApplyLayout();
        ::SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DROPFILES:
        DropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) PlaceControls();
        return 0;
    case WM_GETMINMAXINFO: {
        // No smaller than the panes keep a usable size.
        const SIZE extra = FrameExtra();
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = {Scale(SmallestClient().Width) + extra.cx, Scale(SmallestClient().Height) + extra.cy};
        return 0;
    }
    case WM_TIMER:
        if (wParam == TWinFindBar::kTypedTimer) {
            RunCommand([&] { findBar_->Timer(wParam); });
            return 0;
        }
        if (wParam == kSaveNoticeTimer) {
            ::KillTimer(hwnd_, kSaveNoticeTimer);
            saveNotice_.clear();
            const RECT area = NoticeArea();
            ::InvalidateRect(hwnd_, &area, FALSE);
            return 0;
        }
        break;
    case kLoadLater: {
        std::unique_ptr<std::wstring> path(reinterpret_cast<std::wstring*>(lParam));
        if (WindowBusy()) return 0;  // one command at a time; nothing is kept for later
        // Posted messages come before paints: what is pending is drawn
        // before a read that may take seconds.
        ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        RunCommand([&] { LoadFile(*path); });
        return 0;
    }
    case kConvertFilesLater: {
        std::unique_ptr<std::vector<std::wstring>> paths(reinterpret_cast<std::vector<std::wstring>*>(lParam));
        if (WindowBusy()) return 0;  // one command at a time; nothing is kept for later
        ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        RunCommand([&] { ConvertFilesIntoFolder(*paths); });
        return 0;
    }
    case WM_ACTIVATE:
        // As a dialog does: the focus goes back to the control that had it
        // when the window was left (Load at first), not to the form, from
        // which Tab would start over.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = ::GetFocus();
            if (focus != nullptr && ::IsChild(hwnd_, focus)) lastFocus_ = focus;
            return 0;
        }
        if (HIWORD(wParam) == 0) {  // not minimized
            HWND focus = lastFocus_ != nullptr && ::IsWindow(lastFocus_) && ::IsWindowEnabled(lastFocus_)
                             ? lastFocus_
                             : Control(TControl::Button1);
            if (::GetFocus() == nullptr || !::IsChild(hwnd_, ::GetFocus())) ::SetFocus(focus);
            return 0;
        }
        break;
    case WM_SETCURSOR:
        if (WindowBusy()) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_CLOSE:
        // Never refused: a running Load or Convert is abandoned, a Save
        // ends first, and then the window goes.
        if (TBusySpan* busy = TBusySpan::Current()) {
            busy->Abandon(true);
            return 0;
        }
        ::DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY:
        if (EndsProgram) ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}
