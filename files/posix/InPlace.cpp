#include "InPlace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Descriptors.h"
#include "Scratch.h"
#include "Signals.h"

namespace {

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

}  // namespace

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
    int backup = MakeScratchFile(error);
    if (backup < 0) return {TFileStatus::WriteFailed, error};
    const TFdCloser closer{backup};
    if ((error = CopyStart(r.OldBytes, backup, oldSize)) != 0) return {TFileStatus::WriteFailed, error};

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
    // Put the old bytes back. A file-size limit lower than the old size
    // would stop this too: nothing more can be done then.
    CopyStart(backup, r.Target, oldSize);
    [[maybe_unused]] const int truncated = ::ftruncate(r.Target, static_cast<off_t>(oldSize));
    Sync(r.Target);
    return {TFileStatus::WriteFailed, error};
}
