// Long work of a command off the window's thread, and the busy state of the
// window while a command runs: the Win32 twin of the Qt window's BusyWork.
//
// From the start of a command until the panes show its result, the window is
// busy (TBusySpan): the busy cursor shows; every input to the thread's
// windows (mouse buttons, keys and characters, the wheel, drops, menu and
// accelerator keys) is discarded, never kept for later, so that a click made
// meanwhile does not run once the command is over; Esc or closing the window
// abandons the work that runs off the window's thread; and after
// kProgressAfterMs a line over the window says what runs and how to stop it.
// Meanwhile a message loop of its own dispatches everything else (paints,
// sizes, timers, sent messages), so the window repaints. Only the work given
// to RunBusy runs on the other thread: it must not touch a window.
#pragma once

#include <windows.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

// Thrown where a command was abandoned (Esc, closing the window): the command
// stops there with nothing changed, and no error is shown for it.
class TCommandAbandoned : public std::exception {
public:
    const char* what() const noexcept override { return "command abandoned"; }
};

// Set when the person abandons a command, for work that changes a file: it
// reads the flag where stopping changes nothing.
using TStopFlag = std::atomic<bool>;

// The busy state of one command over `window`, for the life of the object.
// `what` names the work in the progress line (kLoadingWords), drawn in `font`.
class TBusySpan {
public:
    TBusySpan(HWND window, HFONT font, std::u16string_view what);
    ~TBusySpan();
    TBusySpan(const TBusySpan&) = delete;
    TBusySpan& operator=(const TBusySpan&) = delete;

    // The span of the command running now on this thread, or null.
    static TBusySpan* Current();

    // Esc, or closing the window (then the window is closed once the
    // command has stopped).
    void Abandon(bool closing);
    bool Abandoned() const { return abandoned_; }

    // The progress line now, drawn, before the window's thread is held by
    // one long call (an EDIT control taking a big text): the line stays on
    // the screen meanwhile, though nothing else can be drawn or done then.
    void ShowProgressNow();

    // For work that counts what it has done: sets the progress line's text
    // (a line made by ProgressLineText or FolderProgressLineText). Callable
    // from the worker thread while the span waits for it; the line is
    // redrawn on the window's thread.
    std::function<void(std::u16string)> LineSetter();

    struct TState;

private:
    std::unique_ptr<TState> state_;
    bool abandoned_ = false;
    friend void RunOffWindowThread(std::function<void()> work, std::shared_ptr<TStopFlag> stop);
};

// True while the window is busy: its window procedure sets the busy cursor
// for WM_SETCURSOR and refuses commands that reach it by sent messages.
inline bool WindowBusy() { return TBusySpan::Current() != nullptr; }

// Runs work on a worker thread and waits for it inside the current
// TBusySpan, dispatching the window's messages but input. An exception
// thrown by work is rethrown here, on the window's thread. When the person
// abandons the command: with a stop flag, the flag is set and the work is
// waited for (it throws TCommandAbandoned where stopping changes nothing;
// past that point it finishes, and its outcome stands); without one,
// TCommandAbandoned is thrown at once and the work is left to end on its own
// with its result dropped, so it must own all it uses.
void RunOffWindowThread(std::function<void()> work, std::shared_ptr<TStopFlag> stop = nullptr);

// True while work that was abandoned still runs: the process must then end
// without waiting for it, and without running static destructors under it.
bool AbandonedWorkRunning();

// RunOffWindowThread for work that returns a value. The work is copied into
// the worker: capture by value.
template <class F>
auto RunBusy(F work) -> std::invoke_result_t<F&> {
    using TResult = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<TResult>) {
        RunOffWindowThread(std::move(work));
    } else {
        auto result = std::make_shared<std::optional<TResult>>();
        RunOffWindowThread([result, task = std::move(work)]() mutable { result->emplace(task()); });
        return std::move(**result);
    }
}

// RunOffWindowThread for work that changes a file: work(stop) reads the flag.
template <class F>
void RunBusyStoppable(F work) {
    auto stop = std::make_shared<TStopFlag>(false);
    RunOffWindowThread([stop, task = std::move(work)]() mutable { task(*stop); }, stop);
}
