// File names as the system's bytes. On Linux a name is bytes, often UTF-8
// but not always (a name in code page 932 from an archive made on Windows);
// Qt's own conversions turn bytes that are not UTF-8 into U+FFFD, and the
// file can then not be found again. These keep every byte.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The name for the window: UTF-8 decoded, each byte that is not part of
// valid UTF-8 kept as the private-use character U+F0000 + byte.
QString FileNameFromBytes(std::string_view bytes);

// The name's bytes for the system: the inverse of FileNameFromBytes.
std::string FileNameBytes(const QString& name);

// Whether these bytes are UTF-8 (Qt can show and find such a name).
bool IsUtf8Name(std::string_view bytes);

// Whether these bytes of one name are not UTF-8 but whole code page 932
// characters: a name made on Windows.
bool IsCp932Name(std::string_view bytes);

// The name as a person reads it: each part of the path (between slashes)
// whose bytes are code page 932 and not UTF-8 decoded as code page 932; the
// rest as it is. Only for showing: it is not the name of the file.
QString ReadableFileName(const QString& name);

// A path's full name as a person reads it (ReadableFileName), absolute and
// with the system's separators: for messages and tips.
QString ReadableFullName(const QString& path);

// A chosen file's name as the system takes it, every byte kept.
std::filesystem::path FileSystemPath(const QString& path);

// The local file a dropped URL names, its path's bytes kept as they are.
std::optional<QString> LocalFileOfUrl(const QUrl& url);

// The first local file of a text/uri-list (RFC 2483: one URI a line, "#"
// lines are comments), its percent-encoded bytes decoded to the path's own
// bytes and raw bytes kept as they are.
std::optional<QString> LocalFileOfUriList(QByteArrayView list);
// Every local file of such a list, in its order.
QStringList LocalFilesOfUriList(QByteArrayView list);
