// The files a run makes of its own (the new file beside the target, and its
// temporary files: the new bytes of a rewrite in place, the copy of the old
// bytes, the converter's, see files/TemporaryFile.h): each under a
// new name no other run can foresee, and marked for deletion while it is
// open, so that the system removes it however the program ends, a forced
// termination too. Only what is unmarked stays.
#pragma once

#include <string>

#include "files/windows/Handles.h"

class TOwnFile {
public:
    TOwnFile() = default;
    TOwnFile(const TOwnFile&) = delete;
    TOwnFile& operator=(const TOwnFile&) = delete;
    ~TOwnFile() { Drop(); }

    // Makes it in `folder` (a full name with its closing backslash), with
    // `attributes`; the system's code of a failure, else 0.
    DWORD Make(const std::wstring& folder, const wchar_t* prefix, DWORD attributes);
    bool IsOpen() const noexcept { return fd_ >= 0; }
    int Descriptor() const noexcept { return fd_; }
    HANDLE Handle() const noexcept { return HandleOf(fd_); }
    const std::wstring& Name() const noexcept { return name_; }

    // Lifts or sets again the mark for deletion; false when the system
    // refuses. A caller that lifts it to give the file a name holds console
    // events (TEventsHeld) until the name is given or the mark is back.
    bool Unmark() noexcept { return Mark(false); }
    bool Mark(bool remove) noexcept;
    // Closes it: a file still marked goes, and so does one whose mark could
    // not be set (by its name, once closed).
    void Drop() noexcept;
    // Closes it and leaves it where it is, under whatever name it has now.
    void Release() noexcept;

private:
    int fd_ = -1;
    std::wstring name_;
    bool marked_ = false;
    bool registered_ = false;  // removed by name on a console event
};

// For tests only (FileAccessTesting.h): files are made without the mark, as
// where the system cannot set it, so that removal by console events alone
// can be tested.
bool OwnFilesMarked() noexcept;
