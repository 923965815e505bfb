#include "platform/FileNames.h"

#include <QByteArray>
#include <QStringDecoder>

#include "platform/Cp932Codec.h"
#include "platform/PaneText.h"

bool IsUtf8Name(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding is what sets hasError(); the text itself is not needed.
    [[maybe_unused]] const QString decoded =
        utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !utf8.hasError();
}

namespace {

// A byte code page 932 has no character for comes out of DecodeCp932 as
// U+F0000 + byte, a surrogate pair whose high half is U+DB80.
bool HasKeptByte(const QString& text) { return text.contains(QChar(0xDB80)); }

QString PathOfBytes(const QByteArray& bytes) {
    return FileNameFromBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

QString FileNameFromBytes(std::string_view bytes) { return DecodePaneText(bytes, TEncoding::Utf8, TLineBreaks::Keep); }

std::string FileNameBytes(const QString& name) { return EncodePaneText(name, TEncoding::Utf8, TLineBreaks::Keep); }

bool IsCp932Name(std::string_view bytes) { return !IsUtf8Name(bytes) && !HasKeptByte(DecodeCp932(bytes)); }

QString ReadableFileName(const QString& name) {
    const std::string bytes = FileNameBytes(name);
    if (IsUtf8Name(bytes)) return name;
    QString readable;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = bytes.find('/', start);
        const std::string_view part =
            std::string_view(bytes).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        readable += IsCp932Name(part) ? DecodeCp932(part) : FileNameFromBytes(part);
        if (slash == std::string::npos) break;
        readable += u'/';
        start = slash + 1;
    }
    return readable;
}

std::optional<QString> LocalFileOfUrl(const QUrl& url) {
    if (!url.isLocalFile()) return std::nullopt;
    // The path still percent-encoded: a byte that is not UTF-8 stays "%82"
    // there, where toLocalFile() would make it U+FFFD.
    return PathOfBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

std::optional<QString> LocalFileOfUriList(QByteArrayView list) {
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
        return PathOfBytes(QByteArray::fromPercentEncoding(QByteArray(rest.data(), rest.size())));
    }
    return std::nullopt;
}
