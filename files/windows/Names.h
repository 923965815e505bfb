// Names as the wide calls take them: full paths, the \\?\ form past the
// classic length limit, a file's folder, and unpredictable names for the
// files a save makes of its own.
#pragma once

#include <string>

// The name with the \\?\ prefix when its full form is longer than the
// system's classic limit (MAX_PATH, less the room CreateDirectory keeps for
// a file name), so that no limit applies whether or not the system lets
// long names through by itself. Shorter names stay as they are, relative
// ones too; a name already in the \\?\ or \\.\ form is what it says.
std::wstring SystemName(const std::wstring& name);

// The name with its folder, as GetFullPathNameW makes it; the name itself
// when that fails.
std::wstring FullPath(const std::wstring& name);

// The folder part of a full name, with its closing backslash; empty when
// the name has none.
std::wstring FolderOf(const std::wstring& fullName);

// A short name no other run can foresee: prefix, 16 random hexadecimal
// digits and ".tmp".
std::wstring UnforeseeableName(const wchar_t* prefix);
