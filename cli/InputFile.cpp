/*
 * Reads an input in pieces of up to 256 KiB through one reused buffer and keeps what a second
 * reading needs. Open or ReadTemporaryFile sets the descriptor, Next reads on and counts the bytes
 * in size_, and Keep decides where ReadAgain and ReadAt look: in the same file, or in a temporary
 * copy that Next extends from then on. Because size_ tells how far Next has come, the input's
 * start is found by subtracting it from the file's current position. The set-aside file at the end
 * shares none of this state.
 */
#include "cli/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

// Small enough to be converted while still in the processor's cache.
constexpr std::size_t kReadPiece = std::size_t{256} << 10;

}  // namespace

void TInputFile::ReadTemporaryFile(TTemporaryFile file) noexcept {
    own_ = std::move(file);
    fd_ = own_.Descriptor();
}

TFileResult TInputFile::TemporaryFailure(int error, std::uint32_t systemError) {
    TFileResult failure{TFileStatus::CannotOpen, error, TemporaryFolderName()};
    failure.SystemError = systemError;
    return failure;
}

void TInputFile::Close() noexcept {
    input_ = TInputHandle();
    fd_ = -1;
    // A copy outlives the input, so ReadAgain and ReadAt still work from it after Close; a file
    // that was to be read again in place is gone with its descriptor.
    if (againFd_ != copy_.Descriptor()) againFd_ = -1;
}

TFileResult TInputFile::Open(const std::string& path) {
    TOpenResult opened = OpenInput(path);
    if (!opened.Result.Ok()) return opened.Result;
    input_ = std::move(opened.Input);
    fd_ = input_.Descriptor();
    return {};
}

TFileResult TInputFile::Keep() {
    // A regular file at a known offset is read again where it is; anything
    // else is copied aside as it is read, from the piece at hand on.
    if (const std::int64_t at = RegularFilePosition(fd_); at >= 0) {
        againFd_ = fd_;
        // The position already lies past what Next has read: a standard input that began at 100
        // stands at 262244 after a first piece of 262144 bytes, and the subtraction gives 100
        // again.
        againAt_ = static_cast<std::uint64_t>(at) - size_;
        return {};
    }
    TMadeTemporaryFile made = MakeTemporaryFile();
    if (!made.File.IsOpen()) return TemporaryFailure(made.Errno, made.SystemError);
    copy_ = std::move(made.File);
    againFd_ = copy_.Descriptor();
    keeping_ = true;
    // piece_ holds the latest piece while size_ counts all of them, so the two agree only while at
    // most one piece has been read.
    if (size_ > 0)
        if (const TFileResult written = WriteAllBytes(copy_.Descriptor(), std::string_view(piece_.get(), size_));
            !written.Ok())
            return TemporaryFailure(written.Errno, written.SystemError);
    return {};
}

TFileResult TInputFile::Next(std::string_view& piece) {
    if (!piece_) piece_.reset(new char[kReadPiece]);
    std::size_t got = 0;
    if (const int error = ReadSome(fd_, piece_.get(), kReadPiece, got))
        // Reading back a temporary file of this program's own fails there.
        return own_.IsOpen() && fd_ == own_.Descriptor() ? TemporaryFailure(error)
                                                         : TFileResult{TFileStatus::CannotOpen, error};
    piece = std::string_view(piece_.get(), got);
    // While keeping, the copy is written before size_ grows, so size_ counts no byte that the copy
    // lacks.
    if (keeping_)
        if (const TFileResult written = WriteAllBytes(copy_.Descriptor(), piece); !written.Ok())
            return TemporaryFailure(written.Errno, written.SystemError);
    size_ += piece.size();
    return {};
}

TFileResult TInputFile::ReadRest(const std::function<void(std::string_view)>& onPiece) {
    for (;;) {
        std::string_view piece;
        if (const TFileResult read = Next(piece); !read.Ok()) return read;
        if (piece.empty()) return {};
        onPiece(piece);
    }
}

TFileResult TInputFile::ReadAgain(const std::function<void(std::string_view)>& onPiece) {
    const std::uint64_t size = size_;
    for (std::uint64_t done = 0; done < size;) {
        // For 600000 bytes this asks for 262144, 262144 and 75712. The buffer is the one Next
        // fills, so a piece obtained from Next is overwritten here.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadPiece, size - done));
        if (const int error = ReadAt(done, piece_.get(), want))
            return copy_.IsOpen() && againFd_ == copy_.Descriptor() ? TemporaryFailure(error)
                                                                    : TFileResult{TFileStatus::CannotOpen, error};
        done += want;
        onPiece(std::string_view(piece_.get(), want));
    }
    return {};
}

bool TInputFile::MapWhole(TMappedFile& mapping, std::string_view& text) {
    const std::int64_t at = RegularFilePosition(fd_);
    // The size below comes from input_, which does not describe own_, so a temporary file is left
    // to Next.
    if (at < 0 || own_.IsOpen()) return false;
    const auto start = static_cast<std::uint64_t>(at) - size_;
    const std::uint64_t size = SizeHint();
    if (size <= start || !mapping.Map(fd_, size)) return false;
    text = mapping.Bytes().substr(static_cast<std::size_t>(start));
    return true;
}

int TInputFile::ReadAt(std::uint64_t offset, char* into, std::size_t size) const {
    return ::ReadAt(againFd_, againAt_ + offset, into, size);
}

int TSetAsideFile::Append(std::string_view bytes) {
    if (!file_.IsOpen()) {
        TMadeTemporaryFile made = MakeTemporaryFile();
        if (!made.File.IsOpen()) return made.Errno;
        file_ = std::move(made.File);
    }
    return WriteAllBytes(file_.Descriptor(), bytes).Errno;
}

int TSetAsideFile::Read(std::uint64_t at, char* into, std::size_t size) {
    // Reading nothing succeeds even before a file exists; asking for bytes when none were put
    // aside is an I/O error.
    if (size == 0) return 0;
    return file_.IsOpen() ? ::ReadAt(file_.Descriptor(), at, into, size) : EIO;
}

int TSetAsideFile::Clear() { return file_.IsOpen() ? file_.Empty() : 0; }
