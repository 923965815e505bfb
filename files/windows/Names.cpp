/*
 * Works on the text of names alone: relative ones are resolved against the current folder, no file
 * is opened or created, and a name that cannot be resolved comes back unchanged.
 */
#include "files/windows/Names.h"

#include "files/windows/Handles.h"

#include <cstdio>
#include <random>
#include <vector>

std::wstring SystemName(const std::wstring& name) {
    if (name.starts_with(L"\\\\?\\") || name.starts_with(L"\\\\.\\")) return name;
    const DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    // The size counts the closing null: with MAX_PATH at 260, a full path of 246 characters gives
    // 247 and stays, one of 247 gets the prefix.
    if (size == 0 || size < MAX_PATH - 12) return name;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return name;
    full.resize(length);
    // A share's two leading backslashes are replaced, not kept: \\host\dir becomes
    // \\?\UNC\host\dir.
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring FullPath(const std::wstring& name) {
    std::vector<wchar_t> full(32768);
    const DWORD length = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return name;
    return std::wstring(full.data(), length);
}

std::wstring FolderOf(const std::wstring& fullName) {
    const std::size_t slash = fullName.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : fullName.substr(0, slash + 1);
}

std::wstring UnforeseeableName(const wchar_t* prefix) {
    // The C runtime's random device is the system's own (rand_s).
    std::random_device random;
    const unsigned long long value = (static_cast<unsigned long long>(random()) << 32) ^ random();
    wchar_t name[48];
    // 16 digits, ".tmp" and the null take 21 places, leaving the prefix at most 27.
    std::swprintf(name, 48, L"%ls%016llx.tmp", prefix, value);
    return name;
}
