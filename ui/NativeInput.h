// Input a command must not run later, dropped where the window system hands
// it to Qt, before Qt makes events of it.
//
// The busy state's event filter (BusyWork) sees the events Qt delivers; a
// mouse button under X11 comes through the platform's own path first (core
// or XInput 2 events, read from the X connection by Qt's reader thread),
// where a press or release made while the GUI thread was held up can reach
// Qt after the filter is gone. While a TNativeInputDrop lives, those are
// dropped as they arrive; DrainNativeInput then fetches, with one round trip
// to the X server, everything the server made until now, so that a click
// made during the command is in the queue (and dropped) before the filter
// goes. Keys are left to the event filter, which must see Esc. Elsewhere
// than X11 both do nothing.
#pragma once

#include <memory>

class TNativeInputDrop {
public:
    TNativeInputDrop();
    ~TNativeInputDrop();
    TNativeInputDrop(const TNativeInputDrop&) = delete;
    TNativeInputDrop& operator=(const TNativeInputDrop&) = delete;

    struct TFilter;

private:
    std::unique_ptr<TFilter> filter_;
};

// One round trip to the X server (none elsewhere): afterwards every event
// the server sent before it is in the application's queue.
void FetchPendingNativeInput();
