// Where the converter finds the bytes of a field it does not hold: a name or
// time field of a speaker line can be far longer than is worth holding, and is
// then read again from the input (TReadBack) or, for a stream that cannot be
// read again, set aside (TSetAside) and read from there when it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

// Reads `size` bytes of the input again, from `offset` bytes after its
// start, into `into`; returns 0, or the errno of the failure. A stream whose
// names can be wider than it likes to hold gives one, so that a name is
// written from the input instead of being held (see TLogConverter).
using TReadBack = std::function<int(std::uint64_t offset, char* into, std::size_t size)>;

// Bytes set aside for a stream that cannot be read again: the parts of a
// UTF-8 speaker line that its name field needs but that are too many to hold
// (a name of characters of no width, U+200B or combining marks, is cut only
// where its columns reach the width, so all of it may be needed). Each call
// returns 0 or an errno.
class TSetAside {
public:
    virtual ~TSetAside() = default;
    virtual int Append(std::string_view bytes) = 0;
    virtual int Read(std::uint64_t at, char* into, std::size_t size) = 0;
    // Forgets what was set aside; what comes next starts at 0 again.
    virtual int Clear() = 0;
};
// Makes a TSetAside when the first one is needed.
using TSetAsideMaker = std::function<std::unique_ptr<TSetAside>()>;
