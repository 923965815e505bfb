// The POSIX (Linux) side of FileAccess.h.
#include "FileAccess.h"
#include "FileAccessTesting.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

std::atomic<bool> unnamedFilesAllowed{true};

// ---- Descriptors --------------------------------------------------------------

void CloseFd(int& fd) noexcept {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

TFileIdentity IdentityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true};
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Syncing is for durability: a filesystem that cannot sync at all (EINVAL)
// is no reason to fail a save.
int Sync(int fd) {
    if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS) return 0;
    return errno;
}

// Writes all of bytes at the descriptor's position; the errno of a failure,
// 0 when everything was written.
int WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Copies size bytes from the start of one file to the start of another.
int CopyStart(int from, int to, std::uint64_t size) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kPiece]);
    if (!buffer) return ENOMEM;
    std::uint64_t at = 0;
    while (at < size) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - at));
        const ssize_t got = ::pread(from, buffer.get(), want, static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return EIO;  // the file shrank under us
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(got)) {
            const ssize_t n =
                ::pwrite(to, buffer.get() + done, static_cast<std::size_t>(got) - done, static_cast<off_t>(at + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += static_cast<std::size_t>(n);
        }
        at += static_cast<std::uint64_t>(got);
    }
    return 0;
}

// ---- Signals ------------------------------------------------------------------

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

extern "C" void RemovePendingNamesAndDie(int signal) {
    for (TPendingName& pending : pendingNames) {
        const int folder = pending.Folder.load();
        if (folder >= 0) ::unlinkat(folder, pending.Name, 0);
    }
    // SA_RESETHAND has restored the default action; the signal is blocked
    // while this handler runs and ends the program as soon as it returns.
    ::raise(signal);
}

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

// Holds the asynchronous terminating signals back on this thread while a
// name exists that is being made, renamed or removed, and while a file is
// being rewritten in place: they arrive once the file is whole again.
class TSignalsHeld {
public:
    TSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : AsynchronousTerminatingSignals()) sigaddset(&held, s);
        ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
    }
    ~TSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
    sigset_t saved_{};
};

void InstallCleanup(int signal) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0) return;
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return;  // someone else's choice
    struct sigaction action {};
    action.sa_handler = RemovePendingNamesAndDie;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

// A short name for a temporary file, so that it fits wherever the target's
// name fits: a dot and ten letters or digits.
void RandomName(char (&name)[32]) {
    static std::atomic<unsigned> counter{0};
    unsigned char random[10] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        unsigned long long mixed = static_cast<unsigned long long>(::getpid()) * 0x9E3779B97F4A7C15ull +
                                   counter.fetch_add(1) * 0xBF58476D1CE4E5B9ull +
                                   static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&name));
        for (unsigned char& byte : random) {
            byte = static_cast<unsigned char>(mixed);
            mixed = mixed * 6364136223846793005ull + 1442695040888963407ull;
        }
    }
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    name[0] = '.';
    for (std::size_t i = 0; i < sizeof random; ++i) name[i + 1] = kLetters[random[i] % 36];
    name[sizeof random + 1] = '\0';
}

// ---- Scratch files ------------------------------------------------------------

// An unnamed read-write file outside the target's folder (which may not be
// writable): TMPDIR, else /tmp. Where unnamed files cannot be made, a name
// exists only between its creation and its removal, with signals held.
int MakeScratchFile(int& error) {
    std::vector<std::string> folders;
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') folders.emplace_back(tmp);
    folders.emplace_back("/tmp");
    error = ENOENT;
    for (const std::string& folder : folders) {
        if (unnamedFilesAllowed.load()) {
            const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (fd >= 0) return fd;
            error = errno;
        }
        std::string pattern = folder + "/.mirelo-XXXXXX";
        const TSignalsHeld held;
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::unlink(pattern.c_str());
            return fd;
        }
        error = errno;
    }
    return -1;
}

// ---- Extended attributes ------------------------------------------------------

// The names of a file's extended attributes; false when they cannot be read
// (a filesystem without them has none).
bool ListAttributes(int fd, std::vector<std::string>& names) {
    names.clear();
    std::vector<char> buffer;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        buffer.resize(static_cast<std::size_t>(size) + 1);
        const ssize_t got = ::flistxattr(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == ERANGE) continue;  // grew meanwhile
            return false;
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const std::string name(buffer.data() + at);
            at += name.size() + 1;
            if (!name.empty()) names.push_back(name);
        }
        return true;
    }
}

bool ReadAttribute(int fd, const std::string& name, std::vector<char>& value) {
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
}

// Gives `to` exactly the extended attributes of `from` (ACLs are the
// system.posix_acl_access attribute): what `to` inherited from its folder's
// default ACL goes, every attribute of `from` is copied.
bool CopyAttributes(int from, int to) {
    std::vector<std::string> wanted, present;
    if (!ListAttributes(from, wanted) || !ListAttributes(to, present)) return false;
    for (const std::string& name : present) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() && ::fremovexattr(to, name.c_str()) != 0)
            return false;
    }
    std::vector<char> value;
    for (const std::string& name : wanted) {
        if (!ReadAttribute(from, name, value)) return false;
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    return true;
}

// Makes the new file the old one's twin in everything but bytes and inode;
// false when any of it cannot be given.
bool GiveIdentity(int target, const struct stat& old, int fresh) {
    struct stat now {};
    if (::fstat(fresh, &now) != 0) return false;
    // Owner first: a change of owner clears the set-user-ID and set-group-ID
    // bits and file capabilities, which the mode and attributes then restore.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fresh, old.st_uid, old.st_gid) != 0)
        return false;
    if (::fchmod(fresh, old.st_mode & 07777) != 0) return false;
    if (!CopyAttributes(target, fresh)) return false;
    // The kernel may drop a bit silently (set-group-ID for a group the user
    // is not in): check what the file really got.
    if (::fstat(fresh, &now) != 0) return false;
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid && (now.st_mode & 07777) == (old.st_mode & 07777);
}

}  // namespace

// ---- Reading ------------------------------------------------------------------

void TInputHandle::Close(int descriptor) noexcept { ::close(descriptor); }

namespace {

// Opens a regular file for reading without blocking: anything else is
// refused before it is opened (a FIFO without a writer would block, a device
// may act on being opened), and once open it is checked again, since the
// name may have changed in between.
TFileResult OpenRegular(const std::string& path, int& fd, struct stat& info) {
    fd = -1;
    if (path.empty()) return {TFileStatus::CannotOpen, ENOENT};
    if (::stat(path.c_str(), &info) != 0) return {TFileStatus::CannotOpen, errno};
    if (!S_ISREG(info.st_mode)) return {TFileStatus::NotRegularFile, S_ISDIR(info.st_mode) ? EISDIR : 0};
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return {TFileStatus::CannotOpen, errno};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        CloseFd(fd);
        return {TFileStatus::CannotOpen, error};
    }
    if (!S_ISREG(info.st_mode)) {
        CloseFd(fd);
        return {TFileStatus::NotRegularFile, 0};
    }
    // Reads of a regular file never wait anyway; clear the flag so that none
    // of them can come back with EAGAIN on a filesystem that honours it.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return {};
}

}  // namespace

TReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes) {
    int fd = -1;
    struct stat info {};
    if (const TFileResult opened = OpenRegular(path, fd, info); !opened.Ok()) return {opened, {}};
    struct TCloser {
        int& fd;
        ~TCloser() { CloseFd(fd); }
    } closer{fd};
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) return {{TFileStatus::TooLarge, EFBIG}, {}};

    TReadResult result;
    try {
        result.Bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t filled = 0;
        for (;;) {
            if (filled == result.Bytes.size()) {
                // The file may have grown since it was measured: go on in
                // steps, one byte past the limit at most, enough to tell.
                if (filled > maxBytes) return {{TFileStatus::TooLarge, EFBIG}, {}};
                const std::size_t room = maxBytes - filled;
                result.Bytes.resize(filled + 1 + std::min(filled / 2 + 4095, room));
            }
            const ssize_t n = ::read(fd, result.Bytes.data() + filled, result.Bytes.size() - filled);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                return {{TFileStatus::CannotOpen, errno}, {}};
            }
            filled += static_cast<std::size_t>(n);
        }
        if (filled > maxBytes) return {{TFileStatus::TooLarge, EFBIG}, {}};
        result.Bytes.resize(filled);
    } catch (const std::bad_alloc&) {
        return {{TFileStatus::OutOfMemory, ENOMEM}, {}};
    }
    return result;
}

TOpenResult OpenInput(const std::string& path) {
    TOpenResult result;
    struct stat info {};
    if (path.empty()) {
        // Closed standard input must not read as an empty log: the next file
        // this process opens would get descriptor 0 and be read instead.
        if (::fstat(STDIN_FILENO, &info) != 0) return {{TFileStatus::CannotOpen, errno}, {}};
        const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
        if (flags < 0) return {{TFileStatus::CannotOpen, errno}, {}};
        if ((flags & O_ACCMODE) == O_WRONLY) return {{TFileStatus::CannotOpen, EBADF}, {}};
        if (S_ISDIR(info.st_mode)) return {{TFileStatus::NotRegularFile, EISDIR}, {}};
        std::uint64_t hint = 0;
        TFileIdentity identity;
        if (S_ISREG(info.st_mode)) {
            identity = IdentityOf(info);
            const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
            if (at >= 0 && info.st_size > at) hint = static_cast<std::uint64_t>(info.st_size - at);
        }
        result.Input = TInputHandle(STDIN_FILENO, false, hint, identity);
        return result;
    }
    int fd = -1;
    if (const TFileResult opened = OpenRegular(path, fd, info); !opened.Ok()) return {opened, {}};
    result.Input = TInputHandle(fd, true, static_cast<std::uint64_t>(info.st_size), IdentityOf(info));
    return result;
}

TFileIdentity StandardOutputFile() {
    struct stat info {};
    if (::fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return IdentityOf(info);
}

// ---- Saving -------------------------------------------------------------------

void SetUnnamedTemporaryFilesForTesting(bool allowed) { unnamedFilesAllowed.store(allowed); }

void PrepareSignalsForSaving() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int s : AsynchronousTerminatingSignals()) InstallCleanup(s);
        for (int s : kFaultSignals) InstallCleanup(s);
        // A file-size limit must fail a write, not end the program with
        // half a file written in place.
        struct sigaction old {};
        if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL)
            ::signal(SIGXFSZ, SIG_IGN);
    });
}

struct TFileSaver::TState {
    enum class TMode { Closed, Direct, Rename, InPlace };

    TMode Mode = TMode::Closed;
    int Target = -1;            // the target, opened for writing
    struct stat TargetInfo {};  // as it was when opened
    TFileIdentity Identity;
    bool Created = false;  // this save made the target (it did not exist)
    int Folder = -1;       // the target's folder, -1 when unknown
    std::string Name;      // the target's name in Folder
    int Temporary = -1;    // the new file, renamed over the target at the end
    char TemporaryName[32] = {};
    bool TemporaryNamed = false;
    int PendingSlot = -1;
    int Scratch = -1;   // the new bytes, before being written in place
    int OldBytes = -1;  // the target opened for reading, to copy its old bytes aside
    std::uint64_t Written = 0;
    TFileResult Failure;  // the first write failure
    bool Committed = false;

    ~TState() { Discard(); }

    int Output() const noexcept {
        switch (Mode) {
        case TMode::Direct:
            return Target;
        case TMode::Rename:
            return Temporary;
        case TMode::InPlace:
            return Scratch;
        case TMode::Closed:
            break;
        }
        return -1;
    }

    void DropTemporary() noexcept {
        if (TemporaryNamed) {
            const TSignalsHeld held;
            ::unlinkat(Folder, TemporaryName, 0);
            ForgetPendingName(PendingSlot);
            TemporaryNamed = false;
        }
        CloseFd(Temporary);
    }

    // Leaves everything as it was before Open: no new file, no name.
    void Discard() noexcept {
        DropTemporary();
        CloseFd(Scratch);
        CloseFd(OldBytes);
        if (Created && !Committed && Folder >= 0) {
            // The open made an empty file at the name; it goes again, unless
            // the name has meanwhile been given to another file.
            struct stat now {};
            if (::fstatat(Folder, Name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, TargetInfo) &&
                now.st_size == 0)
                ::unlinkat(Folder, Name.c_str(), 0);
        }
        CloseFd(Target);
        CloseFd(Folder);
        Mode = TMode::Closed;
    }

    // Finds the folder and name of the open target as the kernel sees them,
    // so that symlinks are never resolved here: the name the kernel gives
    // must lead to the very file that was opened.
    bool LocateTarget() {
        char fdPath[40];
        std::snprintf(fdPath, sizeof fdPath, "/proc/self/fd/%d", Target);
        std::vector<char> real(PATH_MAX + 1);
        const ssize_t length = ::readlink(fdPath, real.data(), real.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= real.size() || real[0] != '/') return false;
        const std::string full(real.data(), static_cast<std::size_t>(length));
        const std::size_t slash = full.rfind('/');
        const std::string folder = slash == 0 ? std::string("/") : full.substr(0, slash);
        Name = full.substr(slash + 1);
        if (Name.empty()) return false;
        Folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (Folder < 0) return false;
        struct stat there {};
        if (::fstatat(Folder, Name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(there, TargetInfo)) {
            CloseFd(Folder);
            return false;
        }
        return true;
    }

    // Makes the new file in the target's folder: unnamed where the
    // filesystem allows, else under a short name that signals remove.
    bool MakeTemporary() {
        if (unnamedFilesAllowed.load()) {
            Temporary = ::openat(Folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (Temporary >= 0) return true;
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            RandomName(TemporaryName);
            const TSignalsHeld held;
            Temporary = ::openat(Folder, TemporaryName, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
            if (Temporary >= 0) {
                TemporaryNamed = true;
                PendingSlot = RegisterPendingName(Folder, TemporaryName);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    TFileResult Rename() {
        if (const int error = Sync(Temporary)) return {TFileStatus::WriteFailed, error};
        {
            const TSignalsHeld held;
            if (!TemporaryNamed) {
                // Named only now, with signals held until the rename: a
                // signal finds the name gone or registered for removal.
                char fdPath[40];
                std::snprintf(fdPath, sizeof fdPath, "/proc/self/fd/%d", Temporary);
                for (int attempt = 0;; ++attempt) {
                    RandomName(TemporaryName);
                    PendingSlot = RegisterPendingName(Folder, TemporaryName);
                    if (::linkat(AT_FDCWD, fdPath, Folder, TemporaryName, AT_SYMLINK_FOLLOW) == 0) break;
                    const int error = errno;
                    ForgetPendingName(PendingSlot);
                    if (error != EEXIST || attempt == 100) return {TFileStatus::WriteFailed, error};
                }
                TemporaryNamed = true;
            }
            if (::renameat(Folder, TemporaryName, Folder, Name.c_str()) != 0) return {TFileStatus::WriteFailed, errno};
            TemporaryNamed = false;
            ForgetPendingName(PendingSlot);
        }
        CloseFd(Temporary);
        if (const int error = Sync(Folder)) return {TFileStatus::WriteFailed, error};
        return {};
    }

    // Writes the new bytes (from memory, or else the scratch file) over the
    // target: room reserved first, the old bytes copied aside, and put back
    // if anything fails.
    TFileResult RewriteInPlace(const std::string_view* bytes) {
        struct stat now {};
        if (::fstat(Target, &now) != 0) return {TFileStatus::WriteFailed, errno};
        const auto oldSize = static_cast<std::uint64_t>(now.st_size);
        const std::uint64_t newSize = bytes != nullptr ? bytes->size() : Written;
        // Reserve the blocks without changing the size. Where the filesystem
        // cannot (EOPNOTSUPP), the write goes on unreserved: a write that
        // then fails still gets the old bytes back.
        if (newSize > 0 && ::fallocate(Target, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(newSize)) != 0 &&
            errno != EOPNOTSUPP && errno != ENOSYS)
            return {TFileStatus::WriteFailed, errno};
        int error = 0;
        int backup = MakeScratchFile(error);
        if (backup < 0) return {TFileStatus::WriteFailed, error};
        struct TCloser {
            int& fd;
            ~TCloser() { CloseFd(fd); }
        } closer{backup};
        if ((error = CopyStart(OldBytes, backup, oldSize)) != 0) return {TFileStatus::WriteFailed, error};

        const TSignalsHeld held;
        if (bytes == nullptr) {
            error = CopyStart(Scratch, Target, newSize);
        } else if (::lseek(Target, 0, SEEK_SET) != 0) {
            error = errno;
        } else {
            error = WriteAll(Target, bytes->data(), bytes->size());
        }
        if (error == 0 && ::ftruncate(Target, static_cast<off_t>(newSize)) != 0) error = errno;
        if (error == 0) error = Sync(Target);
        if (error == 0) return {};
        // Put the old bytes back. A file-size limit lower than the old size
        // would stop this too: nothing more can be done then.
        CopyStart(backup, Target, oldSize);
        [[maybe_unused]] const int truncated = ::ftruncate(Target, static_cast<off_t>(oldSize));
        Sync(Target);
        return {TFileStatus::WriteFailed, error};
    }
};

TFileSaver::TFileSaver() : state_(std::make_unique<TState>()) {}
TFileSaver::~TFileSaver() = default;

int TFileSaver::Descriptor() const noexcept { return state_->Output(); }
const TFileIdentity& TFileSaver::Target() const noexcept { return state_->Identity; }
bool TFileSaver::InPlace() const noexcept { return state_->Mode == TState::TMode::InPlace; }

TFileResult TFileSaver::Open(const std::string& path, TSpecialTarget special) {
    PrepareSignalsForSaving();
    state_ = std::make_unique<TState>();
    TState& s = *state_;
    if (path.empty()) return {TFileStatus::CannotCreate, ENOENT};

    // Look before opening: a FIFO without a reader would block the window,
    // and a device may act on being opened.
    struct stat before {};
    const bool existed = ::stat(path.c_str(), &before) == 0;
    if (!existed && errno != ENOENT) return {TFileStatus::CannotCreate, errno};
    if (existed && !S_ISREG(before.st_mode)) {
        if (special == TSpecialTarget::Refuse)
            return {TFileStatus::NotRegularFile, S_ISDIR(before.st_mode) ? EISDIR : 0};
        if (S_ISDIR(before.st_mode)) return {TFileStatus::CannotCreate, EISDIR};
        // As a shell redirection: a FIFO waits for its reader.
        s.Target = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
        if (s.Target < 0) return {TFileStatus::CannotCreate, errno};
        if (::fstat(s.Target, &s.TargetInfo) == 0) s.Identity = IdentityOf(s.TargetInfo);
        s.Mode = TState::TMode::Direct;
        return {};
    }

    // Opened for writing as a shell redirection opens it, less the
    // truncation: the kernel follows links with its protections, checks the
    // user's right to write (mode, ACLs, root), and creates a missing file
    // (a dangling link's target too).
    s.Target = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
    if (s.Target < 0) return {TFileStatus::CannotCreate, errno};
    if (::fstat(s.Target, &s.TargetInfo) != 0) {
        const int error = errno;
        s.Discard();
        return {TFileStatus::CannotCreate, error};
    }
    s.Identity = IdentityOf(s.TargetInfo);
    const int flags = ::fcntl(s.Target, F_GETFL);
    if (flags >= 0) ::fcntl(s.Target, F_SETFL, flags & ~O_NONBLOCK);
    if (!S_ISREG(s.TargetInfo.st_mode)) {
        // The name changed into something else since it was looked at.
        if (special == TSpecialTarget::Refuse) {
            s.Discard();
            return {TFileStatus::NotRegularFile, 0};
        }
        s.Mode = TState::TMode::Direct;
        return {};
    }
    s.Created = !existed;

    const bool located = s.LocateTarget();
    if (located && s.TargetInfo.st_nlink == 1 && s.MakeTemporary()) {
        if (GiveIdentity(s.Target, s.TargetInfo, s.Temporary)) {
            s.Mode = TState::TMode::Rename;
            return {};
        }
        s.DropTemporary();
    }
    // Writing in place needs the old bytes, to put them back: the same file
    // opened again for reading (the user may lack the right to read it).
    char fdPath[40];
    std::snprintf(fdPath, sizeof fdPath, "/proc/self/fd/%d", s.Target);
    s.OldBytes = ::open(fdPath, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat reopened {};
    if (s.OldBytes < 0 || ::fstat(s.OldBytes, &reopened) != 0 || !SameFile(reopened, s.TargetInfo)) {
        const int error = s.OldBytes < 0 ? errno : ESTALE;
        s.Discard();
        return {TFileStatus::CannotCreate, error};
    }
    int error = 0;
    s.Scratch = MakeScratchFile(error);
    if (s.Scratch < 0) {
        s.Discard();
        return {TFileStatus::CannotCreate, error};
    }
    s.Mode = TState::TMode::InPlace;
    return {};
}

TFileResult TFileSaver::Write(std::string_view bytes) {
    TState& s = *state_;
    if (!s.Failure.Ok()) return s.Failure;
    if (s.Mode == TState::TMode::Closed) return s.Failure = {TFileStatus::WriteFailed, EBADF};
    if (const int error = WriteAll(s.Output(), bytes.data(), bytes.size()))
        return s.Failure = {TFileStatus::WriteFailed, error};
    s.Written += bytes.size();
    return {};
}

TFileResult TFileSaver::Commit() {
    TState& s = *state_;
    TFileResult result = s.Failure;
    if (result.Ok()) {
        switch (s.Mode) {
        case TState::TMode::Closed:
            result = {TFileStatus::WriteFailed, EBADF};
            break;
        case TState::TMode::Direct:
            if (::close(std::exchange(s.Target, -1)) != 0) result = {TFileStatus::WriteFailed, errno};
            break;
        case TState::TMode::Rename:
            result = s.Rename();
            break;
        case TState::TMode::InPlace:
            // Bytes written to the scratch file directly count too.
            if (const off_t end = ::lseek(s.Scratch, 0, SEEK_END); end >= 0)
                s.Written = static_cast<std::uint64_t>(end);
            result = s.RewriteInPlace(nullptr);
            break;
        }
    }
    if (result.Ok()) s.Committed = true;
    s.Discard();
    return result;
}

TFileResult SaveFile(const std::string& path, std::string_view bytes) {
    TFileSaver saver;
    if (const TFileResult opened = saver.Open(path, TSpecialTarget::Refuse); !opened.Ok()) return opened;
    if (saver.InPlace()) {
        // The bytes are all here: no need to gather them in a scratch file.
        TFileSaver::TState& s = *saver.state_;
        const TFileResult result = s.RewriteInPlace(&bytes);
        if (result.Ok()) s.Committed = true;
        s.Discard();
        return result;
    }
    if (const TFileResult written = saver.Write(bytes); !written.Ok()) return written;
    return saver.Commit();
}
