#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file a fatal signal must remove. Lock-free, so the handler
// may read it.
std::atomic<const char*> pendingTemporary{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void RemoveTemporaryAndDie(int signal) {
    if (const char* path = pendingTemporary.load()) ::unlink(path);
    // SA_RESETHAND has restored the default action; the signal is blocked
    // while this handler runs and kills the process as soon as it returns.
    ::raise(signal);
}

// Holds the fatal signals back while the temporary file's name is being
// recorded or forgotten, so that no signal finds a file it doesn't know of.
class TSignalsHeld {
public:
    TSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : kFatalSignals) sigaddset(&held, s);
        sigprocmask(SIG_BLOCK, &held, &saved_);
    }
    ~TSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
    sigset_t saved_{};
};

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The name a symbolic link finally points to, so that writing through a link
// replaces its target instead of the link itself.
std::string FollowLinks(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

void SyncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the rename has happened; syncing is only for durability
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void InstallSignalHandlers() {
    std::signal(SIGXFSZ, SIG_IGN);
    for (int s : kFatalSignals) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndDie;
        action.sa_flags = static_cast<int>(SA_RESETHAND);
        sigemptyset(&action.sa_mask);
        ::sigaction(s, &action, nullptr);
    }
}

TOutputFile::~TOutputFile() { Discard(); }

void TOutputFile::Discard() noexcept {
    if (ownsFd_) ::close(fd_);
    ownsFd_ = false;
    fd_ = -1;
    if (temporary_.empty()) return;
    TSignalsHeld held;
    ::unlink(temporary_.c_str());
    pendingTemporary.store(nullptr);
    temporary_.clear();
}

TIoError TOutputFile::Open(const std::string& path) {
    if (path.empty()) return {};  // standard output

    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) return {TIoError::TKind::CannotCreate, errno};
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or a FIFO can't be replaced, and a folder fails here with
        // EISDIR: write straight into it.
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) return {TIoError::TKind::CannotCreate, errno};
        ownsFd_ = true;
        return {};
    }

    target_ = exists ? FollowLinks(path) : path;
    const std::size_t slash = target_.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string pattern = target_.substr(0, nameAt) + "." + target_.substr(nameAt) + ".XXXXXX";
    {
        TSignalsHeld held;
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) return {TIoError::TKind::CannotCreate, errno};
        ownsFd_ = true;
        temporary_ = std::move(pattern);
        pendingTemporary.store(temporary_.c_str());
    }

    // mkstemp makes the file 0600; give it the old file's bits, or those a
    // newly created file would get.
    if (exists && (info.st_uid != ::geteuid() || info.st_gid != ::getegid())) {
        // Best effort: only the owner's group or root may hand the file on.
        [[maybe_unused]] const int ignored = ::fchown(fd_, info.st_uid, info.st_gid);
    }
    const mode_t mode = exists ? info.st_mode & 07777 : 0666 & ~CurrentUmask();
    if (::fchmod(fd_, mode) != 0) {
        const int error = errno;
        Discard();
        return {TIoError::TKind::CannotCreate, error};
    }
    return {};
}

TIoError TOutputFile::Commit() {
    if (temporary_.empty()) {
        if (!ownsFd_) return {};
        const int closed = ::close(fd_);
        ownsFd_ = false;
        if (closed != 0) return {TIoError::TKind::WriteError, errno};
        return {};
    }
    if (::fsync(fd_) != 0) {
        const int error = errno;
        Discard();
        return {TIoError::TKind::WriteError, error};
    }
    const int closed = ::close(fd_);
    ownsFd_ = false;
    if (closed != 0) {
        const int error = errno;
        Discard();
        return {TIoError::TKind::WriteError, error};
    }
    {
        TSignalsHeld held;
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            const int error = errno;
            Discard();
            return {TIoError::TKind::CannotCreate, error};
        }
        pendingTemporary.store(nullptr);
        temporary_.clear();
    }
    SyncFolderOf(target_);
    return {};
}
