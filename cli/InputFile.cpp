#include "InputFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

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

// Faults a block's pages in on a second thread, ahead of the reads. The
// kernel zeroes every fresh page before handing it over, which for a 100 MB
// log costs about as much as reading it; done here, that work runs beside the
// reading and converting instead of inside it. MADV_POPULATE_WRITE (Linux
// 5.14) never changes what a page holds, so it may race with the reads.
class TPrefault {
public:
    TPrefault(char* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
        constexpr std::size_t kWorthIt = std::size_t{16} << 20;
        if (size < kWorthIt) return;
        const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
        const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
        if (end <= start) return;
        // The thread is started with every signal blocked, so that a Ctrl+C
        // always reaches the main thread, whose handler knows the temporary
        // output file.
        sigset_t all, saved;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &saved);
        try {
            thread_ = std::thread([this, start, end] {
                constexpr std::uintptr_t kStep = std::uintptr_t{4} << 20;
                for (std::uintptr_t at = start; at < end && !stop_.load(std::memory_order_relaxed); at += kStep) {
                    // An older kernel refuses the advice: the reads fault as usual.
                    if (::madvise(reinterpret_cast<void*>(at), std::min(kStep, end - at), MADV_POPULATE_WRITE) != 0)
                        break;
                }
            });
        } catch (const std::system_error&) {
            // No thread to spare: the reads fault the pages in themselves.
        }
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
#else
        (void)data;
        (void)size;
#endif
    }
    ~TPrefault() {
        stop_.store(true, std::memory_order_relaxed);
        if (thread_.joinable()) thread_.join();
    }
    TPrefault(const TPrefault&) = delete;
    TPrefault& operator=(const TPrefault&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

TInputFile::~TInputFile() { std::free(data_); }

TFileResult TInputFile::Open(const std::string& path) {
    TOpenResult opened = OpenInput(path);
    if (!opened.Result.Ok()) return opened.Result;
    input_ = std::move(opened.Input);
    fd_ = input_.Descriptor();
    sizeHint_ = static_cast<std::size_t>(input_.SizeHint());
    return {};
}

TFileResult TInputFile::Read(const std::function<void(std::string_view)>& onData) {
    // One byte more than the expected size, so that the read which finds the
    // end of a file of that size does not first grow the block.
    capacity_ = sizeHint_ > 0 ? sizeHint_ + 1 : kFirstPipeBlock;
    data_ = static_cast<char*>(std::malloc(capacity_));
    if (data_ == nullptr) return {TFileStatus::OutOfMemory, ENOMEM};
    AdviseLarge(data_, capacity_);
    // Only a block that will not move: a pipe's block is grown with realloc.
    const TPrefault prefault(data_, sizeHint_);
    for (;;) {
        if (size_ == capacity_) {
            const std::size_t grown = capacity_ * 2;
            char* moved = grown > capacity_ ? static_cast<char*>(std::realloc(data_, grown)) : nullptr;
            if (moved == nullptr) return {TFileStatus::OutOfMemory, ENOMEM};
            data_ = moved;
            capacity_ = grown;
            AdviseLarge(data_, capacity_);
        }
        const ssize_t n = ::read(fd_, data_ + size_, std::min(kReadPiece, capacity_ - size_));
        if (n == 0) return {};
        if (n < 0) {
            if (errno == EINTR) continue;
            return {TFileStatus::CannotOpen, errno};
        }
        size_ += static_cast<std::size_t>(n);
        onData(Bytes());
    }
}
