// Rewriting a file in place, for a target that cannot be replaced by rename
// (hard links, a folder that is not writable, an owner or attribute that a
// new file could not be given): the old bytes are copied aside first and
// put back if writing the new ones fails; the blocks reserved for it are
// given back when it does not go through.
#pragma once

#include <cstdint>
#include <string_view>

#include "files/FileAccess.h"

// What an in-place rewrite works with: the target open for writing, the
// same file open for reading (its old bytes), its folder (where the old
// bytes' copy is made first; -1 when unknown) and that folder's name, and
// the new bytes, from memory or else from the start of the temporary file
// they were gathered in.
struct TInPlaceRewrite {
    int Target = -1;
    int OldBytes = -1;
    int Folder = -1;
    std::string_view FolderName;
    const std::string_view* Bytes = nullptr;
    int Gathered = -1;
    std::uint64_t GatheredSize = 0;
};

TFileResult RewriteInPlace(const TInPlaceRewrite& rewrite);
