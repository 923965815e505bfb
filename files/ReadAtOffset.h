// Reading bytes at an offset of an input, the same on every system: the
// system reads what it can at a place, and this goes on until all of it is
// there or the input ends before (cut short since it was first read).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

// readSomeAt(at, into, room, got) reads at most room bytes at `at`, sets got
// (0 at the end) and returns 0 or the errno. 0, the errno, or EIO.
template <class ReadSomeAt>
int ReadAllAt(std::uint64_t at, char* into, std::size_t size, ReadSomeAt readSomeAt) {
    while (size > 0) {
        std::size_t got = 0;
        if (const int error = readSomeAt(at, into, size, got)) return error;
        if (got == 0) return EIO;
        into += got;
        at += got;
        size -= got;
    }
    return 0;
}
