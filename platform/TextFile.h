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
    WriteFailed,   // a write, flush or the final rename failed part way
};

struct TReadResult {
    TFileStatus Status = TFileStatus::Ok;
    std::string Bytes;  // every byte of the file when Status is Ok, else empty
};

// Reads every byte of a regular file (symlinks are followed). Anything else
// (a folder, a FIFO, a device) is refused before it is opened, so a FIFO can
// never block. A file larger than maxBytes is TooLarge.
TReadResult ReadFileBytes(const QString& path, std::size_t maxBytes);

// Replaces path with bytes atomically: a temporary file in the same folder is
// renamed over path only when every byte was written, flushed and synced. On
// failure the old file keeps every byte and no temporary file stays behind.
// The name is used exactly as given, and an existing file keeps its mode.
// A folder in which no new file can be made is CannotCreate even when the
// file itself could be written: writing in place could lose the old bytes.
TFileStatus SaveFileBytes(const QString& path, std::string_view bytes);
