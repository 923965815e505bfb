// Reading and saving the window's files with the wide Windows APIs, so that
// any name works whatever the ANSI code page, and names longer than MAX_PATH
// too (given to the system with the \\?\ prefix).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

// The absolute form of a name, as the user is shown it.
std::wstring FullPathName(const std::wstring& path);

// The name as the wide file APIs take it: absolute, with the \\?\ prefix
// (\\?\UNC\ for a share) so that no MAX_PATH limit applies.
std::wstring LongPathName(const std::wstring& path);

struct TReadOutcome {
    DWORD Error = ERROR_SUCCESS;  // why it could not be read
    bool TooLarge = false;        // more than the limit: not read at all
    std::string Bytes;
};

// Reads a whole regular file while denying other writers. A folder, a
// device or a pipe is refused (ERROR_INVALID_FUNCTION or the system's own).
TReadOutcome ReadWholeFileWide(const std::wstring& path, std::size_t maxBytes);

struct TSaveOutcome {
    enum TStatus { Ok, CannotCreate, WriteFailed } Status = Ok;
    DWORD Error = ERROR_SUCCESS;
};

// Saves bytes under a name so that the old file keeps every byte unless the
// new content is wholly written: a new file beside it, written and flushed,
// then put in its place (ReplaceFileW keeps the old file's attributes and
// security). A device name (NUL, CON, COM1.txt ...) and anything but a
// regular file at the name are refused as CannotCreate.
TSaveOutcome SaveFileWide(const std::wstring& path, std::string_view bytes);

// Device names are told by IsDeviceName (files/WideNames.h).

// The system's own reason for an error code, in the user's language, without
// the trailing line break.
std::wstring SystemReason(DWORD error);
