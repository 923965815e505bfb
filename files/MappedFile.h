// A regular input file mapped read-only, whole, so that a big log is cut
// into pieces and converted where the page cache holds it: no read copies
// it into a buffer first, and the pieces go to the cores as they lie.
//
// A file that becomes shorter while it is mapped would end the program
// with SIGBUS at the first page past its new end. The handler maps zeros
// over the rest of the mapping instead and marks it shrunk: the caller,
// which looks at Shrank() before it writes a piece's output, stops and
// says the file changed, and nothing read from those zeros is written. A
// fault anywhere else goes on to the handler that was there before (the
// saver's cleanup), as if this one were not there.
//
// Pages done with are let go of (Release), so that what the process holds
// of the file stays the pieces in flight. Where a file cannot be mapped
// (Windows, a filesystem that refuses, more mappings at once than the
// handler keeps), Map fails and the caller reads the file instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class TMappedFile {
public:
    TMappedFile() = default;
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;
    ~TMappedFile();

    // Maps `size` bytes of the regular file open at descriptor from its
    // start. False when it cannot be mapped.
    bool Map(int descriptor, std::uint64_t size);

    std::string_view Bytes() const noexcept { return {begin_, size_}; }

    // The pages that lie wholly within `done`, a part of Bytes(), are not
    // needed again for now (they are read in again if they are).
    void Release(std::string_view done) const noexcept;

    // A page past the file's end was touched: the file shrank since it was
    // mapped, and what was read from there is zeros.
    bool Shrank() const noexcept;

private:
    const char* begin_ = nullptr;
    std::size_t size_ = 0;
    int slot_ = -1;  // its place among the mappings the handler knows
};

// Gives the pages that lie wholly within [begin, begin + size) of memory this
// process allocated back to the system while the allocation stays: they read
// as zeros when touched again. Where the system cannot, nothing happens.
void ReleasePages(char* begin, std::size_t size) noexcept;
