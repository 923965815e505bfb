// Reading a whole regular file into memory, the same on every system: the
// room for the size measured at open plus one byte, so that the usual file
// is read without growing (and copying) the string, and a file that grew
// since it was measured is followed in steps, one byte past the limit at
// most, enough to tell that it is too large.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>

#include "files/FileAccess.h"

// Waits as long as SetReadPauseForTesting asked (FileAccessTesting.h);
// nothing unless a test asked.
void PauseBeforeReadForTesting();

// read(buffer, room, got) reads at most room bytes, sets got (0 at the end)
// and returns what failed, retrying what the system asks to retry.
template <class ReadSome>
TReadResult ReadToEnd(std::uint64_t measured, std::size_t maxBytes, ReadSome read) {
    if (measured > maxBytes) return {{TFileStatus::TooLarge, EFBIG}, {}};
    TReadResult result;
    try {
        result.Bytes.resize(static_cast<std::size_t>(measured) + 1);
        std::size_t filled = 0;
        for (;;) {
            if (filled == result.Bytes.size()) {
                if (filled > maxBytes) return {{TFileStatus::TooLarge, EFBIG}, {}};
                result.Bytes.resize(filled + 1 + std::min(filled / 2 + 4095, maxBytes - filled));
            }
            std::size_t got = 0;
            PauseBeforeReadForTesting();
            if (const TFileResult failed = read(result.Bytes.data() + filled, result.Bytes.size() - filled, got);
                !failed.Ok())
                return {failed, {}};
            if (got == 0) break;
            filled += got;
        }
        if (filled > maxBytes) return {{TFileStatus::TooLarge, EFBIG}, {}};
        result.Bytes.resize(filled);
    } catch (const std::bad_alloc&) {
        return {{TFileStatus::OutOfMemory, ENOMEM}, {}};
    }
    return result;
}
