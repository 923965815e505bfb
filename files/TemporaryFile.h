// Temporary files: files a run makes for its own use and that are gone
// however the run ends. The one maker for every part of the program: the
// saver's new bytes gathered for a rewrite in place and its copy of the old
// bytes, and the converter's copy of a piped log it reads twice, the UTF-8
// form of a UTF-16 log or output, and what it sets aside.
//
// On Linux a temporary file is unnamed (O_TMPFILE) in the temporary folder;
// where the filesystem cannot make unnamed files, it gets a name made with
// O_EXCL (a name planted in a shared folder is never opened) that is removed
// at once, with signals held in between. On Windows it is made in the
// user's temporary folder under a name no other run can foresee and marked
// for deletion while it is open, so that the system removes it however the
// program ends; where the mark cannot be set, it is removed by its name
// when closed and on a console event.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#ifdef _WIN32
class TOwnFile;
#endif
struct TMadeTemporaryFile;
TMadeTemporaryFile MakeTemporaryFile();

// A temporary file, open for reading and writing; closing it removes it.
class TTemporaryFile {
public:
    TTemporaryFile() noexcept;
    TTemporaryFile(TTemporaryFile&& other) noexcept;
    TTemporaryFile& operator=(TTemporaryFile&& other) noexcept;
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    ~TTemporaryFile();

    bool IsOpen() const noexcept { return Descriptor() >= 0; }
    // A descriptor to read and write it with; -1 when it is not open.
    int Descriptor() const noexcept;
    // Back to its start, for reading what was written: 0 or the errno.
    int Rewind() noexcept;
    // Empty again, at its start: 0 or the errno.
    int Empty() noexcept;
    // Closes it, and it goes.
    void Close() noexcept;

private:
    friend TMadeTemporaryFile MakeTemporaryFile();
#ifdef _WIN32
    std::unique_ptr<TOwnFile> own_;
#else
    int fd_ = -1;
#endif
};

struct [[nodiscard]] TMadeTemporaryFile {
    TTemporaryFile File;  // open when it could be made
    // The temporary folder: where the file is, or where making it failed.
    std::string Folder;
    int Errno = 0;                  // why it could not be made
    std::uint32_t SystemError = 0;  // on Windows, the system's own code for it
};

// A new, empty temporary file in the temporary folder.
TMadeTemporaryFile MakeTemporaryFile();

// The temporary folder as messages name it: TMPDIR when set, else /tmp
// (a TMPDIR that is missing or not writable is not passed over for /tmp:
// the user may have chosen it to keep copies of a file out of a shared
// folder, and a failure there names it); on Windows the user's temporary
// folder, UTF-8, or %TEMP% when the system gives none.
std::string TemporaryFolderName();
