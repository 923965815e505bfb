// The POSIX (Linux) side of the saver: opening the target as a shell
// redirection would, and choosing between replacing it by rename
// (RenameReplace) and rewriting it in place (InPlace).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include "files/posix/Descriptors.h"
#include "files/posix/InPlace.h"
#include "files/posix/RenameReplace.h"
#include "files/SaverSystem.h"
#include "files/TemporaryFile.h"

namespace {

class TPosixSaver final : public TSaverSystem {
public:
    ~TPosixSaver() override { Discard(false); }

    TFileResult Open(const std::string& path, TSpecialTarget special, TSaveMode& mode,
                     TFileIdentity& identity) override;
    TSaverOutputs Outputs() const noexcept override { return {target_, fresh_.Descriptor(), newBytes_.Descriptor()}; }
    int WriteAll(int descriptor, std::string_view bytes) override {
        return ::WriteAll(descriptor, bytes.data(), bytes.size());
    }
    TFileResult CloseDirect() override {
        if (::close(std::exchange(target_, -1)) != 0) return {TFileStatus::WriteFailed, errno};
        return {};
    }
    TFileResult Replace() override { return created_ ? fresh_.Create(name_) : fresh_.Replace(name_); }
    TFileResult RewriteInPlace(const std::string_view* bytes) override {
        TInPlaceRewrite rewrite{target_, oldBytes_, folder_, folderName_, bytes, newBytes_.Descriptor(), 0};
        // Bytes written to the temporary file directly count too.
        if (bytes == nullptr) {
            const off_t end = ::lseek(newBytes_.Descriptor(), 0, SEEK_END);
            if (end < 0) return {TFileStatus::WriteFailed, errno};
            rewrite.GatheredSize = static_cast<std::uint64_t>(end);
        }
        return ::RewriteInPlace(rewrite);
    }
    std::string TemporaryFolder() const override { return temporaryFolder_; }
    void Discard(bool committed) noexcept override;

private:
    bool LocateTarget();
    bool MountedOver() const;
    TFileResult OpenNew(const std::string& path, TSaveMode& mode);

    int target_ = -1;              // the target, opened for writing
    struct stat targetInfo_ {};    // as it was when opened
    bool created_ = false;         // the target did not exist: the new file gets its name
    int folder_ = -1;              // the target's folder, -1 when unknown
    std::string folderName_;       // folder_ as the kernel named it, when located
    std::string name_;             // the target's name in folder_
    TNewFile fresh_;               // the new file, renamed over the target at the end
    bool madeEmpty_ = false;       // the open made an empty file at the name (a dangling link's target)
    std::string temporaryFolder_;  // where newBytes_ is
    TTemporaryFile newBytes_;      // the new bytes, before being written in place
    int oldBytes_ = -1;            // the target opened for reading, to copy its old bytes aside
};

void TPosixSaver::Discard(bool committed) noexcept {
    fresh_.Drop();
    newBytes_.Close();
    CloseFd(oldBytes_);
    if (madeEmpty_ && !committed && folder_ >= 0) {
        // The open made an empty file at the name; it goes again, unless
        // the name has meanwhile been given to another file.
        struct stat now {};
        if (::fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, targetInfo_) &&
            now.st_size == 0)
            ::unlinkat(folder_, name_.c_str(), 0);
    }
    created_ = madeEmpty_ = false;
    CloseFd(target_);
    CloseFd(folder_);
}

// Finds the folder and name of the open target as the kernel sees them, so
// that symlinks are never resolved here: the name the kernel gives must lead
// to the very file that was opened.
bool TPosixSaver::LocateTarget() {
    const TFdPath fdPath(target_);
    std::vector<char> real(PATH_MAX + 1);
    const ssize_t length = ::readlink(fdPath.Text, real.data(), real.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= real.size() || real[0] != '/') return false;
    const std::string full(real.data(), static_cast<std::size_t>(length));
    const std::size_t slash = full.rfind('/');
    const std::string folder = slash == 0 ? std::string("/") : full.substr(0, slash);
    name_ = full.substr(slash + 1);
    if (name_.empty()) return false;
    folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return false;
    struct stat there {};
    if (::fstatat(folder_, name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(there, targetInfo_)) {
        CloseFd(folder_);
        return false;
    }
    folderName_ = folder;
    return true;
}

// True when the target is the root of a mount of its own (a file bind-mounted
// over the name): its mount differs from its folder's.
bool TPosixSaver::MountedOver() const {
    struct statx target {
    }, folder{};
    if (::statx(target_, "", AT_EMPTY_PATH, STATX_MNT_ID, &target) != 0 ||
        ::statx(folder_, "", AT_EMPTY_PATH, STATX_MNT_ID, &folder) != 0 || (target.stx_mask & STATX_MNT_ID) == 0 ||
        (folder.stx_mask & STATX_MNT_ID) == 0)
        return false;
    return target.stx_mnt_id != folder.stx_mnt_id;
}

TFileResult TPosixSaver::Open(const std::string& path, TSpecialTarget special, TSaveMode& mode,
                              TFileIdentity& identity) {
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
        target_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
        if (target_ < 0) return {TFileStatus::CannotCreate, errno};
        if (::fstat(target_, &targetInfo_) == 0) identity = IdentityOf(targetInfo_);
        mode = TSaveMode::Direct;
        return {};
    }

    // A new file is made unnamed in the folder and gets its name only at
    // Commit: a signal or a failure leaves no file behind, not even empty.
    if (!existed) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0 && errno == ENOENT) return OpenNew(path, mode);
    }

    // Opened for writing as a shell redirection opens it, less the
    // truncation: the kernel follows links with its protections, checks the
    // user's right to write (mode, ACLs, root), and creates a missing file
    // (a dangling link's target too).
    target_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
    if (target_ < 0) return {TFileStatus::CannotCreate, errno};
    if (::fstat(target_, &targetInfo_) != 0) return {TFileStatus::CannotCreate, errno};
    identity = IdentityOf(targetInfo_);
    const int flags = ::fcntl(target_, F_GETFL);
    if (flags >= 0) ::fcntl(target_, F_SETFL, flags & ~O_NONBLOCK);
    if (!S_ISREG(targetInfo_.st_mode)) {
        // The name changed into something else since it was looked at.
        if (special == TSpecialTarget::Refuse) return {TFileStatus::NotRegularFile, 0};
        mode = TSaveMode::Direct;
        return {};
    }
    madeEmpty_ = !existed;

    // A file mounted over the name (a bind mount) cannot be renamed over
    // (EBUSY): it is written into, in place, as a redirection would.
    const bool located = LocateTarget() && !MountedOver();
    if (located && targetInfo_.st_nlink == 1 && fresh_.Make(folder_, 0600)) {
        if (GiveIdentity(target_, targetInfo_, fresh_.Descriptor())) {
            mode = TSaveMode::Rename;
            return {};
        }
        fresh_.Drop();
    }
    // Writing in place needs the old bytes, to put them back: the same file
    // opened again for reading (the user may lack the right to read it).
    oldBytes_ = ::open(TFdPath(target_).Text, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat reopened {};
    if (oldBytes_ < 0 || ::fstat(oldBytes_, &reopened) != 0 || !SameFile(reopened, targetInfo_))
        return {TFileStatus::CannotCreate, oldBytes_ < 0 ? errno : ESTALE};
    TMadeTemporaryFile made = MakeTemporaryFile();
    temporaryFolder_ = made.Folder;
    if (!made.File.IsOpen()) return {TFileStatus::CannotCreate, made.Errno, temporaryFolder_};
    newBytes_ = std::move(made.File);
    mode = TSaveMode::InPlace;
    return {};
}

TFileResult TPosixSaver::OpenNew(const std::string& path, TSaveMode& mode) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name_.empty() || name_ == "." || name_ == "..") return {TFileStatus::CannotCreate, EISDIR};
    folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return {TFileStatus::CannotCreate, errno};
    // Made as open(O_CREAT, 0666) would make it: the umask or the folder's
    // default ACL decides its mode, the kernel its owner and group.
    if (!fresh_.Make(folder_, 0666)) return {TFileStatus::CannotCreate, errno};
    created_ = true;
    mode = TSaveMode::Rename;
    return {};
}

}  // namespace

std::unique_ptr<TSaverSystem> MakeSaverSystem() { return std::make_unique<TPosixSaver>(); }
