// Replacing a file by rename: the new file is made unnamed (O_TMPFILE) in
// the target's folder, given the old file's owner, group, mode and extended
// attributes, and named only at the very end, linked under a short name and
// renamed over the target at once with signals held.
#pragma once

#include <sys/stat.h>

#include <string>

#include "files/FileAccess.h"

// Makes `fresh` the old file's twin in everything but bytes and inode;
// false when any of it cannot be given.
bool GiveIdentity(int target, const struct stat& old, int fresh);

// The new file in a folder, until it replaces a name there.
class TNewFile {
public:
    TNewFile() = default;
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;
    ~TNewFile() { Drop(); }

    // Makes it in `folder` (a descriptor the caller keeps open): unnamed
    // where the filesystem allows, else under a short name that signals
    // remove. False with errno set on failure.
    bool Make(int folder, mode_t mode);
    int Descriptor() const noexcept { return fd_; }
    // Syncs it, puts it in place of `name` in the folder, and syncs the folder.
    TFileResult Replace(const std::string& name);
    // The same for a name that did not exist: an unnamed file is linked
    // straight to it, so that it has no other name at any moment; where
    // the name has come meanwhile, it is replaced.
    TFileResult Create(const std::string& name);
    // Removes it and its name, if it has one.
    void Drop() noexcept;

private:
    int folder_ = -1;
    int fd_ = -1;
    char name_[32] = {};
    bool named_ = false;
    int pendingSlot_ = -1;
};
