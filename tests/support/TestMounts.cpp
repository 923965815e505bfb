/*
 * Mounts small filesystems for a test and uses up their room. Tmpfs calls mount directly, while
 * Image runs mkfs and mount through the shell; both record what the destructor must undo, or leave
 * the reason for failure in skip_. FillUpTo works by asking FreeBytes again before each growth of
 * its file.
 */
#include "tests/support/TestMounts.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

TTestMount::~TTestMount() {
    // mounted_ is set only after a successful mount. MNT_DETACH lets the unmount go through even
    // if something still holds the folder open, and it comes before the image is removed.
    if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!image_.empty()) fs::remove(image_, ignored);
}

bool TTestMount::Tmpfs(const fs::path& where, std::uint64_t bytes, const char* mode) {
    fs::create_directories(where);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=" + mode;
    if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        skip_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
        return false;
    }
    mounted_ = where;
    return true;
}

bool TTestMount::Image(const std::string& mkfs, const fs::path& image, const fs::path& where, std::uint64_t bytes) {
    fs::create_directories(where);
    std::ofstream(image).close();
    // Recorded before formatting and mounting, so the image is removed even when one of them
    // fails.
    image_ = image;
    fs::resize_file(image, bytes);
    const std::string make = mkfs + " " + image.string() + " >/dev/null 2>&1";
    const std::string mount = "mount -o loop " + image.string() + " " + where.string() + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        skip_ = mkfs + " failed (scripts/install-deps.sh installs the tools)";
        return false;
    }
    if (std::system(mount.c_str()) != 0) {
        skip_ = "cannot mount an image on a loop device here";
        return false;
    }
    mounted_ = where;
    ::chmod(where.c_str(), 0755);
    return true;
}

std::uint64_t FreeBytes(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure reads as 0 bytes free, the same as a full disk.
    if (fd < 0) return 0;
    ::syncfs(fd);
    struct statvfs room {};
    const int got = ::fstatvfs(fd, &room);
    ::close(fd);
    return got == 0 ? static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize : 0;
}

void FillUpTo(const fs::path& folder, std::uint64_t leave) {
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    off_t size = 0;
    for (int round = 0; round < 64; ++round) {
        const std::uint64_t free = FreeBytes(folder);
        if (free < leave) break;
        // Asks for one 4096-byte block more than the surplus, to end below the limit: with 20480
        // free and 8192 to leave, the step is 16384.
        const auto step = static_cast<off_t>(std::max<std::uint64_t>((free - leave) + 4096, 4096));
        if (::fallocate(fd, 0, size, step) == 0)
            size += step;
        else if (::fallocate(fd, 0, size, 4096) == 0)
            size += 4096;
    }
    ::close(fd);
}
