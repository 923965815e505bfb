// Reads the whole input into one block of memory, handing over each piece as
// it arrives.
#pragma once

#include <cstddef>
#include <functional>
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

    // Reads to the end, calling onData(all bytes so far) after every piece.
    // The block comes from malloc, so input of unknown size grows with
    // realloc: glibc moves a large block with mremap instead of copying it.
    TFileResult Read(const std::function<void(std::string_view)>& onData);

    std::string_view Bytes() const noexcept { return {data_, size_}; }

    // Which file the input is, when it is a regular file.
    const TFileIdentity& Identity() const noexcept { return input_.Identity(); }

private:
    TInputHandle input_;
    int fd_ = -1;
    std::size_t sizeHint_ = 0;  // the expected size, 0 when unknown
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};
