#include "files/posix/Signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "files/FileAccess.h"

namespace {

// Signals that end the program by default and may arrive at any moment.
const std::vector<int>& AsynchronousTerminatingSignals() {
    static const std::vector<int> signals = [] {
        std::vector<int> list = {SIGHUP,  SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                                 SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
#ifdef SIGSTKFLT
        list.push_back(SIGSTKFLT);
#endif
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) list.push_back(s);
        return list;
    }();
    return signals;
}

// Faults of the program itself also end it: a temporary file goes then too.
constexpr int kFaultSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

// Names a signal must remove: a folder descriptor and a short name in it.
// The handler reads them, so they are lock-free atomics and fixed arrays.
struct TPendingName {
    std::atomic<int> Folder{-1};  // -1 free, -2 being filled
    char Name[32] = {};
};
constexpr int kPendingSlots = 8;
TPendingName pendingNames[kPendingSlots];
static_assert(std::atomic<int>::is_always_lock_free);

// How many saves hold the signals now, and the first signal that came
// meanwhile: sigaction is the process's, so a signal that reaches any thread
// (the window's GUI thread, say) waits while one thread rewrites a file.
std::atomic<int> holders{0};
std::atomic<int> deferred{0};
static_assert(std::atomic<int>::is_always_lock_free);

void RemovePendingNamesAndDie(int signal) {
    for (TPendingName& pending : pendingNames) {
        const int folder = pending.Folder.load();
        if (folder >= 0) ::unlinkat(folder, pending.Name, 0);
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // In a handler the signal stays blocked until it returns, and then ends
    // the program; elsewhere it ends it at once.
    ::raise(signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

extern "C" void OnTerminatingSignal(int signal) {
    const int savedErrno = errno;
    if (holders.load() > 0) {
        int none = 0;
        deferred.compare_exchange_strong(none, signal);
        errno = savedErrno;
        return;
    }
    RemovePendingNamesAndDie(signal);
}

// A fault cannot wait: returning would run the faulting instruction again.
extern "C" void OnFaultSignal(int signal) { RemovePendingNamesAndDie(signal); }

void InstallCleanup(int signal, void (*handler)(int)) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0) return;
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return;  // someone else's choice
    struct sigaction action {};
    action.sa_handler = handler;
    // A held signal returns from the handler: the calls it interrupted go on.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

int RegisterPendingName(int folder, const char* name) {
    for (int i = 0; i < kPendingSlots; ++i) {
        int expected = -1;
        if (pendingNames[i].Folder.compare_exchange_strong(expected, -2)) {
            std::snprintf(pendingNames[i].Name, sizeof pendingNames[i].Name, "%s", name);
            pendingNames[i].Folder.store(folder);
            return i;
        }
    }
    return -1;
}

void ForgetPendingName(int& slot) {
    if (slot >= 0) pendingNames[slot].Folder.store(-1);
    slot = -1;
}

TSignalsHeld::TSignalsHeld() { holders.fetch_add(1); }

TSignalsHeld::~TSignalsHeld() {
    if (holders.fetch_sub(1) != 1) return;
    // The last holder lets go: a signal that waited ends the program now,
    // with the file whole.
    if (const int signal = deferred.exchange(0); signal != 0) RemovePendingNamesAndDie(signal);
}

// Called before every save, so that a signal set back to its default since
// (a forked child, say) gets the cleanup again.
void PrepareSignalsForSaving() {
    for (int s : AsynchronousTerminatingSignals()) InstallCleanup(s, OnTerminatingSignal);
    for (int s : kFaultSignals) InstallCleanup(s, OnFaultSignal);
    // A file-size limit must fail a write, not end the program with half a
    // file written in place.
    struct sigaction old {};
    if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
}
