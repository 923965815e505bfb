// Small helpers on POSIX descriptors that every part of the file unit uses.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

#include "files/FileAccess.h"

void CloseFd(int& fd) noexcept;

// Whether unnamed files (O_TMPFILE) may be tried: tests turn it off, to
// reach what is done on a filesystem without them.
bool UnnamedFilesAllowed() noexcept;

// Closes a descriptor when it goes out of scope.
struct TFdCloser {
    int& Fd;
    ~TFdCloser() { CloseFd(Fd); }
};

TFileIdentity IdentityOf(const struct stat& info);
bool SameFile(const struct stat& a, const struct stat& b);

// Syncs for durability: a filesystem that cannot sync at all (EINVAL, EROFS)
// is no reason to fail a save. The errno of a failure, else 0.
int Sync(int fd);

// Writes all of the bytes at the descriptor's position; the errno of a
// failure, 0 when everything was written.
int WriteAll(int fd, const char* data, std::size_t size);

// Copies size bytes from the start of one file to the start of another.
int CopyStart(int from, int to, std::uint64_t size);

// "/proc/self/fd/N": the open file as a name the kernel resolves.
struct TFdPath {
    char Text[40];
    explicit TFdPath(int fd);
};
