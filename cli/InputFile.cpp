#include "InputFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

// Small enough to be converted while still in the processor's cache.
constexpr std::size_t kReadPiece = std::size_t{256} << 10;
constexpr std::size_t kFirstPipeBlock = std::size_t{1} << 20;

// Large blocks are faulted in 2 MiB at a time where the kernel allows it
// (transparent huge pages in "madvise" mode): a 100 MB log otherwise costs
// 25,000 page faults.
void AdviseLarge(char* data, std::size_t capacity) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (capacity < 4 * kHugePage) return;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + capacity) & ~(kHugePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)capacity;
#endif
}

}  // namespace

TInputFile::~TInputFile() {
    if (ownsFd_) ::close(fd_);
    std::free(data_);
}

TIoError TInputFile::Open(const std::string& path) {
    struct stat info {};
    if (path.empty()) {
        fd_ = STDIN_FILENO;
        if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
            const off_t at = ::lseek(fd_, 0, SEEK_CUR);
            if (at >= 0 && info.st_size > at) sizeHint_ = static_cast<std::size_t>(info.st_size - at);
        }
        return {};
    }

    if (::stat(path.c_str(), &info) != 0) return {TIoError::TKind::CannotOpen, errno};
    if (!S_ISREG(info.st_mode)) return {TIoError::TKind::NotRegularFile, 0};
    // O_NONBLOCK: should the path turn into a FIFO after the check, open()
    // still returns at once, and the check below refuses it.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return {TIoError::TKind::CannotOpen, errno};
    ownsFd_ = true;
    if (::fstat(fd_, &info) != 0) return {TIoError::TKind::CannotOpen, errno};
    if (!S_ISREG(info.st_mode)) return {TIoError::TKind::NotRegularFile, 0};
    sizeHint_ = static_cast<std::size_t>(info.st_size);
    return {};
}

TIoError TInputFile::Read(const std::function<void(std::string_view)>& onData) {
    // One byte more than the expected size, so that the read which finds the
    // end of a file of that size does not first grow the block.
    capacity_ = sizeHint_ > 0 ? sizeHint_ + 1 : kFirstPipeBlock;
    data_ = static_cast<char*>(std::malloc(capacity_));
    if (data_ == nullptr) return {TIoError::TKind::OutOfMemory, ENOMEM};
    AdviseLarge(data_, capacity_);
    for (;;) {
        if (size_ == capacity_) {
            const std::size_t grown = capacity_ * 2;
            char* moved = grown > capacity_ ? static_cast<char*>(std::realloc(data_, grown)) : nullptr;
            if (moved == nullptr) return {TIoError::TKind::OutOfMemory, ENOMEM};
            data_ = moved;
            capacity_ = grown;
            AdviseLarge(data_, capacity_);
        }
        const ssize_t n = ::read(fd_, data_ + size_, std::min(kReadPiece, capacity_ - size_));
        if (n == 0) return {};
        if (n < 0) {
            if (errno == EINTR) continue;
            return {TIoError::TKind::CannotOpen, errno};
        }
        size_ += static_cast<std::size_t>(n);
        onData(Bytes());
    }
}
