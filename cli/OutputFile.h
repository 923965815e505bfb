// Where the result goes: standard output, or a file saved under the save
// contract of FileAccess (replaced whole at the end, or rewritten in place
// with the old bytes kept until every new byte is there; a FIFO or device at
// the name is written into, as a shell redirection would).
#pragma once

#include <cstdint>
#include <string>

#include "files/FileAccess.h"

class TOutputFile {
public:
    TOutputFile() = default;
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Empty path: standard output.
    TFileResult Open(const std::string& path);

    // Where the bytes go.
    int Descriptor() const noexcept { return toFile_ ? saver_.Descriptor() : 1; }

    // A failure to write to Descriptor(), naming the temporary folder when
    // the bytes were going to a temporary file there.
    TFileResult WriteFailure(int error) const {
        return toFile_ ? saver_.WriteFailure(error) : TFileResult{TFileStatus::WriteFailed, error};
    }

    // Whether what was written so far can be taken back: the new bytes of
    // a file saved (a file of this program's own until Commit), or a
    // standard output that keeps nothing (/dev/null). Not a pipe, a
    // terminal, or a file the caller opened, which may hold other bytes.
    bool CanRestart() const noexcept { return restartAt_ >= 0 || discards_; }
    // Takes back every byte written: 0 or the errno.
    int Restart() const noexcept;

    // Once every byte has gone through Descriptor(): puts the new content in
    // place. Without it, an existing file stays as it was.
    TFileResult Commit();

private:
    TFileSaver saver_;
    bool toFile_ = false;
    std::int64_t restartAt_ = -1;  // where the saved file's new bytes start
    bool discards_ = false;        // standard output is /dev/null
};
