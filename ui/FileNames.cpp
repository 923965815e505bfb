#include "FileNames.h"

#include <QByteArray>

#include "PaneText.h"

QString FileNameFromBytes(std::string_view bytes) { return DecodePaneText(bytes, TEncoding::Utf8, TLineBreaks::Keep); }

std::string FileNameBytes(const QString& name) { return EncodePaneText(name, TEncoding::Utf8, TLineBreaks::Keep); }

std::optional<QString> LocalFileOfUrl(const QUrl& url) {
    if (!url.isLocalFile()) return std::nullopt;
    // The path still percent-encoded: a byte that is not UTF-8 stays "%82"
    // there, where toLocalFile() would make it U+FFFD.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return FileNameFromBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
