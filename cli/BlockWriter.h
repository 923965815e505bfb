// Collects output in one large block and hands it to write(2) a block at a
// time, so that a million short lines cost a hundred system calls.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

class TBlockWriter {
public:
    static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;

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

    void Append(char byte) {
        if (used_ == capacity_) Drain();
        block_[used_++] = byte;
    }

    // Writes what is held. Returns the errno of the first failed write, 0
    // when every byte so far has been written. After a failure the rest of
    // the output is dropped.
    int Flush();

private:
    void AppendLarge(std::string_view bytes);
    void Drain();
    void WriteOut(std::string_view bytes);

    int fd_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    std::unique_ptr<char[]> block_;
    int error_ = 0;
};
