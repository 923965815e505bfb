#include "win32/BusyWork.h"

#include <shellapi.h>

#include <mutex>
#include <string>
#include <thread>

#include "document/BusyWords.h"

namespace {

constexpr wchar_t kProgressClass[] = L"MireloBusyLine";
// The moving bar's step: how long the work takes is not known.
constexpr UINT kBarStepMs = 60;
constexpr int kBarWidth = 120;

std::atomic<int> abandonedRunning{0};

// Input of any kind, posted to the thread's queue: discarded while busy. A
// non-client click (the title bar, the frame, the close box) is not input to
// the command: the window can still be moved, sized, minimised and closed.
bool IsInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           message == WM_DROPFILES || (message >= WM_IME_STARTCOMPOSITION && message <= WM_IME_KEYLAST) ||
           message == WM_IME_CHAR || message == WM_IME_KEYDOWN || message == WM_IME_KEYUP ||
           message == WM_CONTEXTMENU || message == WM_TOUCH ||
           (message >= 0x0241 && message <= 0x0251);  // the pointer messages
}

// What a worker and the window's thread share; the worker may outlive the
// command when it is abandoned.
struct TWork {
    std::function<void()> Work;
    std::exception_ptr Error;
    HANDLE Done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // 0 while it runs, 1 once it ended, 2 once nobody waits for it.
    std::atomic<int> State{0};
    ~TWork() { ::CloseHandle(Done); }
    TWork() = default;
    TWork(const TWork&) = delete;
    TWork& operator=(const TWork&) = delete;
};

TBusySpan* current = nullptr;

}  // namespace

struct TBusySpan::TState {
    HWND Window = nullptr;
    HFONT Font = nullptr;
    std::wstring Line;
    HWND Progress = nullptr;
    UINT_PTR ShowTimer = 0;
    UINT_PTR StepTimer = 0;
    bool Closing = false;
    std::optional<WPARAM> Quit;       // a WM_QUIT seen meanwhile, posted again at the end
    std::shared_ptr<TStopFlag> Stop;  // of the work running now
    TBusySpan* Outer = nullptr;
    // A line the worker set (LineSetter), taken on the window's thread when
    // the line is shown or stepped.
    struct TNewLine {
        std::mutex Lock;
        std::wstring Text;
        bool Fresh = false;
    };
    std::shared_ptr<TNewLine> NewLine = std::make_shared<TNewLine>();

    void TakeNewLine() {
        const std::lock_guard lock(NewLine->Lock);
        if (!NewLine->Fresh) return;
        NewLine->Fresh = false;
        Line = NewLine->Text;
        // The line's window carries its text too, as a static control
        // would, for whoever reads the window (a screen reader, a test).
        if (Progress != nullptr) ::SetWindowTextW(Progress, Line.c_str());
    }

    void Place() const {
        if (Progress == nullptr) return;
        SIZE text{};
        HDC dc = ::GetDC(Progress);
        HGDIOBJ old = ::SelectObject(dc, Font);
        ::GetTextExtentPoint32W(dc, Line.c_str(), static_cast<int>(Line.size()), &text);
        ::SelectObject(dc, old);
        ::ReleaseDC(Progress, dc);
        const int pad = text.cy / 2 + 4;
        const int width = text.cx + kBarWidth + 3 * pad;
        const int height = text.cy + 2 * pad;
        RECT client{};
        ::GetClientRect(Window, &client);
        ::SetWindowPos(Progress, HWND_TOP, (client.right - width) / 2, (client.bottom - height) / 2, width, height,
                       SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }

    void Paint(HDC dc) const {
        RECT area{};
        ::GetClientRect(Progress, &area);
        ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_BTNFACE));
        RECT edge = area;
        ::DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
        HGDIOBJ old = ::SelectObject(dc, Font);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
        const int pad = (area.bottom - area.top) / 4;
        RECT text{area.left + pad, area.top, area.right - kBarWidth - 2 * pad, area.bottom};
        ::DrawTextW(dc, Line.c_str(), static_cast<int>(Line.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        ::SelectObject(dc, old);
        RECT bar{area.right - pad - kBarWidth, area.top + pad, area.right - pad, area.bottom - pad};
        ::DrawEdge(dc, &bar, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        ::FillRect(dc, &bar, ::GetSysColorBrush(COLOR_WINDOW));
        // A block going across, one step a tick.
        const int span = bar.right - bar.left;
        const int block = span / 4;
        const auto step = static_cast<int>((::GetTickCount64() / kBarStepMs) % static_cast<ULONGLONG>(span + block));
        RECT moving{bar.left + step - block, bar.top, bar.left + step, bar.bottom};
        if (moving.left < bar.left) moving.left = bar.left;
        if (moving.right > bar.right) moving.right = bar.right;
        if (moving.right > moving.left) ::FillRect(dc, &moving, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    }

    static LRESULT CALLBACK ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        const TState* state = current != nullptr && current->state_->Progress == hwnd ? current->state_.get() : nullptr;
        if (state != nullptr && message == WM_PAINT) {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(hwnd, &paint);
            state->Paint(dc);
            ::EndPaint(hwnd, &paint);
            return 0;
        }
        if (state != nullptr && message == WM_PRINTCLIENT) {
            state->Paint(reinterpret_cast<HDC>(wParam));
            return 0;
        }
        if (message == WM_ERASEBKGND) return 1;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    static void CALLBACK ShowProgress(HWND, UINT, UINT_PTR, DWORD) {
        if (current == nullptr) return;
        TState& state = *current->state_;
        if (state.ShowTimer != 0) ::KillTimer(nullptr, state.ShowTimer);
        state.ShowTimer = 0;
        if (state.Progress != nullptr || !::IsWindow(state.Window)) return;
        state.TakeNewLine();
        static const bool registered = [] {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof(windowClass);
            windowClass.lpfnWndProc = &ProgressProc;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.hCursor = ::LoadCursorW(nullptr, IDC_WAIT);
            windowClass.lpszClassName = kProgressClass;
            return ::RegisterClassExW(&windowClass) != 0;
        }();
        if (!registered) return;
        // Over the panes: they clip their siblings out, this line is on top.
        state.Progress = ::CreateWindowExW(0, kProgressClass, state.Line.c_str(), WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 1,
                                           1, state.Window, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        state.Place();
        ::UpdateWindow(state.Progress);
        state.StepTimer = ::SetTimer(nullptr, 0, kBarStepMs, &Step);
    }

    static void CALLBACK Step(HWND, UINT, UINT_PTR, DWORD) {
        if (current == nullptr || current->state_->Progress == nullptr) return;
        // Kept in the middle of the window as it is sized, and as wide as
        // its line, which the work may have changed.
        current->state_->TakeNewLine();
        current->state_->Place();
        ::InvalidateRect(current->state_->Progress, nullptr, FALSE);
    }
};

TBusySpan::TBusySpan(HWND window, HFONT font, std::u16string_view what) : state_(std::make_unique<TState>()) {
    state_->Window = window;
    state_->Font = font != nullptr ? font : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    const std::u16string line = ProgressLineText(what);
    state_->Line.assign(line.begin(), line.end());
    state_->Outer = current;
    state_->ShowTimer = ::SetTimer(nullptr, 0, kProgressAfterMs, &TState::ShowProgress);
    current = this;
    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
}

namespace {

// Handles what is in the queue now: input is discarded (Esc and Alt+F4 are
// taken as abandoning first), the rest dispatched.
void DispatchAllButInput(TBusySpan& span, std::optional<WPARAM>& quit) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit = message.wParam;
            continue;
        }
        if (IsInput(message.message)) {
            if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) span.Abandon(false);
            if (message.message == WM_SYSKEYDOWN && message.wParam == VK_F4) span.Abandon(true);
            // The drop's memory is freed; nothing of it is loaded.
            if (message.message == WM_DROPFILES) ::DragFinish(reinterpret_cast<HDROP>(message.wParam));
            continue;
        }
        ::DispatchMessageW(&message);
    }
}

}  // namespace

TBusySpan::~TBusySpan() {
    // Input that came while the panes were filled is still in the queue: it
    // is discarded now, not handled once the window is idle again.
    DispatchAllButInput(*this, state_->Quit);
    if (state_->ShowTimer != 0) ::KillTimer(nullptr, state_->ShowTimer);
    if (state_->StepTimer != 0) ::KillTimer(nullptr, state_->StepTimer);
    if (state_->Progress != nullptr) ::DestroyWindow(state_->Progress);
    current = state_->Outer;
    if (current == nullptr) {
        // The cursor the place under it asks for (the panes' I-beam), at once.
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        POINT at{};
        if (::GetCursorPos(&at)) ::SetCursorPos(at.x, at.y);
    }
    if (state_->Quit) ::PostQuitMessage(static_cast<int>(*state_->Quit));
    // Closing was asked while the command ran: the window closes now.
    if (state_->Closing && ::IsWindow(state_->Window)) ::PostMessageW(state_->Window, WM_CLOSE, 0, 0);
}

TBusySpan* TBusySpan::Current() { return current; }

void TBusySpan::ShowProgressNow() {
    if (current != this) return;
    TState::ShowProgress(nullptr, 0, 0, 0);
    if (state_->Progress != nullptr) ::RedrawWindow(state_->Progress, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

std::function<void(std::u16string)> TBusySpan::LineSetter() {
    return [line = state_->NewLine](std::u16string text) {
        const std::lock_guard lock(line->Lock);
        line->Text.assign(text.begin(), text.end());
        line->Fresh = true;
    };
}

void TBusySpan::Abandon(bool closing) {
    if (closing) state_->Closing = true;
    if (abandoned_) return;
    abandoned_ = true;
    // Work that changes a file undoes itself; the wait goes on.
    if (state_->Stop) state_->Stop->store(true);
}

bool AbandonedWorkRunning() { return abandonedRunning.load() > 0; }

void RunOffWindowThread(std::function<void()> work, std::shared_ptr<TStopFlag> stop) {
    // A command outside any span (none today) still gets the busy state,
    // with a line that names no work.
    std::unique_ptr<TBusySpan> fallback;
    if (current == nullptr) fallback = std::make_unique<TBusySpan>(::GetActiveWindow(), nullptr, std::u16string_view());
    TBusySpan& span = *current;
    if (span.abandoned_) throw TCommandAbandoned();

    auto shared = std::make_shared<TWork>();
    if (shared->Done == nullptr) throw std::bad_alloc();
    shared->Work = std::move(work);
    span.state_->Stop = stop;
    std::thread([shared] {
        try {
            shared->Work();
        } catch (...) {
            shared->Error = std::current_exception();
        }
        // The worker lets go of the work's copies before it says so.
        shared->Work = nullptr;
        int running = 0;
        if (!shared->State.compare_exchange_strong(running, 1)) --abandonedRunning;
        ::SetEvent(shared->Done);
    }).detach();

    bool done = false;
    for (;;) {
        if (::WaitForSingleObject(shared->Done, 0) == WAIT_OBJECT_0) {
            done = true;
            break;
        }
        if (span.abandoned_ && !stop) {
            // Left to end on its own; unless it has just ended.
            ++abandonedRunning;
            int running = 0;
            if (!shared->State.compare_exchange_strong(running, 2)) {
                --abandonedRunning;
                done = true;
            }
            break;
        }
        // Woken by the work's end or by any message, sent ones included.
        const DWORD woken = ::MsgWaitForMultipleObjectsEx(1, &shared->Done, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0) continue;
        DispatchAllButInput(span, span.state_->Quit);
    }
    span.state_->Stop.reset();
    // Work that has ended, or ended undoing itself, has its own outcome.
    if (!done) throw TCommandAbandoned();
    if (shared->Error) std::rethrow_exception(shared->Error);
}
