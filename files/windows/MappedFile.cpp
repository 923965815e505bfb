#include "files/MappedFile.h"

// Not mapped on Windows: the caller reads the file instead.
TMappedFile::~TMappedFile() = default;
bool TMappedFile::Map(int, std::uint64_t) { return false; }
void TMappedFile::Release(std::string_view) const noexcept {}
bool TMappedFile::Shrank() const noexcept { return false; }
void ReleasePages(char*, std::size_t) noexcept {}
