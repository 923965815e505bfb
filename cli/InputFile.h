// Reads the whole input into one block of memory.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "IoError.h"

// Bytes in a block from malloc, so that input of unknown size can grow with
// realloc: glibc moves a large block with mremap instead of copying it.
class TByteBlock {
public:
    TByteBlock() = default;
    TByteBlock(char* data, std::size_t size) : data_(data), size_(size) {}

    std::string_view View() const noexcept { return {data_.get(), size_}; }

private:
    struct Free {
        void operator()(char* p) const noexcept { std::free(p); }
    };
    std::unique_ptr<char, Free> data_;
    std::size_t size_ = 0;
};

struct TInput {
    TByteBlock Bytes;
    TIoError Error;
};

// Reads the file at path, or standard input when path is empty. A path that
// does not name a regular file is refused before it is opened, so a FIFO
// without a writer cannot block; standard input itself may be a pipe.
TInput ReadInput(const std::string& path);

// Reads fd to its end. sizeHint is the expected size (0 when unknown).
TInput ReadAll(int fd, std::size_t sizeHint);
