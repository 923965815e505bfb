// Reading a file without ever blocking, and saving a file's new contents
// without losing the old ones: the one way in and out for the window's Load
// and Save and for the command line's input and -o.
//
// The save contract (both savers, every filesystem): an existing file is,
// after any failure or signal, either its old bytes or its new bytes; when
// that cannot be guaranteed up front, nothing is touched and the caller is
// told why. In detail:
// - A path resolves as the kernel resolves it for open(): symlinks are
//   followed with the kernel's protections (fs.protected_symlinks and
//   fs.protected_regular apply), and a dangling link creates its target.
// - Nothing is replaced that the user could not open for writing: the target
//   is opened for writing first, as a shell redirection opens it (without
//   truncating it), so modes, ACLs and root's rights decide as they do there.
// - An existing target that is not a regular file is never replaced: with
//   TSpecialTarget::WriteInto the bytes go into it as a shell redirection
//   sends them; with Refuse it is refused without being opened, so a FIFO
//   never blocks.
// - The file keeps its identity: hard links go on showing the new bytes, and
//   owner, group, mode, extended attributes and ACLs stay. The new contents
//   are written to an unnamed file in the target's folder and renamed over
//   the target when the file has one link and all of that can be given to
//   the new file; otherwise (more links, a folder that is not writable, an
//   owner, group, mode or attribute that cannot be given) the target is
//   rewritten in place.
// - A new target is made unnamed too and gets its name only at Commit: a
//   failure or a signal leaves no file at the name, not even an empty one.
// - A failure at any point leaves the old bytes, is reported, and leaves no
//   temporary file. The new file has no name until the very end (O_TMPFILE):
//   it is linked under a short name and renamed over the target at once,
//   with signals held in between. Where the filesystem cannot make unnamed
//   files it gets a short name that fits wherever the target's fits, removed
//   on every signal whose default action ends the program. SIGXFSZ is
//   ignored, so a file-size limit is a write error. The file and then its
//   folder are synced.
// - Writing in place: the target is locked (an open file description lock,
//   or flock) for the whole rewrite, so that two writers run one after the
//   other and the file ends as one whole output; the room is made sure of
//   before the first byte changes (fallocate; on a filesystem that writes
//   out of place, such as btrfs, free room for all the new bytes); the old
//   bytes are copied before the first byte changes to an unnamed file in
//   the target's folder (its own filesystem) or else the temporary folder
//   (memory stays bounded; no copy anywhere refuses the rewrite, with
//   nothing changed) and put back if writing fails; every block reserved
//   past the old end is given back when the rewrite is refused or fails;
//   and every signal whose default action ends the program is held for the
//   whole process, whichever thread it reaches, until the file is whole
//   again (only SIGKILL cannot wait). Where even putting the old bytes back
//   fails, their copy gets a name no one can guess or plant (a random
//   suffix, never through an existing name or link), which the result
//   gives (TFileResult::OldBytesCopy); if not even that can be, the result
//   says they are lost (TFileResult::OldBytes).
//
// On Windows the same holds with the system's own calls (files/windows/):
// the new file has a short random name beside the target, marked for
// deletion while it is written, and is renamed over the target at Commit;
// an in-place rewrite holds LockFileEx; console control events take the
// place of signals.
//
// Results, not messages: the window and the command line turn a status into
// the user's text. Paths are the system's narrow names on POSIX (bytes) and
// UTF-8 on Windows (WideNames.h turns them into the system's UTF-16).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

enum class TFileStatus : unsigned char {
    Ok,
    CannotOpen,      // the input is missing, unreadable, closed or fails while read
    NotRegularFile,  // a folder, FIFO or device where a regular file must be
    TooLarge,        // the input is larger than the caller's limit
    OutOfMemory,     // the input does not fit in memory
    CannotCreate,    // the output cannot be opened or created for writing
    WriteFailed,     // writing, syncing or replacing failed; the old bytes stay
    SameFile,        // the output is the very file being read
};

// What an operation gave: a status and the system's reason (an errno value,
// 0 when there is none, and on Windows the system's code too).
struct [[nodiscard]] TFileResult {
    TFileStatus Status = TFileStatus::Ok;
    int Errno = 0;
    // The temporary folder, when the failure happened there and not at the
    // file the caller named (a full or unwritable TMPDIR).
    std::string TemporaryFolder = {};
    // Where the old bytes were kept when writing in place failed and they
    // could not be put back: the file then holds neither, and the user must
    // be told this name.
    std::string OldBytesCopy = {};
    // What became of the old bytes of a rewrite in place that did not
    // succeed, when there is more to say than the status.
    enum class TOldBytes : unsigned char {
        InTheFile,  // the file holds them (or nothing was rewritten)
        NoCopy,     // no copy of them could be made, so nothing was changed
        InCopy,     // the file holds neither; they are in OldBytesCopy
        Lost,       // the file holds neither, and their copy could get no name
    };
    TOldBytes OldBytes = TOldBytes::InTheFile;
    // On Windows, the system's own error code (GetLastError) when the
    // failure came from a system call, so that a window can give the
    // system's own words for it; 0 otherwise, and always elsewhere.
    std::uint32_t SystemError = 0;

    bool Ok() const noexcept { return Status == TFileStatus::Ok; }
};

// Which file an open descriptor is, for telling that two names or
// descriptors are one file.
struct TFileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    bool Known = false;

    bool SameFileAs(const TFileIdentity& other) const noexcept {
        return Known && other.Known && Device == other.Device && Inode == other.Inode;
    }
};

// ---- Reading ----------------------------------------------------------------

struct [[nodiscard]] TReadResult {
    TFileResult Result;
    std::string Bytes;  // every byte of the file when Result is Ok, else empty
};

// Reads a whole regular file (symlinks followed). Anything else is refused
// before it is opened, so a FIFO without a writer cannot block; a file larger
// than maxBytes is TooLarge.
TReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes);

// An input opened for streaming; closes what it opened.
class TInputHandle {
public:
    TInputHandle() = default;
    // What OpenInput opened: a descriptor it owns (closes) or borrows.
    TInputHandle(int descriptor, bool owned, std::uint64_t sizeHint, const TFileIdentity& identity) noexcept
        : descriptor_(descriptor), owned_(owned), sizeHint_(sizeHint), identity_(identity) {}
    TInputHandle(TInputHandle&& other) noexcept
        : descriptor_(std::exchange(other.descriptor_, -1)),
          owned_(std::exchange(other.owned_, false)),
          sizeHint_(other.sizeHint_),
          identity_(other.identity_) {}
    TInputHandle& operator=(TInputHandle&& other) noexcept {
        if (this != &other) {
            if (owned_) Close(descriptor_);
            descriptor_ = std::exchange(other.descriptor_, -1);
            owned_ = std::exchange(other.owned_, false);
            sizeHint_ = other.sizeHint_;
            identity_ = other.identity_;
        }
        return *this;
    }
    TInputHandle(const TInputHandle&) = delete;
    TInputHandle& operator=(const TInputHandle&) = delete;
    ~TInputHandle() {
        if (owned_) Close(descriptor_);
    }

    int Descriptor() const noexcept { return descriptor_; }               // -1 when nothing is open
    std::uint64_t SizeHint() const noexcept { return sizeHint_; }         // bytes expected, 0 unknown
    const TFileIdentity& Identity() const noexcept { return identity_; }  // known for a regular file

private:
    static void Close(int descriptor) noexcept;  // the platform's own close

    int descriptor_ = -1;
    bool owned_ = false;
    std::uint64_t sizeHint_ = 0;
    TFileIdentity identity_;
};

struct [[nodiscard]] TOpenResult {
    TFileResult Result;
    TInputHandle Input;
};

// Empty path: standard input, which may be a pipe; closed or not open for
// reading, it is CannotOpen (EBADF), never an empty log. A path must name a
// regular file, checked before it is opened and again once it is open.
TOpenResult OpenInput(const std::string& path);

// Reading an open input (a descriptor OpenInput gave, or a temporary file)
// a piece at a time, and again where it can be read again.
// The next bytes at the descriptor's position, at most `room`: `got` is 0 at
// the end. 0 or the errno; what the system asks to retry is retried.
int ReadSome(int descriptor, char* into, std::size_t room, std::size_t& got);
// `size` bytes from `at`, the descriptor's position left where it was
// (a regular input read again may still be read on): 0 or the errno, EIO
// when the file ends before them (cut short since it was first read).
int ReadAt(int descriptor, std::uint64_t at, char* into, std::size_t size);
// Where the descriptor of a regular file stands; -1 for anything that
// cannot be read again where it is (a pipe, a terminal).
std::int64_t RegularFilePosition(int descriptor);
// Cuts the regular file open at descriptor back to its first `size` bytes
// and writes on from there: 0 or the errno. For output a run may take back
// (its own new file), never for a file it was handed.
int CutBackTo(int descriptor, std::int64_t size);
// Whether the descriptor is the null device, which keeps nothing it is given.
bool IsNullDevice(int descriptor);

// Which file a name is now, when it names a regular file (symlinks
// followed); unknown otherwise (absent, a folder, a FIFO), found without
// opening anything that could block. For telling, before anything is
// written, that an output's name is one of the inputs.
TFileIdentity IdentityOfFile(const std::string& path);

// The identity of standard output when it is a regular file, else unknown:
// output to the very file being read is refused before anything is written.
TFileIdentity StandardOutputFile();

// ---- Saving -----------------------------------------------------------------

enum class TSpecialTarget : unsigned char {
    Refuse,     // a FIFO, device or folder at the name is NotRegularFile
    WriteInto,  // written into as a shell redirection would (a folder fails)
};

// Writes a file's new contents under the save contract above: Open, Write
// (or write to Descriptor() directly) and Commit. Destroyed without a
// successful Commit, it leaves the old file as it was and no other file.
class TFileSaver {
public:
    TFileSaver();
    TFileSaver(const TFileSaver&) = delete;
    TFileSaver& operator=(const TFileSaver&) = delete;
    ~TFileSaver();

    TFileResult Open(const std::string& path, TSpecialTarget special);
    TFileResult Write(std::string_view bytes);
    TFileResult Commit();

    // Where the new bytes go (an unnamed file, a temporary file for writing
    // in place, or a FIFO or device itself), for a caller that writes them.
    int Descriptor() const noexcept;
    // The target as it was opened.
    const TFileIdentity& Target() const noexcept;
    // True when the target will be rewritten in place at Commit.
    bool InPlace() const noexcept;
    // A failure to write to Descriptor(): in place, the new bytes go to a
    // temporary file, so the failure names the temporary folder.
    TFileResult WriteFailure(int error) const;

    struct TState;

private:
    friend TFileResult SaveFile(const std::string& path, std::string_view bytes);
    std::unique_ptr<TState> state_;
};

// Open, Write and Commit in one, refusing anything but a regular file at the
// name: the window's Save.
TFileResult SaveFile(const std::string& path, std::string_view bytes);

// Writes all of bytes to a descriptor at its position (a file being saved,
// standard output, a pipe), retrying what the system asks to retry; a write
// that takes nothing is a full disk. The one loop every writer of the
// program uses, so that each failure carries the system's own reason.
TFileResult WriteAllBytes(int descriptor, std::string_view bytes);

// Installs the cleanup on every signal whose default action ends the program
// (only where that default is still in force) and ignores SIGXFSZ. TFileSaver
// does it on every Open; a program may call it earlier. On Windows it is
// a console control handler (Ctrl+C, closing the console, logoff, shutdown).
void PrepareSignalsForSaving();
