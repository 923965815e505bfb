// Collects output in one large block and hands it to write(2) a block at a
// time, so that a million short lines cost a hundred system calls.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "files/FileAccess.h"

class TBlockWriter {
public:
    static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;
    static constexpr std::size_t kQuickCopy = 64;
    static constexpr std::size_t kDirect = std::size_t{64} << 10;  // see AppendMany

    explicit TBlockWriter(int fd, std::size_t capacity = kDefaultCapacity);
    TBlockWriter(const TBlockWriter&) = delete;
    TBlockWriter& operator=(const TBlockWriter&) = delete;

    void Append(std::string_view bytes) {
        if (bytes.size() <= capacity_ - used_) {
            std::memcpy(block_.get() + used_, bytes.data(), bytes.size());
            used_ += bytes.size();
        } else {
            AppendLarge(bytes);
        }
    }

    // Appends a piece of a larger buffer that can be read for at least
    // `readable` bytes from bytes.data(). A piece of up to 64 bytes is then
    // moved as one fixed 64-byte copy (the bytes past it are overwritten
    // later): unlike memcpy of a varying length, that costs no branch that
    // the processor mispredicts on every other line.
    void AppendPiece(std::string_view bytes, std::size_t readable) {
        if (bytes.size() <= kQuickCopy && readable >= kQuickCopy && capacity_ - used_ >= kQuickCopy) {
            std::memcpy(block_.get() + used_, bytes.data(), kQuickCopy);
            used_ += bytes.size();
        } else {
            Append(bytes);
        }
    }

    // Appends bytes that are many: held ones are written first, then these
    // as they are, without a copy into the block.
    void AppendMany(std::string_view bytes) {
        if (bytes.size() < kDirect) {
            Append(bytes);
            return;
        }
        Drain();
        WriteOut(bytes);
    }

    void Append(char byte) {
        if (used_ == capacity_) Drain();
        block_[used_++] = byte;
    }

    // Writes what is held. Returns the errno of the first failed write, 0
    // when every byte so far has been written. After a failure the rest of
    // the output is dropped.
    int Flush();
    // Forgets what is held and any failure, for an output started again
    // from nothing (its descriptor put back to its start by its owner).
    void Discard() noexcept {
        used_ = 0;
        failure_ = {};
    }
    // The first failure with the system's own reason (on Windows, its code).
    const TFileResult& Failure() const noexcept { return failure_; }

private:
    void AppendLarge(std::string_view bytes);
    void Drain();
    void WriteOut(std::string_view bytes);

    int fd_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    std::unique_ptr<char[]> block_;
    TFileResult failure_;
};
