// Reads the input a piece at a time into one small buffer, so that an input
// of any size is read in bounded memory; the pieces are handed over as they
// arrive. An input that must be read twice (names not shortened: measured
// first, converted next; an encoding known only after more than the first
// piece) is read again from the file, or, when it comes through a pipe, from
// an unnamed temporary copy made on the first reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "conversion/ConvertLog.h"
#include "files/FileAccess.h"
#include "files/MappedFile.h"
#include "files/TemporaryFile.h"

class TInputFile {
public:
    TInputFile() = default;
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    // Empty path: standard input, which may be a pipe but must be open for
    // reading. A path that does not name a regular file is refused before it
    // is opened, so that a FIFO without a writer cannot block.
    TFileResult Open(const std::string& path);

    // The next piece of the input, empty at its end; valid until the next
    // call.
    TFileResult Next(std::string_view& piece);
    // Every piece from here to the end, each given to onPiece.
    TFileResult ReadRest(const std::function<void(std::string_view)>& onPiece);

    // Makes what is read, from the start, readable again by ReadAgain and
    // ReadAt: a regular file is read again where it is, anything else (a
    // pipe, a terminal) is copied aside as it is read. Call before the second
    // piece: the first, if read, is still at hand.
    TFileResult Keep();
    // The pieces from here on are not needed again: a copy stops growing.
    // What is kept so far stays readable.
    void StopKeeping() noexcept { keeping_ = false; }

    // After Keep: the bytes read so far once more, exactly as many as were
    // read (a file that grows meanwhile adds nothing here). Next then goes on
    // after them.
    TFileResult ReadAgain(const std::function<void(std::string_view)>& onPiece);

    // After Keep: `size` bytes from `offset` bytes after the start of the
    // input, within what has been kept. Returns 0 or the errno of the
    // failure.
    int ReadAt(std::uint64_t offset, char* into, std::size_t size) const;

    // Lets go of the input, before an output that may be the same file
    // replaces it (Windows cannot replace a file that is open).
    void Close() noexcept;

    // Reads from a temporary file of this program's own (at its start;
    // closed with this object) instead of opening one: a UTF-16 input's
    // UTF-8 copy, a UTF-16 output made in UTF-8 first.
    void ReadTemporaryFile(TTemporaryFile file) noexcept;
    // A failure to make, write or read a temporary file: the temporary
    // folder's, named in the result (not the input's).
    static TFileResult TemporaryFailure(int error, std::uint32_t systemError = 0);

    // A regular file mapped whole (see TMappedFile): `text` is the input
    // from where it started (a standard input may start inside its file),
    // to the file's size when it was opened. False where it cannot be
    // mapped; nothing is read then.
    bool MapWhole(TMappedFile& mapping, std::string_view& text);

    // The size of a regular file when opened; 0 for anything else.
    std::uint64_t SizeHint() const noexcept { return input_.SizeHint(); }

    // Which file the input is, when it is a regular file.
    const TFileIdentity& Identity() const noexcept { return input_.Identity(); }

private:
    TInputHandle input_;
    int fd_ = -1;
    std::unique_ptr<char[]> piece_;
    int againFd_ = -1;           // what ReadAgain and ReadAt read: the input or its copy
    std::uint64_t againAt_ = 0;  // where the input starts in it
    std::uint64_t size_ = 0;     // bytes read so far by Next
    bool keeping_ = false;       // Next copies what it reads to copy_
    TTemporaryFile copy_;        // the copy of an input that cannot be read twice
    TTemporaryFile own_;         // see ReadTemporaryFile
};

// Where the converter puts aside the parts of a UTF-8 speaker line it needs
// but will not hold when the input cannot be read again (TSetAside): a
// temporary file, made on the first bytes put aside.
class TSetAsideFile final : public TSetAside {
public:
    int Append(std::string_view bytes) override;
    int Read(std::uint64_t at, char* into, std::size_t size) override;
    int Clear() override;

private:
    TTemporaryFile file_;
};
