// Small file helpers for tests: whole files in and out as bytes, the names
// in a folder, and a scratch folder removed with everything in it.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

// The file's bytes. When it cannot be opened, a note naming it instead, so
// that a missing file never compares equal to the bytes a test expects (nor
// to another missing file).
std::string ReadFile(const std::filesystem::path& path);
// Replaces the file's bytes; throws when it cannot be written.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// The names of everything in the folder.
std::set<std::string> FilesIn(const std::filesystem::path& dir);

// A fresh folder under the system's temporary folder.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::filesystem::path& Path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};
