// Unnamed files: the scratch file outside the target's folder that holds
// bytes on their way (the new bytes before an in-place rewrite, the old
// bytes while it runs, a piped log read twice).
#pragma once

#include <string>

// Whether O_TMPFILE may be tried (tests turn it off to reach the fallback).
bool UnnamedFilesAllowed() noexcept;

// An unnamed read-write file in TMPDIR, else /tmp. Where unnamed files
// cannot be made, a name exists only between its creation and its removal,
// with signals held. -1 and the errno on failure; `folder` is the folder
// used, or the first one tried when none could be.
int MakeScratchFile(int& error, std::string* folder = nullptr);
