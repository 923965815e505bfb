// What stat and getfattr show of a file, for tests that check that a save
// left a file exactly as it should: bytes, inode, links, owner, group, mode,
// extended attributes (ACLs included), and the names in its folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>

struct TDiskState {
    bool Exists = false;
    bool IsSymlink = false;  // the name itself is a link (lstat)
    std::string Bytes;       // a regular file's contents
    ino_t Inode = 0;
    nlink_t Links = 0;
    uid_t Owner = 0;
    gid_t Group = 0;
    mode_t Mode = 0;                                // type and permission bits
    dev_t Device = 0;                               // a device node's number
    std::map<std::string, std::string> Attributes;  // every extended attribute

    friend bool operator==(const TDiskState&, const TDiskState&) = default;
};

// The state of the file a path leads to (links followed, as open does), and
// whether the name itself is a link.
TDiskState DiskStateOf(const std::string& path);

void PrintTo(const TDiskState& state, std::ostream* os);

// Every name in a folder, hidden ones included.
std::set<std::string> FolderNames(const std::string& folder);

// A POSIX access ACL as the system.posix_acl_access attribute holds it: the
// owner, one named user, the owning group, the mask and others, each with
// rwx bits.
std::string PosixAccessAcl(unsigned owner, uid_t user, unsigned userBits, unsigned group, unsigned mask,
                           unsigned other);

// The uid and gid of the unprivileged user tests drop to ("nobody").
uid_t NobodyUid();
gid_t NobodyGid();

// In a forked child: drops every privilege to nobody; false when it cannot.
bool BecomeNobody();
