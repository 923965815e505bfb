// Console control events (Ctrl+C, Ctrl+Break, closing the console, logoff,
// shutdown) while a save is under way. The system delivers them on a thread
// of their own; the handler waits while a file is being rewritten in place
// or a name is being given, then removes the names registered here and
// ends the program, as Ctrl+C would, with STATUS_CONTROL_C_EXIT.
//
// The files a save makes of its own are also marked for deletion while
// they are open (TOwnFile), so that the system removes them however the
// program ends, a forced termination too; the names registered here cover
// the moment when that mark is off, just before a new file gets its name.
#pragma once

#include <string>

void RememberPendingName(const std::wstring& name);
void ForgetPendingName(const std::wstring& name);

// Holds console control events back while a file is rewritten in place or
// a name is given: an event that comes meanwhile ends the program once the
// last holder lets go, with the file whole. Closing the console, logoff and
// shutdown wait only as long as the system lets them (a few seconds), and
// after that the program is ended as by TerminateProcess.
class TEventsHeld {
public:
    TEventsHeld();
    ~TEventsHeld();
    TEventsHeld(const TEventsHeld&) = delete;
    TEventsHeld& operator=(const TEventsHeld&) = delete;
};
