#include "InPlace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "Descriptors.h"
#include "FileAccessTesting.h"
#include "Scratch.h"
#include "Signals.h"

namespace {

std::atomic<bool> restoreFailsForTesting{false};

// Takes the target for this rewrite alone: two rewrites of one file (two
// windows, a window and the command line) then run one after the other,
// and the file ends as one whole output, the last one's. An open file
// description lock, so that threads and processes alike wait, and closing
// any other descriptor of the file does not drop it; flock where the
// filesystem has no such locks. The errno when neither can be taken.
int LockForRewrite(int target) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(target, F_OFD_SETLKW, &whole) == 0) return 0;
        if (errno != EINTR) break;
    }
    if (errno != EINVAL && errno != ENOLCK && errno != EOPNOTSUPP) return errno;
    for (;;) {
        if (::flock(target, LOCK_EX) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

// Filesystems that write every changed block to a fresh place (copy on
// write, or log-structured): overwriting a file takes as much free room as
// the bytes written, since the old blocks are freed only once the new ones
// are committed, and fallocate reserves nothing over blocks that exist.
bool WritesOutOfPlace(const struct statfs& info) {
    constexpr unsigned long kBtrfs = 0x9123683E, kZfs = 0x2FC12FC1, kBcachefs = 0xCA451A4E, kNilfs = 0x3434;
    const auto type = static_cast<unsigned long>(info.f_type);
    return type == kBtrfs || type == kZfs || type == kBcachefs || type == kNilfs;
}

// ENOSPC when a filesystem that writes out of place has less free room than
// the new bytes need, with a margin for its own records (on btrfs, checksums
// and extent items, written twice): refused before the first byte changes.
int RoomForCopyOnWrite(int target, std::uint64_t newSize) {
    struct statfs info {};
    if (::fstatfs(target, &info) != 0) return errno;
    if (!WritesOutOfPlace(info)) return 0;
    struct statvfs room {};
    if (::fstatvfs(target, &room) != 0) return errno;
    const std::uint64_t free = static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize;
    const std::uint64_t margin = newSize / 16 + (std::uint64_t{4} << 20);
    return free >= newSize + margin ? 0 : ENOSPC;
}

// Gives the old bytes' copy a name in its folder ("mirelo-old-bytes-PID-N"):
// linked where it is unnamed, else copied. The name, or empty when nothing
// could be kept.
std::string KeepOldBytes(int backup, const std::string& folder, std::uint64_t size) {
    const std::string stem = folder + "/mirelo-old-bytes-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stem + std::to_string(attempt);
        if (::linkat(AT_FDCWD, TFdPath(backup).Text, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
        if (errno == EEXIST) continue;
        int copy = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (copy < 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        const TFdCloser closer{copy};
        if (CopyStart(backup, copy, size) == 0 && Sync(copy) == 0) return name;
        ::unlink(name.c_str());
        return {};
    }
    return {};
}

}  // namespace

void SetRestoreFailsForTesting(bool fails) { restoreFailsForTesting.store(fails); }

TFileResult RewriteInPlace(const TInPlaceRewrite& r) {
    // Held until the target is closed, after the last byte is synced.
    if (const int error = LockForRewrite(r.Target)) return {TFileStatus::WriteFailed, error};
    struct stat now {};
    if (::fstat(r.Target, &now) != 0) return {TFileStatus::WriteFailed, errno};
    const auto oldSize = static_cast<std::uint64_t>(now.st_size);
    const std::uint64_t newSize = r.Bytes != nullptr ? r.Bytes->size() : r.ScratchSize;
    // Reserve the blocks without changing the size. Where the filesystem
    // cannot (EOPNOTSUPP), the write goes on unreserved: a write that then
    // fails still gets the old bytes back.
    if (newSize > 0 && ::fallocate(r.Target, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(newSize)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return {TFileStatus::WriteFailed, errno};
    int error = 0;
    std::string backupFolder;
    int backup = MakeScratchFile(error, &backupFolder);
    if (backup < 0) return {TFileStatus::WriteFailed, error, backupFolder};
    const TFdCloser closer{backup};
    if ((error = CopyStart(r.OldBytes, backup, oldSize)) != 0) {
        // A read of the target fails there, and a file-size limit would stop
        // the output too; anything else is the scratch folder's.
        return {TFileStatus::WriteFailed, error, error == EIO || error == EFBIG ? std::string() : backupFolder};
    }
    // Measured once the old bytes' copy has taken its room.
    if ((error = RoomForCopyOnWrite(r.Target, newSize)) != 0) return {TFileStatus::WriteFailed, error};

    const TSignalsHeld held;
    if (r.Bytes == nullptr) {
        error = CopyStart(r.Scratch, r.Target, newSize);
    } else if (::lseek(r.Target, 0, SEEK_SET) != 0) {
        error = errno;
    } else {
        error = WriteAll(r.Target, r.Bytes->data(), r.Bytes->size());
    }
    if (error == 0 && ::ftruncate(r.Target, static_cast<off_t>(newSize)) != 0) error = errno;
    if (error == 0) error = Sync(r.Target);
    if (error == 0) return {};
    // Put the old bytes back; where even that fails (a filesystem that has
    // run out of room after all, a file-size limit below the old size), they
    // stay in a file of their own, and the user is told its name.
    int restored = restoreFailsForTesting.load() ? EIO : CopyStart(backup, r.Target, oldSize);
    if (restored == 0 && ::ftruncate(r.Target, static_cast<off_t>(oldSize)) != 0) restored = errno;
    if (restored == 0) restored = Sync(r.Target);
    TFileResult failed{TFileStatus::WriteFailed, error};
    if (restored != 0) failed.KeptOldBytes = KeepOldBytes(backup, backupFolder, oldSize);
    return failed;
}
