/*
 * Takes a snapshot of a file's metadata, contents and extended attributes, so that a test can
 * compare the states before and after a save with ==. The other helpers set up or check the
 * surroundings of such a test: a folder's names, an ACL in its binary form, and a switch to an
 * unprivileged user.
 */
#include "tests/support/DiskState.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <dirent.h>

#include <vector>

TDiskState DiskStateOf(const std::string& path) {
    TDiskState state;
    struct stat info {};
    // Asked before stat, which fails on a dangling link: such a name returns with IsSymlink set
    // and Exists false.
    if (::lstat(path.c_str(), &info) == 0) state.IsSymlink = S_ISLNK(info.st_mode);
    if (::stat(path.c_str(), &info) != 0) return state;
    state.Exists = true;
    state.Inode = info.st_ino;
    state.Links = info.st_nlink;
    state.Owner = info.st_uid;
    state.Group = info.st_gid;
    state.Mode = info.st_mode;
    // st_rdev has a meaning for device nodes only; zero elsewhere keeps it out of comparisons.
    state.Device = S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? info.st_rdev : 0;
    // O_PATH would not read; a FIFO or device is not opened at all.
    if (S_ISREG(info.st_mode)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            char buffer[65536];
            ssize_t n;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0) state.Bytes.append(buffer, static_cast<std::size_t>(n));
            ::close(fd);
        }
    }
    // 65536 bytes is Linux's limit for a list of names and for one value, so neither call needs a
    // retry with a larger buffer. A failed listxattr gives -1 and the loop does not run.
    std::vector<char> names(65536);
    const ssize_t listed = ::listxattr(path.c_str(), names.data(), names.size());
    for (ssize_t at = 0; at < listed;) {
        const std::string name(names.data() + at);
        // Names lie end to end, each closed by a NUL: "user.a" moves `at` from 0 to 7.
        at += static_cast<ssize_t>(name.size()) + 1;
        std::vector<char> value(65536);
        const ssize_t size = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        state.Attributes[name] = size >= 0 ? std::string(value.data(), static_cast<std::size_t>(size)) : "<unreadable>";
    }
    return state;
}

// The mode includes the type bits, so a regular file with 0644 prints as 0100644. std::dec must
// follow it, or the byte counts would come out in octal.
void PrintTo(const TDiskState& s, std::ostream* os) {
    if (!s.Exists) {
        *os << (s.IsSymlink ? "{dangling link}" : "{missing}");
        return;
    }
    *os << "{" << (s.IsSymlink ? "link to " : "") << "inode " << s.Inode << ", links " << s.Links << ", owner "
        << s.Owner << ":" << s.Group << ", mode 0" << std::oct << s.Mode << std::dec << ", " << s.Bytes.size()
        << " bytes";
    for (const auto& [name, value] : s.Attributes) *os << ", " << name << " (" << value.size() << " bytes)";
    *os << "}";
}

std::set<std::string> FolderNames(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        ::closedir(dir);
    }
    return names;
}

// The result is a 4-byte version and five 8-byte entries, 44 bytes, all little-endian. An owner
// with rw (6) gives 01 00 06 00 FF FF FF FF. Entries stand in the order the kernel demands, and a
// named user makes the mask entry compulsory.
std::string PosixAccessAcl(unsigned owner, uid_t user, unsigned userBits, unsigned group, unsigned mask,
                           unsigned other) {
    std::string acl;
    auto put = [&acl](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) acl += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    constexpr std::uint32_t kUndefinedId = 0xFFFFFFFF;
    put(2, 4);  // version
    const struct {
        std::uint32_t tag, bits, id;
    } entries[] = {{0x01, owner, kUndefinedId},
                   {0x02, userBits, user},
                   {0x04, group, kUndefinedId},
                   {0x10, mask, kUndefinedId},
                   {0x20, other, kUndefinedId}};
    for (const auto& e : entries) {
        put(e.tag, 2);
        put(e.bits, 2);
        put(e.id, 4);
    }
    return acl;
}

uid_t NobodyUid() {
    const passwd* user = ::getpwnam("nobody");
    return user != nullptr ? user->pw_uid : 65534;
}

gid_t NobodyGid() {
    const group* g = ::getgrnam("nogroup");
    return g != nullptr ? g->gr_gid : 65534;
}

// The order matters: once setuid has given up root, the groups can no longer be changed. A false
// result can leave some steps done.
bool BecomeNobody() {
    const gid_t gid = NobodyGid();
    return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(NobodyUid()) == 0 && ::geteuid() != 0;
}
