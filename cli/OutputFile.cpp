#include "cli/OutputFile.h"

TFileResult TOutputFile::Open(const std::string& path) {
    if (path.empty()) return {};
    toFile_ = true;
    return saver_.Open(path, TSpecialTarget::WriteInto);
}

TFileResult TOutputFile::Commit() {
    if (!toFile_) return {};
    return saver_.Commit();
}
