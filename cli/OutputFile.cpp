#include "cli/OutputFile.h"

#include <cerrno>

TFileResult TOutputFile::Open(const std::string& path) {
    if (path.empty()) {
        // The null device: what it was given is gone already.
        discards_ = IsNullDevice(1);
        return {};
    }
    toFile_ = true;
    TFileResult opened = saver_.Open(path, TSpecialTarget::WriteInto);
    // A regular file the saver writes is its own new file, not the target.
    if (opened.Ok()) restartAt_ = RegularFilePosition(saver_.Descriptor());
    return opened;
}

int TOutputFile::Restart() const noexcept {
    if (discards_) return 0;
    if (restartAt_ < 0) return EBADF;
    return CutBackTo(saver_.Descriptor(), restartAt_);
}

TFileResult TOutputFile::Commit() {
    if (!toFile_) return {};
    return saver_.Commit();
}
