#include "files/posix/RenameReplace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "files/posix/Descriptors.h"
#include "files/posix/Signals.h"

namespace {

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
}  // namespace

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

bool TNewFile::Make(int folder, mode_t mode) {
    Drop();
    folder_ = folder;
    if (UnnamedFilesAllowed()) {
        fd_ = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd_ >= 0) return true;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        RandomName(name_);
        const TSignalsHeld held;
        fd_ = ::openat(folder, name_, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            named_ = true;
            pendingSlot_ = RegisterPendingName(folder, name_);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void TNewFile::Drop() noexcept {
    if (named_) {
        const TSignalsHeld held;
        ::unlinkat(folder_, name_, 0);
        ForgetPendingName(pendingSlot_);
        named_ = false;
    }
    CloseFd(fd_);
}

TFileResult TNewFile::Replace(const std::string& name) {
    if (const int error = Sync(fd_)) return {TFileStatus::WriteFailed, error};
    {
        const TSignalsHeld held;
        if (!named_) {
            // Named only now, with signals held until the rename: a signal
            // finds the name gone or registered for removal.
            const TFdPath fdPath(fd_);
            for (int attempt = 0;; ++attempt) {
                RandomName(name_);
                pendingSlot_ = RegisterPendingName(folder_, name_);
                if (::linkat(AT_FDCWD, fdPath.Text, folder_, name_, AT_SYMLINK_FOLLOW) == 0) break;
                const int error = errno;
                ForgetPendingName(pendingSlot_);
                if (error != EEXIST || attempt == 100) return {TFileStatus::WriteFailed, error};
            }
            named_ = true;
        }
        if (::renameat(folder_, name_, folder_, name.c_str()) != 0) return {TFileStatus::WriteFailed, errno};
        named_ = false;
        ForgetPendingName(pendingSlot_);
    }
    CloseFd(fd_);
    if (const int error = Sync(folder_)) return {TFileStatus::WriteFailed, error};
    return {};
}

TFileResult TNewFile::Create(const std::string& name) {
    if (named_) return Replace(name);
    if (const int error = Sync(fd_)) return {TFileStatus::WriteFailed, error};
    {
        const TSignalsHeld held;
        if (::linkat(AT_FDCWD, TFdPath(fd_).Text, folder_, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno != EEXIST) return {TFileStatus::WriteFailed, errno};
            return Replace(name);
        }
    }
    CloseFd(fd_);
    if (const int error = Sync(folder_)) return {TFileStatus::WriteFailed, error};
    return {};
}
