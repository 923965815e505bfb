// Small helpers on Windows handles that every part of the file unit uses:
// the system's error codes turned into results, C runtime descriptors that
// own a handle, and whole writes and copies.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <string_view>

#include "files/FileAccess.h"

// The errno value that says what a system error code says.
int ErrnoOf(DWORD error);

// A failure with the system's code kept beside its errno value, so that a
// window or the console can give the system's own words for it.
TFileResult Failure(TFileStatus status, DWORD error);
TFileResult LastFailure(TFileStatus status);

HANDLE HandleOf(int fd);
// A C runtime descriptor that owns the handle, so that callers may write(2)
// to it; closing it closes the handle. -1 (the handle closed) on failure.
int DescriptorOf(HANDLE handle, int flags);
void CloseFd(int& fd) noexcept;
void CloseHandleOnce(HANDLE& handle) noexcept;

// Closes a handle when it goes out of scope.
struct THandleCloser {
    HANDLE& Handle;
    ~THandleCloser() { CloseHandleOnce(Handle); }
};

bool IdentityOf(HANDLE handle, TFileIdentity& identity, DWORD* links = nullptr, std::uint64_t* size = nullptr);

// Writes all of the bytes at the handle's position; the system's code of a
// failure, else 0. A write that takes nothing is a full disk.
DWORD WriteAll(HANDLE handle, const char* data, std::uint64_t size);
// WriteAllBytes (FileAccess.h) for a caller that holds a handle, not a
// descriptor: a console's or a standard stream's.
TFileResult WriteAllBytes(HANDLE handle, std::string_view bytes);

bool Seek(HANDLE handle, std::uint64_t at);
bool Resize(HANDLE handle, std::uint64_t size);

// Copies size bytes from the start of one file to the start of another;
// the system's code of a failure, else 0.
DWORD CopyStart(HANDLE from, HANDLE to, std::uint64_t size);
