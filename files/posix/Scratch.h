// Unnamed files: the scratch file outside the target's folder that holds
// bytes on their way (the new bytes before an in-place rewrite, the old
// bytes while it runs, a piped log read twice).
#pragma once

#include <string>

// Whether O_TMPFILE may be tried (tests turn it off to reach the fallback).
bool UnnamedFilesAllowed() noexcept;

// The temporary folder: TMPDIR when set, else /tmp. A TMPDIR that is
// missing or unwritable is not passed over for /tmp: the user may have
// chosen it to keep copies of a file out of a shared folder, and a failure
// there names it.
std::string TemporaryFolder();

// An unnamed read-write file in the temporary folder. Where unnamed files
// cannot be made, a name exists only between its creation and its removal,
// with signals held. -1 and the errno on failure; `folder` is the folder
// used.
int MakeScratchFile(int& error, std::string* folder = nullptr);
