#include "cli/OutputFile.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#endif

TFileResult TOutputFile::Open(const std::string& path) {
#ifndef _WIN32
    if (path.empty()) {
        // The null device: what it was given is gone already.
        struct stat out {};
        discards_ = ::fstat(1, &out) == 0 && S_ISCHR(out.st_mode) && out.st_rdev == makedev(1, 3);
        return {};
    }
#else
    if (path.empty()) return {};
#endif
    toFile_ = true;
    TFileResult opened = saver_.Open(path, TSpecialTarget::WriteInto);
#ifndef _WIN32
    // A regular file the saver writes is its own new file, not the target.
    struct stat out {};
    if (opened.Ok() && ::fstat(saver_.Descriptor(), &out) == 0 && S_ISREG(out.st_mode))
        restartAt_ = ::lseek(saver_.Descriptor(), 0, SEEK_CUR);
#endif
    return opened;
}

int TOutputFile::Restart() const noexcept {
    if (discards_) return 0;
#ifndef _WIN32
    if (restartAt_ < 0) return EBADF;
    if (::ftruncate(saver_.Descriptor(), restartAt_) != 0) return errno;
    if (::lseek(saver_.Descriptor(), restartAt_, SEEK_SET) < 0) return errno;
    return 0;
#else
    return EBADF;
#endif
}

TFileResult TOutputFile::Commit() {
    if (!toFile_) return {};
    return saver_.Commit();
}
