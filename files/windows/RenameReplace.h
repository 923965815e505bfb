// Replacing a file by rename: the new file is made beside the target (so
// that it inherits the folder's permissions as the old one did), given the
// old file's attributes and creation time, and renamed over
// the target at Commit, an atomic step on NTFS as under Wine. ReplaceFileW
// is not used: Wine's moves the old file aside and the new one in as two
// steps, so that a run ended between them loses the file, and two runs
// racing on one target fail with "not found" and leave its "rf*.tmp"
// files behind.
#pragma once

#include <string>

#include "files/FileAccess.h"
#include "files/windows/OwnFile.h"

// Whether the new file is already the old one's twin in all but its bytes,
// file id, attributes and creation time (which PutInPlace gives it): a file
// with one name, no alternate data streams, and the owner and permissions
// a new file in its folder gets (the usual case: both inherit the folder's).
// Otherwise the target is rewritten in place, which keeps all of it.
bool CanBeTwin(HANDLE target, DWORD links, HANDLE fresh);

// The target's attributes and creation time, read when it is opened and
// given to the new file just before the rename (writing sets the archive
// attribute anew).
struct TBasicInfo {
    FILE_BASIC_INFO Info{};
    bool Known = false;
};
TBasicInfo BasicInfoOf(HANDLE target);

// Syncs the new file, gives it `basic` (nothing for a new name: it keeps
// the folder's defaults), and renames it over `target` with console events
// held. A sharing failure (another program has the target open without
// letting it be replaced, a virus scanner has the new file) is tried again
// for a few seconds before it is reported. On failure the new file goes.
TFileResult PutInPlace(TOwnFile& fresh, const std::wstring& target, const TBasicInfo& basic);
