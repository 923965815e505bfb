// What went wrong with a file, as the reading and writing code reports it;
// main() turns it into the user's message.
#pragma once

struct [[nodiscard]] TIoError {
    enum class TKind {
        None,
        CannotOpen,      // the input cannot be opened or read
        NotRegularFile,  // the input names a folder, a FIFO, a device ...
        CannotCreate,    // the output (or its temporary file) cannot be made
        WriteError,      // writing failed part way
        OutOfMemory,     // the input does not fit in memory
    };

    TKind Kind = TKind::None;
    int Errno = 0;  // the system's reason, 0 when there is none

    explicit operator bool() const noexcept { return Kind != TKind::None; }
};
