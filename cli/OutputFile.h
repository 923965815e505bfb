// Where the result goes: standard output, or a file that is replaced only
// when every byte of the new content has been written and synced.
#pragma once

#include <string>

#include "IoError.h"

class TOutputFile {
public:
    TOutputFile() = default;
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;
    // Removes the temporary file unless Commit() renamed it.
    ~TOutputFile();

    // Empty path: standard output. A regular file (or a new name) is written
    // through a temporary file beside it, which takes over the old file's
    // permission bits; anything else that exists (/dev/null, a terminal) is
    // written directly.
    TIoError Open(const std::string& path);

    int Descriptor() const noexcept { return fd_; }

    // Once every byte has gone through Descriptor(): syncs and closes the
    // temporary file and renames it over the target.
    TIoError Commit();

private:
    void Discard() noexcept;

    std::string target_;     // the file the temporary one replaces
    std::string temporary_;  // empty when writing directly
    int fd_ = 1;
    bool ownsFd_ = false;
};

// Makes SIGINT, SIGTERM and SIGHUP remove a pending temporary file before the
// process dies of them (a signal the caller's parent ignores stays ignored).
// Ignores SIGXFSZ, so that a file-size limit fails a write instead of killing
// the process with the temporary file left behind.
void InstallSignalHandlers();
