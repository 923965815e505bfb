// Long work of a command off the GUI thread. The command's thread shows the
// busy cursor and runs a local event loop that repaints the window but takes
// no user input, so the window never freezes and no second command can start
// while the first one works. Only the work given here runs on the other
// thread: it must not touch a widget.
#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// Runs work on a worker thread and waits for it as described above. An
// exception thrown by work is rethrown here, on the GUI thread.
void RunOffGuiThread(const std::function<void()>& work);

// The same for work that returns a value.
template <class F>
auto RunBusy(F&& work) -> std::invoke_result_t<F&> {
    using TResult = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<TResult>) {
        RunOffGuiThread(work);
    } else {
        std::optional<TResult> result;
        RunOffGuiThread([&] { result.emplace(work()); });
        return std::move(*result);
    }
}
