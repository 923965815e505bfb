// Small file helpers for tests: whole files in and out as bytes, the names
// in a folder, and a scratch folder removed with everything in it.
#pragma once

#include <filesystem>
#include <set>
#include <string>

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Replaces the file's bytes; throws when it cannot be written.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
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
