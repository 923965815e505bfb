#include "TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
namespace {

// Closes a descriptor when the read ends, also early.
class TFd {
public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Reads into bytes[filled..] until the end of the file or until bytes holds
// more than maxBytes; false on a read error.
bool ReadAll(int fd, std::string& bytes, std::size_t& filled, std::size_t maxBytes) {
    for (;;) {
        if (filled == bytes.size()) {
            // The file may have grown since it was measured: go on in steps,
            // one byte past the limit at most, enough to tell it is too large.
            if (filled > maxBytes) return true;
            const std::size_t room = maxBytes - filled;  // what may still come, less one byte
            bytes.resize(filled + 1 + std::min(filled / 2 + 4095, room));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<std::size_t>(n);
    }
}

}  // namespace

TReadResult ReadFileBytes(const QString& path, std::size_t maxBytes) {
    const QByteArray name = QFile::encodeName(path);
    // Look before opening: opening a FIFO without a writer blocks, and
    // opening a device can have effects of its own.
    struct stat info {};
    if (name.isEmpty() || ::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {TFileStatus::CannotOpen, {}};
    if (static_cast<std::size_t>(info.st_size) > maxBytes) return {TFileStatus::TooLarge, {}};

    // The path may have been replaced since it was looked at: O_NONBLOCK keeps
    // a FIFO from blocking here, and the open file is checked again.
    const TFd fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return {TFileStatus::CannotOpen, {}};
    if (static_cast<std::size_t>(info.st_size) > maxBytes) return {TFileStatus::TooLarge, {}};

    TReadResult result;
    result.Bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    if (!ReadAll(fd.Get(), result.Bytes, filled, maxBytes)) return {TFileStatus::CannotOpen, {}};
    if (filled > maxBytes) return {TFileStatus::TooLarge, {}};
    result.Bytes.resize(filled);
    return result;
}
#else
// Elsewhere there are no FIFOs that block on opening; Qt's file classes do.
TReadResult ReadFileBytes(const QString& path, std::size_t maxBytes) {
    const QFileInfo info(path);
    if (!info.isFile()) return {TFileStatus::CannotOpen, {}};
    if (static_cast<std::size_t>(info.size()) > maxBytes) return {TFileStatus::TooLarge, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {TFileStatus::CannotOpen, {}};
    // One byte past the limit tells a file that grew since it was measured.
    const QByteArray bytes = file.read(static_cast<qint64>(maxBytes) + 1);
    if (file.error() != QFileDevice::NoError) return {TFileStatus::CannotOpen, {}};
    if (static_cast<std::size_t>(bytes.size()) > maxBytes) return {TFileStatus::TooLarge, {}};
    return {TFileStatus::Ok, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))};
}
#endif

TFileStatus SaveFileBytes(const QString& path, std::string_view bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return TFileStatus::CannotCreate;
    // Qt 6.4's QSaveFile::commit() reports success after a short write or a
    // failed flush and renames the cut-short file over the old one, so both
    // are checked here and the temporary file is dropped instead.
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size || !file.flush()) {
        file.cancelWriting();
        return TFileStatus::WriteFailed;
    }
#ifdef Q_OS_UNIX
    // commit() syncs too, but ignores a failure; a file system that cannot
    // sync at all (EINVAL) is no reason to refuse the save.
    if (::fsync(file.handle()) != 0 && errno != EINVAL) {
        file.cancelWriting();
        return TFileStatus::WriteFailed;
    }
#endif
    return file.commit() ? TFileStatus::Ok : TFileStatus::WriteFailed;
}
