// What each system gives the one saver (FileSaver.cpp): the state machine
// Open, Write, Commit and its bookkeeping are written once; opening the
// target, replacing it by rename, rewriting it in place and leaving
// everything as it was are the system's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files/FileAccess.h"

enum class TSaveMode : unsigned char {
    Closed,
    Direct,   // a FIFO or device written into
    Rename,   // a new file put in place of the target at Commit
    InPlace,  // the new bytes gathered aside, then written over the target
};

// The descriptors the new bytes go to, -1 where there is none.
struct TSaverOutputs {
    int Direct = -1;   // the FIFO or device itself
    int Rename = -1;   // the new file
    int InPlace = -1;  // the temporary file the new bytes are gathered in
};

class TSaverSystem {
public:
    virtual ~TSaverSystem() = default;

    // Opens the target under the save contract and chooses the mode; the
    // target's identity when it is known.
    virtual TFileResult Open(const std::string& path, TSpecialTarget special, TSaveMode& mode,
                             TFileIdentity& identity) = 0;
    // Where the new bytes go in each mode (FileSaver.cpp picks the mode's).
    virtual TSaverOutputs Outputs() const noexcept = 0;
    // Writes all of bytes to the mode's output; the errno of a failure, else 0.
    virtual int WriteAll(int descriptor, std::string_view bytes) = 0;
    virtual TFileResult CloseDirect() = 0;
    virtual TFileResult Replace() = 0;
    // The new bytes from memory, or (null) from what went to the output.
    virtual TFileResult RewriteInPlace(const std::string_view* bytes) = 0;
    // The folder of the temporary file that is the output in InPlace mode,
    // where a failure to write the new bytes is that folder's.
    virtual std::string TemporaryFolder() const { return {}; }
    // The system's own code of the last failure WriteAll reported (Windows'
    // GetLastError), 0 where the system has none beyond errno.
    virtual std::uint32_t LastWriteError() const noexcept { return 0; }
    // Leaves everything as it was before Open unless committed; closes all.
    virtual void Discard(bool committed) noexcept = 0;
};

std::unique_ptr<TSaverSystem> MakeSaverSystem();
