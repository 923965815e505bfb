/*
 * Slow paths behind the header's inline appends: held bytes go out before newer ones.
 */
#include "cli/BlockWriter.h"

TBlockWriter::TBlockWriter(int fd, std::size_t capacity) : fd_(fd), capacity_(capacity), block_(new char[capacity]) {}

void TBlockWriter::WriteOut(std::string_view bytes) {
    if (failure_.Ok() && !bytes.empty()) failure_ = WriteAllBytes(fd_, bytes);
}

void TBlockWriter::Drain() {
    WriteOut({block_.get(), used_});
    // Reset even after a failed write, since Append(char) stores right after draining.
    used_ = 0;
}

void TBlockWriter::AppendLarge(std::string_view bytes) {
    Drain();
    // The block is empty here, so anything shorter than capacity_ fits.
    if (bytes.size() >= capacity_) {
        WriteOut(bytes);
    } else {
        std::memcpy(block_.get(), bytes.data(), bytes.size());
        used_ = bytes.size();
    }
}

int TBlockWriter::Flush() {
    Drain();
    return failure_.Errno;
}
