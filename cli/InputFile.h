// Reads the input a piece at a time into one small buffer, so that an input
// of any size is read in bounded memory; the pieces are handed over as they
// arrive. An input that must be read twice (names not shortened: measured
// first, converted next) is read again from the file, or, when it comes
// through a pipe, from an unnamed temporary copy made on the first reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "FileAccess.h"

class TInputFile {
public:
    TInputFile() = default;
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;
    ~TInputFile();

    // Empty path: standard input, which may be a pipe but must be open for
    // reading. A path that does not name a regular file is refused before it
    // is opened, so that a FIFO without a writer cannot block.
    TFileResult Open(const std::string& path);

    // How often the input is read.
    enum class TPasses { One, Two };

    // Reads to the end, calling onPiece with each piece; a piece is only
    // valid during the call. With TPasses::Two the input is kept ready for
    // ReadAgain and ReadAt.
    TFileResult Read(const std::function<void(std::string_view)>& onPiece, TPasses passes = TPasses::One);

    // After Read with TPasses::Two: the same bytes once more, exactly as many
    // as the first reading found (a file that grows meanwhile adds nothing).
    TFileResult ReadAgain(const std::function<void(std::string_view)>& onPiece);

    // After Read with TPasses::Two: `size` bytes from `offset` bytes after the
    // start of the input. Returns 0 or the errno of the failure.
    int ReadAt(std::uint64_t offset, char* into, std::size_t size) const;

    // Lets go of the input, before an output that may be the same file
    // replaces it (Windows cannot replace a file that is open).
    void Close() noexcept;

    // Which file the input is, when it is a regular file.
    const TFileIdentity& Identity() const noexcept { return input_.Identity(); }

private:
    TInputHandle input_;
    int fd_ = -1;
    std::unique_ptr<char[]> piece_;
    int againFd_ = -1;           // what ReadAgain and ReadAt read: the input or its copy
    std::uint64_t againAt_ = 0;  // where the input starts in it
    std::uint64_t size_ = 0;     // bytes the first reading found
    int spoolFd_ = -1;           // the copy of an input that cannot be read twice
};
