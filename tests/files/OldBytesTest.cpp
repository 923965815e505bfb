// What a rewrite in place does with the old bytes and the room it takes:
// their copy is never lost silently nor sent through a name another user
// planted, no copy anywhere refuses the rewrite with nothing changed, and a
// rewrite that does not go through gives back every block it reserved.
// Each save runs in a forked child, so that a user, TMPDIR or a test hook
// changed for it stays there.
#include "files/FileAccess.h"
#include "files/FileAccessTesting.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "tests/support/CaseName.h"
#include "tests/support/DiskState.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMounts.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// NUL, CR LF and bytes that are not text: a file's bytes must pass untouched.
const std::string kOldBytes = "old\0\r\n\x82\xA0\xFF"s;

// What a save in a child gave, as far as the user is told.
struct TSaved {
    bool Ran = false;  // the child reported at all
    int Status = -1;
    int Errno = 0;
    TFileResult::TOldBytes OldBytes = TFileResult::TOldBytes::InTheFile;
    std::string TemporaryFolder, OldBytesCopy;
};

// How the child is set up before it saves.
struct TChild {
    std::string TmpDir;         // TMPDIR, empty: unset
    bool AsNobody = false;      // drops to nobody first
    bool Unnamed = true;        // O_TMPFILE may be used
    bool RestoreFails = false;  // putting the old bytes back fails
    rlim_t SizeLimit = RLIM_INFINITY;
    std::function<void(pid_t)> Meanwhile = {};  // runs while the child waits to save
};

TSaved SaveInChild(const TChild& c, const std::function<TFileResult()>& save) {
    const uid_t nobody = NobodyUid();
    const gid_t nogroup = NobodyGid();
    int report[2], go[2];
    if (::pipe(report) != 0 || ::pipe(go) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        ::close(go[1]);
        char ready = 0;
        if (::read(go[0], &ready, 1) != 1) ::_exit(2);
        if (c.TmpDir.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", c.TmpDir.c_str(), 1);
        if (c.AsNobody && (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0)) ::_exit(3);
        SetUnnamedTemporaryFilesForTesting(c.Unnamed);
        SetRestoreFailsForTesting(c.RestoreFails);
        TFileResult result;
        {
            const FileSizeLimit limit(c.SizeLimit);
            result = save();
        }
        const std::string text = std::to_string(static_cast<int>(result.Status)) + '\n' + std::to_string(result.Errno) +
                                 '\n' + std::to_string(static_cast<int>(result.OldBytes)) + '\n' +
                                 result.TemporaryFolder + '\n' + result.OldBytesCopy;
        [[maybe_unused]] const ssize_t n = ::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);
    ::close(go[0]);
    if (c.Meanwhile) c.Meanwhile(pid);
    [[maybe_unused]] const ssize_t n = ::write(go[1], "g", 1);
    ::close(go[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    TSaved saved;
    std::string fields[5];
    std::size_t field = 0;
    for (const char ch : text) {
        if (ch == '\n' && field < 4)
            ++field;
        else
            fields[field] += ch;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || field != 4) return saved;
    saved.Ran = true;
    saved.Status = std::stoi(fields[0]);
    saved.Errno = std::stoi(fields[1]);
    saved.OldBytes = static_cast<TFileResult::TOldBytes>(std::stoi(fields[2]));
    saved.TemporaryFolder = fields[3];
    saved.OldBytesCopy = fields[4];
    return saved;
}

constexpr int kWriteFailed = static_cast<int>(TFileStatus::WriteFailed);

// A file of `bytes` with a second hard link, so that it is rewritten in place.
fs::path HardLinked(const fs::path& folder, const std::string& bytes) {
    const fs::path target = folder / "log.txt";
    WriteFile(target, bytes);
    fs::create_hard_link(target, folder / "other-name.txt");
    return target;
}

// ---- The old bytes' copy against names planted in a shared folder ---------------

struct TPlantedRow {
    const char* name;
    friend void PrintTo(const TPlantedRow& r, std::ostream* os) { *os << r.name; }
    bool saverIsNobody;   // else root saves, and nobody plants
    bool targetInShared;  // else in a folder the saver cannot write in
    bool unnamed;         // O_TMPFILE may be used
};

class PlantedNames : public testing::TestWithParam<TPlantedRow> {};

// Another user fills the shared temporary folder with symlinks at every name
// a copy named after the process id would take, before the save starts.
// When the old bytes cannot be put back, their copy still gets a name, a
// file of the saver's own that nobody else can read; no link is followed.
TEST_P(PlantedNames, NeverTakeTheOldBytesCopy) {
    const TPlantedRow& row = GetParam();
    TTempDir root;
    ::chmod(root.Path().c_str(), 0755);
    const fs::path shared = root.Path() / "tmp", victim = root.Path() / "victim.txt";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    WriteFile(victim, "the victim's bytes");
    fs::path folder = shared;
    if (!row.targetInShared) {
        folder = root.Path() / "files";
        fs::create_directory(folder);
        ::chmod(folder.c_str(), 0755);
    }
    const fs::path target = HardLinked(folder, kOldBytes);
    const uid_t saver = row.saverIsNobody ? NobodyUid() : 0;
    const uid_t attacker = row.saverIsNobody ? 0 : NobodyUid();
    for (const fs::path& name : {target, folder / "other-name.txt"})
        ASSERT_EQ(::lchown(name.c_str(), saver, row.saverIsNobody ? NobodyGid() : 0), 0);

    std::set<std::string> planted;
    TChild child;
    child.TmpDir = shared.string();
    child.AsNobody = row.saverIsNobody;
    child.Unnamed = row.unnamed;
    child.RestoreFails = true;
    child.SizeLimit = 64 * 1024;
    child.Meanwhile = [&](pid_t pid) {
        for (const fs::path& in : {shared, folder})
            for (int n = 0; n < 100; ++n) {
                const std::string name = "mirelo-old-bytes-" + std::to_string(pid) + "-" + std::to_string(n);
                std::error_code exists;
                fs::create_symlink(victim, in / name, exists);
                EXPECT_EQ(::lchown((in / name).c_str(), attacker, attacker == 0 ? 0 : NobodyGid()), 0);
                if (in == shared) planted.insert(name);
            }
    };
    const TSaved saved = SaveInChild(child, [&] { return SaveFile(target.string(), std::string(1 << 20, 'n')); });

    ASSERT_TRUE(saved.Ran);
    EXPECT_EQ(saved.Status, kWriteFailed);
    EXPECT_EQ(saved.OldBytes, TFileResult::TOldBytes::InCopy);
    const fs::path kept = saved.OldBytesCopy;
    EXPECT_EQ(kept.parent_path(), shared) << kept;
    EXPECT_EQ(planted.count(kept.filename().string()), 0u) << "a planted name was taken: " << kept;
    struct stat info {};
    ASSERT_EQ(::lstat(kept.c_str(), &info), 0) << kept;
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, saver);
    EXPECT_EQ(ReadFile(kept), kOldBytes);
    EXPECT_EQ(ReadFile(victim), "the victim's bytes");
    for (const std::string& name : planted) {
        std::error_code error;
        EXPECT_EQ(fs::read_symlink(shared / name, error), victim) << name;
    }
    // The copy's name and the planted ones: no other file is left there.
    std::set<std::string> expected = planted;
    expected.insert(kept.filename().string());
    if (row.targetInShared) expected.insert({"log.txt", "other-name.txt"});
    EXPECT_EQ(FolderNames(shared.string()), expected);
}

INSTANTIATE_TEST_SUITE_P(Savers, PlantedNames,
                         testing::Values(TPlantedRow{"RootInTheSharedFolder", false, true, true},
                                         TPlantedRow{"NobodyInTheSharedFolder", true, true, true},
                                         TPlantedRow{"NobodyInAFolderNotWritable", true, false, true},
                                         TPlantedRow{"NobodyWithoutUnnamedFiles", true, false, false}),
                         CaseName());

// When the old bytes can be neither put back nor given a name (no room left
// for a named copy of a copy that could not be linked), the result says
// they are lost instead of giving only the write error.
TEST(OldBytes, ThatCanGetNoNameAreReportedLost) {
    TTempDir root;
    const fs::path tmp = root.Path() / "tmp";
    TTestMount mount;
    // Room for one copy of the old bytes, not for two.
    if (!mount.Tmpfs(tmp, 600 * 1024, "0777")) GTEST_SKIP() << mount.Skip();
    const std::string old(400 * 1024, 'o');
    const fs::path target = HardLinked(root.Path(), old);
    TChild child;
    child.TmpDir = tmp.string();
    child.Unnamed = false;  // a named temporary file, unlinked at once, cannot be linked again
    child.RestoreFails = true;
    child.SizeLimit = 512 * 1024;
    const TSaved saved = SaveInChild(child, [&] { return SaveFile(target.string(), std::string(1 << 20, 'n')); });
    ASSERT_TRUE(saved.Ran);
    EXPECT_EQ(saved.Status, kWriteFailed);
    EXPECT_EQ(saved.OldBytes, TFileResult::TOldBytes::Lost);
    EXPECT_EQ(saved.OldBytesCopy, "");
    EXPECT_EQ(FolderNames(tmp.string()), std::set<std::string>{}) << "a copy cut short was left";
}

// ---- No copy anywhere: refused, nothing changed ------------------------------------

// The target's filesystem is full, and so is the temporary folder: the old
// bytes can be copied nowhere, so the rewrite is refused before the first
// byte changes, naming the temporary folder.
TEST(OldBytes, WithNoRoomForTheirCopyAnywhereTheRewriteIsRefused) {
    TTempDir root;
    const fs::path disk = root.Path() / "disk", tmp = root.Path() / "tmp";
    TTestMount diskMount, tmpMount;
    if (!diskMount.Tmpfs(disk, 1 << 20) || !tmpMount.Tmpfs(tmp, 64 * 1024, "0777"))
        GTEST_SKIP() << diskMount.Skip() << tmpMount.Skip();
    const std::string old(400 * 1024, 'o');
    const fs::path target = HardLinked(disk, old);
    FillUpTo(disk, 4096);
    const TDiskState before = DiskStateOf(target.string());
    const std::uint64_t free = FreeBytes(disk);
    TChild child;
    child.TmpDir = tmp.string();
    // Smaller than the old bytes: the blocks exist, nothing to reserve.
    const TSaved saved = SaveInChild(child, [&] { return SaveFile(target.string(), std::string(300 * 1024, 'n')); });
    ASSERT_TRUE(saved.Ran);
    EXPECT_EQ(saved.Status, kWriteFailed);
    EXPECT_EQ(saved.Errno, ENOSPC);
    EXPECT_EQ(saved.OldBytes, TFileResult::TOldBytes::NoCopy);
    EXPECT_EQ(saved.TemporaryFolder, tmp.string());
    EXPECT_EQ(DiskStateOf(target.string()), before);
    EXPECT_EQ(FreeBytes(disk), free);
    EXPECT_EQ(FolderNames(tmp.string()), std::set<std::string>{});
}

// ---- Blocks given back ----------------------------------------------------------------

struct TRoomRow {
    const char* name;
    friend void PrintTo(const TRoomRow& r, std::ostream* os) { *os << r.name; }
    const char* mkfs;
    std::size_t newBytes;
    rlim_t sizeLimit;
};

class ReservedRoom : public testing::TestWithParam<TRoomRow> {};

// On a nearly full ext4, a rewrite in place that is refused for want of
// room, or that fails part way (a file-size limit), leaves the free room as
// it found it: fallocate's partial reservation past the end of the file
// would otherwise stay allocated, across remounts, until the file is cut.
// On btrfs the reservation succeeds and the rewrite is refused after it,
// when the free room cannot hold the new bytes written out of place.
TEST_P(ReservedRoom, IsGivenBackWhenTheRewriteDoesNotGoThrough) {
    TTempDir root;
    const fs::path disk = root.Path() / "disk";
    TTestMount mount;
    if (!mount.Image(GetParam().mkfs, root.Path() / "disk.img", disk, 128 << 20)) GTEST_SKIP() << mount.Skip();
    const std::string old(8 << 20, 'o');
    const fs::path target = HardLinked(disk, old);
    FillUpTo(disk, 20 << 20);
    const TDiskState before = DiskStateOf(target.string());
    const std::uint64_t free = FreeBytes(disk);
    ASSERT_GT(free, 16u << 20);
    TChild child;
    child.SizeLimit = GetParam().sizeLimit;
    const TSaved saved =
        SaveInChild(child, [&] { return SaveFile(target.string(), std::string(GetParam().newBytes, 'n')); });
    ASSERT_TRUE(saved.Ran);
    EXPECT_EQ(saved.Status, kWriteFailed);
    EXPECT_EQ(DiskStateOf(target.string()), before) << "the old bytes were kept in " << saved.OldBytesCopy;
    const std::uint64_t after = FreeBytes(disk);
    // Within a few blocks: the filesystem's own records may move.
    EXPECT_LE(free - std::min(free, after), 16u * 4096) << "free before " << free << ", after " << after;
}

constexpr const char* kExt4 = "mkfs.ext4 -q -F";
constexpr const char* kBtrfs = "mkfs.btrfs -q -f";

INSTANTIATE_TEST_SUITE_P(NearlyFull, ReservedRoom,
                         testing::Values(TRoomRow{"Ext4RefusedForWantOfRoom", kExt4, 100 << 20, RLIM_INFINITY},
                                         TRoomRow{"Ext4FailedPartWay", kExt4, 16 << 20, 12 << 20},
                                         TRoomRow{"BtrfsRefusedForWantOfRoomToWriteOutOfPlace", kBtrfs, 16 << 20,
                                                  RLIM_INFINITY}),
                         CaseName());

}  // namespace
