#include "BlockWriter.h"

#ifdef _WIN32
#include <io.h>

#include <algorithm>
#else
#include <unistd.h>
#endif

#include <cerrno>

TBlockWriter::TBlockWriter(int fd, std::size_t capacity) : fd_(fd), capacity_(capacity), block_(new char[capacity]) {}

void TBlockWriter::WriteOut(std::string_view bytes) {
    while (!bytes.empty() && error_ == 0) {
#ifdef _WIN32
        // The C runtime's write takes an unsigned int count and returns an
        // int: a block larger than that goes in pieces.
        constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
        const int n = ::_write(fd_, bytes.data(), static_cast<unsigned>(std::min(bytes.size(), kMostAtOnce)));
#else
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
#endif
        if (n < 0) {
            if (errno != EINTR) error_ = errno;
            continue;
        }
        // A write that takes nothing would loop forever; call it a full disk.
        if (n == 0) error_ = ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void TBlockWriter::Drain() {
    WriteOut({block_.get(), used_});
    used_ = 0;
}

void TBlockWriter::AppendLarge(std::string_view bytes) {
    Drain();
    if (bytes.size() >= capacity_) {
        WriteOut(bytes);
    } else {
        std::memcpy(block_.get(), bytes.data(), bytes.size());
        used_ = bytes.size();
    }
}

int TBlockWriter::Flush() {
    Drain();
    return error_;
}
