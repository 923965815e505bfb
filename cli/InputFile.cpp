#include "InputFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

TInput Failure(TIoError::TKind kind, int error) {
    TInput input;
    input.Error = {kind, error};
    return input;
}

// Large blocks are faulted in 2 MiB at a time where the kernel allows it
// (transparent huge pages in "madvise" mode): a 100 MB log otherwise costs
// 25,000 page faults before its first byte is read.
void AdviseLarge(char* data, std::size_t capacity) {
#ifdef MADV_HUGEPAGE
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (capacity < 4 * kHugePage) return;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + capacity) & ~(kHugePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)capacity;
#endif
}

}  // namespace

TInput ReadAll(int fd, std::size_t sizeHint) {
    // One byte more than the hint, so that the read which finds the end of a
    // file of the expected size does not first grow the block.
    std::size_t capacity = sizeHint > 0 ? sizeHint + 1 : std::size_t{64} << 10;
    char* data = static_cast<char*>(std::malloc(capacity));
    if (data == nullptr) return Failure(TIoError::TKind::OutOfMemory, ENOMEM);
    AdviseLarge(data, capacity);
    std::size_t size = 0;
    for (;;) {
        if (size == capacity) {
            const std::size_t grown = capacity * 2;
            char* moved = grown > capacity ? static_cast<char*>(std::realloc(data, grown)) : nullptr;
            if (moved == nullptr) {
                std::free(data);
                return Failure(TIoError::TKind::OutOfMemory, ENOMEM);
            }
            data = moved;
            capacity = grown;
        }
        const ssize_t n = ::read(fd, data + size, capacity - size);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            std::free(data);
            return Failure(TIoError::TKind::CannotOpen, error);
        }
        size += static_cast<std::size_t>(n);
    }
    TInput input;
    input.Bytes = TByteBlock(data, size);
    return input;
}

TInput ReadInput(const std::string& path) {
    if (path.empty()) {
        struct stat info {};
        std::size_t hint = 0;
        if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
            const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
            if (at >= 0 && info.st_size > at) hint = static_cast<std::size_t>(info.st_size - at);
        }
        return ReadAll(STDIN_FILENO, hint);
    }

    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Failure(TIoError::TKind::CannotOpen, errno);
    if (!S_ISREG(info.st_mode)) return Failure(TIoError::TKind::NotRegularFile, 0);
    // O_NONBLOCK: should the path turn into a FIFO after the check, open()
    // still returns at once, and the check below refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return Failure(TIoError::TKind::CannotOpen, errno);
    TInput input;
    if (::fstat(fd, &info) != 0)
        input = Failure(TIoError::TKind::CannotOpen, errno);
    else if (!S_ISREG(info.st_mode))
        input = Failure(TIoError::TKind::NotRegularFile, 0);
    else
        input = ReadAll(fd, static_cast<std::size_t>(info.st_size));
    ::close(fd);
    return input;
}
