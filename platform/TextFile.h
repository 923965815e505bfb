// Reading and writing whole files. Results, not messages: the window turns a
// failure into the user's message.
#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

enum class TFileStatus {
    Ok,
    CannotOpen,    // missing, not a regular file, no permission, read error
    TooLarge,      // larger than the caller's limit
    CannotCreate,  // the file (or its temporary sibling) cannot be created
    WriteFailed,   // a write or flush failed part way
};

struct TReadResult {
    TFileStatus Status = TFileStatus::Ok;
    std::string Bytes;
};

// Reads every byte of a regular file. Anything else (a folder, a FIFO, a
// device) is refused before it is opened, so a FIFO can never block.
TReadResult ReadFileBytes(const QString& path, std::size_t maxBytes);

// Replaces path with bytes atomically: a temporary file in the same folder is
// renamed over path only when every byte was written and flushed. On failure
// the old file keeps every byte and no temporary file stays behind.
TFileStatus SaveFileBytes(const QString& path, std::string_view bytes);
