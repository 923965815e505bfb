// Small filesystems of a test's own, as root: a tmpfs of a given size, or an
// image file formatted (mkfs.ext4, mkfs.btrfs) and mounted on a loop device,
// to see what a save does on a disk that is full or nearly full. Unmounted
// (and the image removed) when the object goes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class TTestMount {
public:
    TTestMount() = default;
    ~TTestMount();
    TTestMount(const TTestMount&) = delete;
    TTestMount& operator=(const TTestMount&) = delete;

    // A tmpfs of `bytes` at `where` (made if missing), mode 0755 unless told.
    bool Tmpfs(const std::filesystem::path& where, std::uint64_t bytes, const char* mode = "0755");
    // An image of `bytes` at `image`, formatted by `mkfs` ("mkfs.ext4 -q -F"),
    // mounted at `where` on a loop device.
    bool Image(const std::string& mkfs, const std::filesystem::path& image, const std::filesystem::path& where,
               std::uint64_t bytes);

    // Why the last mount failed: a test skips with it.
    const std::string& Skip() const noexcept { return skip_; }

private:
    std::filesystem::path mounted_;
    std::filesystem::path image_;
    std::string skip_;
};

// The free room of the filesystem that holds `folder` (for an ordinary user,
// f_bavail), after its writes reach the disk.
std::uint64_t FreeBytes(const std::filesystem::path& folder);

// Takes the filesystem's free room down to less than `leave` bytes with a
// file ("filler") that holds it, as a disk that has filled up.
void FillUpTo(const std::filesystem::path& folder, std::uint64_t leave);
