// Long work of a command off the GUI thread, and the busy state of the
// window while a command runs.
//
// From the start of a command until the panes show its result, the window is
// busy (TBusySpan): the busy cursor shows; every input to it (mouse buttons,
// keys, the wheel, drops) is discarded, never kept for later, so that a click
// made meanwhile does not run once the command is over; Esc or closing the
// window abandons the work that runs off the GUI thread; and after about half
// a second a line over the window says what runs and how to stop it. The
// GUI thread repaints meanwhile. Only the work given to RunBusy runs on the
// other thread: it must not touch a widget.
#pragma once

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/Application.h"  // TCommandAbandoned
#include "platform/Utf16Text.h"

class QWidget;

// Set when the person abandons a command, for work that must not be left
// half done: it reads the flag only where stopping changes nothing (a save
// before it writes, a search between two pieces of the text) and stops
// there; past that point it runs to its end.
using TStopFlag = std::atomic<bool>;

// The busy state of one command over `window`, for the life of the object.
// `what` names the work in the progress line (kLoadingWords, BusyWords.h).
class TBusySpan {
public:
    TBusySpan(QWidget& window, std::u16string_view what);
    TBusySpan(QWidget& window, const QString& what) : TBusySpan(window, Utf16View(what)) {}
    ~TBusySpan();
    TBusySpan(const TBusySpan&) = delete;
    TBusySpan& operator=(const TBusySpan&) = delete;

    // For work that holds the GUI thread itself (a pane laying out a paste):
    // the progress line and the busy cursor are drawn now, since no event
    // is handled until the work is over. Esc cannot stop such work.
    void ShowNow();

    // For work that counts what it has done: sets the progress line's text
    // (a line made by ProgressLineText or FolderProgressLineText). Callable
    // from the worker thread while the span waits for it; the line changes
    // on the GUI thread.
    std::function<void(std::u16string)> LineSetter();

    struct TState;

private:
    std::unique_ptr<TState> state_;
};

// Runs work on a worker thread and waits for it inside the current
// TBusySpan. An exception thrown by work is rethrown here, on the GUI thread.
// When the person abandons the command: with a stop flag, the flag is set
// and the work is waited for (it reads the flag where stopping changes
// nothing and throws TCommandAbandoned there; past that point it finishes,
// and its outcome stands); without one, TCommandAbandoned is thrown at once
// and the work is left to end on its own with its result dropped, so it must
// own all it uses.
void RunOffGuiThread(std::function<void()> work, std::shared_ptr<TStopFlag> stop = nullptr);

// True while work that was abandoned still runs (a read that never ends):
// the process must then end without running static destructors under it.
bool AbandonedWorkRunning();

// RunOffGuiThread for work that returns a value. The work is copied into the
// worker: capture by value.
template <class F>
auto RunBusy(F work) -> std::invoke_result_t<F&> {
    using TResult = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<TResult>) {
        RunOffGuiThread(std::move(work));
    } else {
        auto result = std::make_shared<std::optional<TResult>>();
        RunOffGuiThread([result, task = std::move(work)]() mutable { result->emplace(task()); });
        return std::move(**result);
    }
}

// RunOffGuiThread for work that reads the stop flag itself: work(stop).
template <class F>
void RunBusyStoppable(F work) {
    auto stop = std::make_shared<TStopFlag>(false);
    RunOffGuiThread([stop, task = std::move(work)]() mutable { task(*stop); }, stop);
}
