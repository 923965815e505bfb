// The file helpers of TestFiles for names held as QString, as the window's
// tests hold them.
#pragma once

#include <QFile>
#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/TestFiles.h"

// The name in the system's encoding, as the window opens it.
inline std::filesystem::path FilePath(const QString& name) { return QFile::encodeName(name).toStdString(); }

inline std::string ReadFile(const QString& path) { return ReadFile(FilePath(path)); }
inline void WriteFile(const QString& path, std::string_view bytes) { WriteFile(FilePath(path), bytes); }
