// File names as the system's bytes. On Linux a name is bytes, often UTF-8
// but not always (a name in code page 932 from an archive made on Windows);
// Qt's own conversions turn bytes that are not UTF-8 into U+FFFD, and the
// file can then not be found again. These keep every byte.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <string>
#include <string_view>

// The name for the window: UTF-8 decoded, each byte that is not part of
// valid UTF-8 kept as the private-use character U+F0000 + byte.
QString FileNameFromBytes(std::string_view bytes);

// The name's bytes for the system: the inverse of FileNameFromBytes.
std::string FileNameBytes(const QString& name);

// The local file a dropped URL names, its path's bytes kept as they are.
std::optional<QString> LocalFileOfUrl(const QUrl& url);
