#include "files/MappedFile.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace {

// The mappings the handler knows, read in the handler: lock-free atomics in
// a fixed array. Begin 0: the slot is free.
struct TMapping {
    std::atomic<std::uintptr_t> Begin{0};
    std::atomic<std::uintptr_t> End{0};
    std::atomic<bool> Shrank{false};
};
constexpr int kMappings = 16;
TMapping mappings[kMappings];
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free);

struct sigaction before {};  // the handler this one stands in front of

std::uintptr_t PageSize() {
    static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

extern "C" void OnBusError(int signal, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (TMapping& mapping : mappings) {
        const std::uintptr_t begin = mapping.Begin.load();
        const std::uintptr_t end = mapping.End.load();
        if (begin == 0 || at < begin || at >= end) continue;
        // Zeros from the faulting page to the end: the instruction then
        // reads them, and the conversion goes on to be stopped by its caller.
        const std::uintptr_t page = at & ~(PageSize() - 1);
        if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                   0) == MAP_FAILED)
            break;
        mapping.Shrank.store(true);
        return;
    }
    // Not a mapped input's page: the fault is what it would have been.
    if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
        before.sa_sigaction(signal, info, context);
        return;
    }
    if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN && before.sa_handler != nullptr) {
        before.sa_handler(signal);
        return;
    }
    ::sigaction(signal, &before, nullptr);  // returning faults again, under it
}

bool InstallHandler() {
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        installed = ::sigaction(SIGBUS, &action, &before) == 0;
    });
    return installed;
}

}  // namespace

bool TMappedFile::Map(int descriptor, std::uint64_t size) {
    if (size == 0 || size > SIZE_MAX || !InstallHandler()) return false;
    int slot = -1;
    for (int i = 0; i < kMappings && slot < 0; ++i) {
        std::uintptr_t expected = 0;
        // Taken with a begin no fault can fall in until the real one is set.
        if (mappings[i].Begin.compare_exchange_strong(expected, 1)) slot = i;
    }
    if (slot < 0) return false;
    void* const mapped = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (mapped == MAP_FAILED) {
        mappings[slot].Begin.store(0);
        return false;
    }
    // Read in order: the kernel reads ahead and drops behind.
    ::madvise(mapped, static_cast<std::size_t>(size), MADV_SEQUENTIAL);
    begin_ = static_cast<const char*>(mapped);
    size_ = static_cast<std::size_t>(size);
    slot_ = slot;
    mappings[slot].Shrank.store(false);
    // Begin first: while End is 0, no fault falls in the slot.
    mappings[slot].Begin.store(reinterpret_cast<std::uintptr_t>(begin_));
    mappings[slot].End.store(reinterpret_cast<std::uintptr_t>(begin_) + size_);
    return true;
}

TMappedFile::~TMappedFile() {
    if (slot_ < 0) return;
    mappings[slot_].End.store(0);
    ::munmap(const_cast<char*>(begin_), size_);
    mappings[slot_].Begin.store(0);
}

void TMappedFile::Release(std::string_view done) const noexcept {
    if (slot_ < 0 || done.empty()) return;
    ReleasePages(const_cast<char*>(done.data()), done.size());
}

void ReleasePages(char* begin, std::size_t size) noexcept {
    const std::uintptr_t page = PageSize();
    const auto from = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(begin) + size) & ~(page - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

bool TMappedFile::Shrank() const noexcept { return slot_ >= 0 && mappings[slot_].Shrank.load(); }
