// The Windows form of the one temporary-file maker (files/TemporaryFile.h),
// for the saver, which keeps its temporary files as TOwnFile: the copy of
// the old bytes must be able to lose its mark and stay under its name.
#pragma once

#include <string>

#include "files/windows/OwnFile.h"

// Makes `file` in the user's temporary folder, its name starting with
// `prefix`, with `attributes`; `folder` is set to that folder (UTF-8, or
// %TEMP% when the system gives none) whether or not it can be made. The
// system's code of a failure, else 0.
DWORD MakeTemporaryFile(TOwnFile& file, const wchar_t* prefix, DWORD attributes, std::string& folder);
