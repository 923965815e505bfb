#include "files/posix/InPlace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "files/FileAccessTesting.h"
#include "files/posix/Descriptors.h"
#include "files/posix/Signals.h"
#include "files/TemporaryFile.h"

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

// The old bytes' copy: an unnamed file, in the target's folder where it can
// be made there (the target's own filesystem: a name can later be linked to
// it without needing room), else in the temporary folder.
struct TOldBytesCopy {
    int Beside = -1;           // unnamed in the target's folder
    TTemporaryFile Temporary;  // or else a temporary file
    int Folder = -1;           // where it is, for linking a name to it
    std::string FolderName;    // the same, for the user
    int Fd() const noexcept { return Beside >= 0 ? Beside : Temporary.Descriptor(); }
    ~TOldBytesCopy() {
        CloseFd(Beside);
        CloseFd(Folder);
    }
};

// Copies the old bytes into an unnamed file in the target's folder; 0 or
// the errno of the failure. `measured`: synced, so that the room it takes
// shows in the free room measured next (blocks not yet allocated do not).
int CopyBesideTarget(const TInPlaceRewrite& r, std::uint64_t size, bool measured, TOldBytesCopy& copy) {
    if (r.Folder < 0 || !UnnamedFilesAllowed()) return EOPNOTSUPP;
    copy.Beside = ::openat(r.Folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (copy.Beside < 0) return errno;
    int error = CopyStart(r.OldBytes, copy.Beside, size);
    if (error == 0 && measured) error = Sync(copy.Beside);
    if (error != 0) {
        CloseFd(copy.Beside);  // no room there: its blocks go at once
        return error;
    }
    copy.Folder = ::fcntl(r.Folder, F_DUPFD_CLOEXEC, 0);
    copy.FolderName = std::string(r.FolderName);
    return 0;
}

// The same in the temporary folder, whose name `where` then is.
int CopyToTemporaryFolder(const TInPlaceRewrite& r, std::uint64_t size, TOldBytesCopy& copy, std::string& where) {
    TMadeTemporaryFile made = MakeTemporaryFile();
    where = made.Folder;
    if (!made.File.IsOpen()) return made.Errno;
    if (const int error = CopyStart(r.OldBytes, made.File.Descriptor(), size)) return error;
    copy.Temporary = std::move(made.File);
    copy.FolderName = where;
    copy.Folder = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return 0;
}

// Copies the old bytes aside: beside the target (its own filesystem, where
// a name can later be linked without needing room) or in the temporary
// folder, the latter first on a filesystem that writes out of place, where
// a copy beside the target would take the room the rewrite needs. 0 or the
// errno of the failure, with `where` the temporary folder when the copy
// could be made nowhere (the target's folder fails silently: a folder the
// user cannot write in is normal).
int CopyOldBytes(const TInPlaceRewrite& r, std::uint64_t size, bool outOfPlace, TOldBytesCopy& copy,
                 std::string& where) {
    int error = 0;
    if (!outOfPlace) {
        error = CopyBesideTarget(r, size, false, copy);
        // A read of the target that fails is no better elsewhere.
        if (error == 0 || error == EIO) return error;
    }
    error = CopyToTemporaryFolder(r, size, copy, where);
    if (error == 0 || error == EIO || !outOfPlace) return error;
    const std::string temporary = where;
    if (CopyBesideTarget(r, size, true, copy) == 0) return 0;
    where = temporary;
    return error;
}

// "mirelo-old-bytes-" and 16 random hexadecimal digits: a name another user
// cannot foresee (the process id is public), so cannot take first.
bool OldBytesName(std::string& name) {
    unsigned char random[8] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return false;
    static constexpr char kDigits[] = "0123456789abcdef";
    name = "mirelo-old-bytes-";
    for (const unsigned char byte : random) {
        name += kDigits[byte >> 4];
        name += kDigits[byte & 0xF];
    }
    return true;
}

// Gives the old bytes' copy a name in its folder: linked where it is
// unnamed, else copied into a file made for it. Neither linkat nor O_EXCL
// goes through a name that exists (a planted symlink included): such a
// name is passed over for another. The full name, or empty when none could
// be given.
std::string NameOldBytes(const TOldBytesCopy& copy, std::uint64_t size) {
    if (copy.Folder < 0) return {};
    // On the disk before it has a name, where the disk can: a name that
    // a crash would leave showing less is still better than none.
    [[maybe_unused]] const int synced = Sync(copy.Fd());
    // A random name is taken only by chance or by a folder that answers
    // EEXIST to everything; the bound is for the latter.
    constexpr int kTries = 1000;
    std::string name;
    for (int attempt = 0; attempt < kTries && OldBytesName(name); ++attempt) {
        if (::linkat(AT_FDCWD, TFdPath(copy.Fd()).Text, copy.Folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return copy.FolderName + "/" + name;
        if (errno == EEXIST) continue;
        // A temporary file that had a name, already removed, cannot be
        // linked again.
        int kept = ::openat(copy.Folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (kept < 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        const TFdCloser closer{kept};
        if (CopyStart(copy.Fd(), kept, size) == 0 && Sync(kept) == 0) return copy.FolderName + "/" + name;
        ::unlinkat(copy.Folder, name.c_str(), 0);
        return {};
    }
    return {};
}

// Gives back the blocks that fallocate reserved past the end of the file
// when the rewrite does not go through: on ext4 they stay allocated,
// across remounts, until the file is cut. A truncation to the size the
// file has frees them there (measured; a hole punched past the end frees
// nothing, ext4 stops punching at the end of the file). Only done when
// blocks were added, and the times are put back, so that a refused
// rewrite changes nothing anyone sees but the change time.
void GiveBackReservation(int target, const struct stat& before) {
    struct stat now {};
    if (::fstat(target, &now) != 0 || now.st_blocks <= before.st_blocks) return;
    if (::ftruncate(target, now.st_size) != 0) return;
    const struct timespec times[2] = {{0, UTIME_OMIT}, now.st_mtim};
    ::futimens(target, times);
}

}  // namespace

void SetRestoreFailsForTesting(bool fails) { restoreFailsForTesting.store(fails); }

TFileResult RewriteInPlace(const TInPlaceRewrite& r) {
    // Held until the target is closed, after the last byte is synced.
    if (const int error = LockForRewrite(r.Target)) return {TFileStatus::WriteFailed, error};
    struct stat now {};
    if (::fstat(r.Target, &now) != 0) return {TFileStatus::WriteFailed, errno};
    const auto oldSize = static_cast<std::uint64_t>(now.st_size);
    const std::uint64_t newSize = r.Bytes != nullptr ? r.Bytes->size() : r.GatheredSize;
    // Reserve the blocks without changing the size. Where the filesystem
    // cannot (EOPNOTSUPP), the write goes on unreserved: a write that then
    // fails still gets the old bytes back. Reserved before the old bytes'
    // copy, which may take room on the same filesystem.
    if (newSize > 0 && ::fallocate(r.Target, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(newSize)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        const int error = errno;
        GiveBackReservation(r.Target, now);
        return {TFileStatus::WriteFailed, error};
    }
    // The old bytes are copied aside before the first byte changes; with
    // no copy anywhere, nothing is changed.
    TOldBytesCopy backup;
    std::string failedFolder;
    struct statfs filesystem {};
    const bool outOfPlace = ::fstatfs(r.Target, &filesystem) == 0 && WritesOutOfPlace(filesystem);
    if (int error = CopyOldBytes(r, oldSize, outOfPlace, backup, failedFolder); error != 0) {
        GiveBackReservation(r.Target, now);
        // A read of the target fails there, and a file-size limit would stop
        // the output too; anything else is the temporary folder's.
        TFileResult refused{TFileStatus::WriteFailed, error};
        if (error != EIO && error != EFBIG) {
            refused.TemporaryFolder = failedFolder;
            refused.OldBytes = TFileResult::TOldBytes::NoCopy;
        }
        return refused;
    }
    // Measured once the old bytes' copy has taken its room.
    if (const int error = RoomForCopyOnWrite(r.Target, newSize); error != 0) {
        GiveBackReservation(r.Target, now);
        return {TFileStatus::WriteFailed, error};
    }

    const TSignalsHeld held;
    int error = 0;
    if (r.Bytes == nullptr) {
        error = CopyStart(r.Gathered, r.Target, newSize);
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
    // stay in a file of their own, and the user is told its name, or that
    // none could be given.
    int restored = restoreFailsForTesting.load() ? EIO : CopyStart(backup.Fd(), r.Target, oldSize);
    if (restored == 0 && ::ftruncate(r.Target, static_cast<off_t>(oldSize)) != 0) restored = errno;
    if (restored == 0) restored = Sync(r.Target);
    TFileResult failed{TFileStatus::WriteFailed, error};
    if (restored != 0) {
        GiveBackReservation(r.Target, now);
        failed.OldBytesCopy = NameOldBytes(backup, oldSize);
        failed.OldBytes = failed.OldBytesCopy.empty() ? TFileResult::TOldBytes::Lost : TFileResult::TOldBytes::InCopy;
    }
    return failed;
}
