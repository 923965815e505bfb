// Signals while a save has a name to remove or a file half written: every
// signal whose default action ends the program first removes the temporary
// names registered here, and none of them can end it while TSignalsHeld is
// alive.
#pragma once

// Registers a short temporary name in a folder for removal by a signal; the
// slot to forget it with, -1 when every slot is taken.
int RegisterPendingName(int folder, const char* name);
void ForgetPendingName(int& slot);

// Holds the asynchronous terminating signals back, for the whole process,
// while a name exists that is being made, renamed or removed, and while a
// file is being rewritten in place: a signal that comes meanwhile, to any
// thread, ends the program once the last holder lets go, with the file
// whole. Only SIGKILL cannot wait.
class TSignalsHeld {
public:
    TSignalsHeld();
    ~TSignalsHeld();
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;
};
