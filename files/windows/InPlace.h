// Rewriting a file in place, for a target that cannot be replaced by rename
// (hard links, alternate data streams, another owner, permissions that
// cannot be read or given): the file is locked for the whole rewrite, the
// old bytes are copied aside first and put back if writing the new ones
// fails, and where even that fails they stay in a file of their own whose
// name the result gives.
#pragma once

#include <cstdint>
#include <string_view>

#include "files/FileAccess.h"
#include "files/windows/Handles.h"

// What an in-place rewrite works with: the target open for reading and
// writing (one handle: a lock on Windows keeps every other handle out of
// the bytes, the rewrite's own reads too), and the new bytes, from memory
// or else from the start of the temporary file they were gathered in.
struct TInPlaceRewrite {
    HANDLE Target = INVALID_HANDLE_VALUE;
    const std::string_view* Bytes = nullptr;
    HANDLE Gathered = INVALID_HANDLE_VALUE;
    std::uint64_t GatheredSize = 0;
};

TFileResult RewriteInPlace(const TInPlaceRewrite& rewrite);
