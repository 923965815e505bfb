#include "platform/FileNames.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include "encoding/Cp932Utf16.h"
#include "encoding/Utf8Utf16.h"
#include "platform/Utf16Text.h"

bool IsUtf8Name(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding is what sets hasError(); the text itself is not needed.
    [[maybe_unused]] const QString decoded =
        utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !utf8.hasError();
}

namespace {

// A name's bytes as text, by one of encoding/'s decoding loops: a byte the
// encoding has no character for is kept as U+F0000 + byte.
using TDecode = char16_t* (*)(std::string_view, char16_t*, TLineBreaks);
std::u16string Decoded(std::string_view bytes, TDecode decode) {
    std::u16string text(MaxDecodedUnits(bytes.size()), u'\0');
    text.resize(static_cast<std::size_t>(decode(bytes, text.data(), TLineBreaks::Keep) - text.data()));
    return text;
}

// A kept byte is a surrogate pair whose high half is U+DB80.
bool HasKeptByte(std::u16string_view text) { return text.find(char16_t{0xDB80}) != std::u16string_view::npos; }

QString PathOfBytes(const QByteArray& bytes) {
    return FileNameFromBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

QString FileNameFromBytes(std::string_view bytes) { return QStringOf(Decoded(bytes, DecodeUtf8ToUtf16)); }

std::string FileNameBytes(const QString& name) { return EncodeUtf16ToUtf8(Utf16View(name), TLineBreaks::Keep); }

bool IsCp932Name(std::string_view bytes) {
    return !IsUtf8Name(bytes) && !HasKeptByte(Decoded(bytes, DecodeCp932ToUtf16));
}

QString ReadableFileName(const QString& name) {
    const std::string bytes = FileNameBytes(name);
    if (IsUtf8Name(bytes)) return name;
    QString readable;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = bytes.find('/', start);
        const std::string_view part =
            std::string_view(bytes).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        readable += IsCp932Name(part) ? QStringOf(Decoded(part, DecodeCp932ToUtf16)) : FileNameFromBytes(part);
        if (slash == std::string::npos) break;
        readable += u'/';
        start = slash + 1;
    }
    return readable;
}

QString ReadableFullName(const QString& path) {
    return ReadableFileName(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

std::filesystem::path FileSystemPath(const QString& path) {
#ifdef _WIN32
    return path.toStdWString();
#else
    return FileNameBytes(path);
#endif
}

std::optional<QString> LocalFileOfUrl(const QUrl& url) {
    if (!url.isLocalFile()) return std::nullopt;
    // The path still percent-encoded: a byte that is not UTF-8 stays "%82"
    // there, where toLocalFile() would make it U+FFFD.
    return PathOfBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

std::optional<QString> LocalFileOfUriList(QByteArrayView list) {
    const QStringList files = LocalFilesOfUriList(list);
    if (files.isEmpty()) return std::nullopt;
    return files.first();
}

QStringList LocalFilesOfUriList(QByteArrayView list) {
    QStringList files;
    for (QByteArrayView line : QByteArray(list.data(), list.size()).split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (!line.startsWith("file:")) continue;
        QByteArrayView rest = line.sliced(5);
        // "file:///p", or "file://host/p" where the host is this machine's
        // (file managers write "localhost" or the host name); "file:/p" too.
        if (rest.startsWith("//")) {
            const qsizetype slash = rest.indexOf('/', 2);
            if (slash < 0) continue;
            rest = rest.sliced(slash);
        }
        if (!rest.startsWith('/')) continue;
        files << PathOfBytes(QByteArray::fromPercentEncoding(QByteArray(rest.data(), rest.size())));
    }
    return files;
}
