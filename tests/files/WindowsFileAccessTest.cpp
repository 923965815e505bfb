// The file unit on Windows, run under Wine: reading, and saving under the
// same contract as on Linux, checked by what the system shows of the files
// afterwards (their bytes, attributes, links and every name in the folder).
#include "files/FileAccess.h"
#include "files/FileAccessTesting.h"
#include "files/TemporaryFile.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/WideNames.h"
#include "tests/files/TemporaryFileChecks.h"
#include "tests/support/CaseName.h"

namespace {

using namespace std::string_literals;

// NUL, CR LF and bytes that are not text: a file's bytes must pass untouched.
const std::string kOldBytes = "old\0\r\n\x82\xA0\xFF"s;

// The table is indexed by the number behind TFileStatus, so its order has to follow the
// enumerators; a new status needs its name at the same position here. The tests compare these
// names, so a failure prints words and not numbers.
const char* StatusName(TFileStatus status) {
    static const char* const names[] = {"Ok",          "CannotOpen",   "NotRegularFile", "TooLarge",
                                        "OutOfMemory", "CannotCreate", "WriteFailed",    "SameFile"};
    return names[static_cast<int>(status)];
}

// A name that WideName cannot convert becomes an empty one, so the system call it is passed to
// gets no usable name and the check after it fails.
std::wstring Wide(const std::string& utf8) { return WideName(utf8).value_or(L""); }

// A folder of the test's own in the temporary folder, removed with all it holds.
class Folder {
public:
    // The random number keeps runs going on at the same time out of each other's folder. path_
    // ends in a backslash, as does what GetTempPathW gives, so names are simply appended. EXPECT
    // is used because ASSERT returns from the function, which a constructor does not allow.
    Folder() {
        wchar_t temporary[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH + 1, temporary);
        std::random_device random;
        path_ = Utf8Name(temporary) + "mirelo-files-" + std::to_string(random()) + "\\";
        EXPECT_TRUE(::CreateDirectoryW(Wide(path_).c_str(), nullptr));
    }
    ~Folder() {
        // The attributes are reset first because DeleteFileW refuses a read-only file, which the
        // ReadOnly save case leaves behind. A name that DeleteFileW cannot remove is tried as a
        // folder. This goes one level deep: RemoveDirectoryW takes only an empty folder, so a test
        // must not put files into a subfolder.
        for (const std::string& name : Names()) {
            ::SetFileAttributesW(Wide(Path(name)).c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!::DeleteFileW(Wide(Path(name)).c_str())) ::RemoveDirectoryW(Wide(Path(name)).c_str());
        }
        ::RemoveDirectoryW(Wide(path_).c_str());
    }
    // A copy would remove the same folder in its own destructor, while the other object still uses
    // it.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Nothing is checked or created here. An empty name gives the folder itself with its closing
    // backslash, which the temporary file test relies on.
    std::string Path(const std::string& name) const { return path_ + name; }

    // Makes the file, or cuts an existing one to nothing first. A failed ASSERT here leaves only
    // this method; the calling test goes on and fails at its own checks.
    void Write(const std::string& name, const std::string& bytes) const {
        const HANDLE file = ::CreateFileW(Wide(Path(name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(file);
    }

    // Every name in the folder, hidden ones too.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW(Wide(path_ + "*").c_str(), &found);
        // A search that cannot start gives an empty set, the same answer as an empty folder.
        if (search == INVALID_HANDLE_VALUE) return names;
        // FindFirstFileW has already filled in the first entry, so the body runs once before
        // FindNextFileW is asked for another; a plain while loop would lose that entry.
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") names.insert(Utf8Name(name));
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
        return names;
    }

private:
    std::string path_;
};

// Gives "(missing)" for a file that cannot be opened, whatever the reason, so a comparison with
// the wanted bytes fails with a readable text. Sharing both reads and writes lets it open a file
// that another handle has open for writing, if that handle allows readers.
std::string BytesOf(const std::string& path) {
    const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(missing)";
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(file);
    return bytes;
}

// Gives INVALID_FILE_ATTRIBUTES when the name does not exist, so this also serves to test for a
// name without opening the file.
DWORD AttributesOf(const std::string& path) { return ::GetFileAttributesW(Wide(path).c_str()); }

// What attrib shows, as letters.
std::string Letters(DWORD attributes) {
    // This must come first: the invalid value has every bit set and would otherwise read as
    // "ASHR".
    if (attributes == INVALID_FILE_ATTRIBUTES) return "(missing)";
    std::string letters;
    // The letters are added in the fixed order A, S, H, R, and the wanted strings in the tables
    // must keep to it: archive, hidden and system together give "ASH". Other attributes add
    // nothing, so a plain file gives an empty string.
    if ((attributes & FILE_ATTRIBUTE_ARCHIVE) != 0) letters += 'A';
    if ((attributes & FILE_ATTRIBUTE_SYSTEM) != 0) letters += 'S';
    if ((attributes & FILE_ATTRIBUTE_HIDDEN) != 0) letters += 'H';
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) letters += 'R';
    return letters;
}

// Holds the test hook's write limit for one scope. The destructor sets it back to 0, meaning no
// limit, even when a failed ASSERT leaves the test early, so a later test does not meet a full
// disk.
struct TLimitGuard {
    explicit TLimitGuard(unsigned long long bytes) { SetWriteLimitForTesting(bytes); }
    ~TLimitGuard() { SetWriteLimitForTesting(0); }
};

// ---- Reading ---------------------------------------------------------------------

struct ReadFailure {
    const char* name;
    std::function<std::string(const Folder&)> make;  // makes the case, returns the path
    TFileStatus status;
    // Compared in each case, so a 0 demands that no system error is reported; it does not skip the
    // check.
    DWORD systemError;  // 0: none expected
};

class ReadFails : public testing::TestWithParam<ReadFailure> {};

// Reads through both entry points, ReadWholeFile and OpenInput, which must agree on the status.
// The 1 MiB limit is far above anything the cases hold, so TooLarge cannot stand in for the
// expected reason.
TEST_P(ReadFails, WithTheSystemsReasonAndNoBytes) {
    Folder folder;
    const std::string path = GetParam().make(folder);
    const TReadResult read = ReadWholeFile(path, 1 << 20);
    EXPECT_STREQ(StatusName(read.Result.Status), StatusName(GetParam().status));
    EXPECT_EQ(read.Result.SystemError, GetParam().systemError);
    EXPECT_TRUE(read.Bytes.empty());
    const TOpenResult opened = OpenInput(path);
    EXPECT_STREQ(StatusName(opened.Result.Status), StatusName(GetParam().status));
}

// The first two rows differ in what is missing: the last part of the path gives
// ERROR_FILE_NOT_FOUND, a folder on the way to it ERROR_PATH_NOT_FOUND. In "nul.txt" the extension
// does not make it a file: Windows has traditionally taken a reserved device name with an
// extension for the device.
INSTANTIATE_TEST_SUITE_P(
    Paths, ReadFails,
    testing::Values(ReadFailure{"Missing", [](const Folder& f) { return f.Path("missing.txt"); },
                                TFileStatus::CannotOpen, ERROR_FILE_NOT_FOUND},
                    ReadFailure{"MissingFolder", [](const Folder& f) { return f.Path("missing\\log.txt"); },
                                TFileStatus::CannotOpen, ERROR_PATH_NOT_FOUND},
                    ReadFailure{"Folder",
                                [](const Folder& f) {
                                    ::CreateDirectoryW(Wide(f.Path("logs")).c_str(), nullptr);
                                    return f.Path("logs");
                                },
                                TFileStatus::NotRegularFile, 0},
                    // A console or port would be read until someone typed the end.
                    ReadFailure{"DeviceName", [](const Folder& f) { return f.Path("nul.txt"); },
                                TFileStatus::NotRegularFile, 0},
                    ReadFailure{"Console", [](const Folder&) { return "CONIN$"s; }, TFileStatus::NotRegularFile, 0}),
    CaseName());

// The limit is inclusive. kOldBytes is 9 bytes long, so a limit of 9 gives them all, and a limit
// of 8 gives TooLarge.
TEST(Read, GivesEveryByteUpToTheLimit) {
    Folder folder;
    folder.Write("log.txt", kOldBytes);
    const TReadResult read = ReadWholeFile(folder.Path("log.txt"), kOldBytes.size());
    ASSERT_TRUE(read.Result.Ok());
    EXPECT_EQ(read.Bytes, kOldBytes);
    EXPECT_STREQ(StatusName(ReadWholeFile(folder.Path("log.txt"), kOldBytes.size() - 1).Result.Status), "TooLarge");
}

// ---- Saving ----------------------------------------------------------------------

// What a person sees of a saved file: its bytes and attributes, the other
// names of the file, and nothing else in the folder.
struct SavedAttributes {
    const char* name;
    const char* target;       // the name saved to: "old.txt" exists, "new.txt" does not
    // The NewName row hides old.txt but saves to new.txt and wants a plain "A": a new file must
    // not take over attributes from its neighbour.
    DWORD oldAttributes;      // given to old.txt before the save
    bool secondLink;          // old.txt has a second name, other.txt
    const char* wantLetters;  // attrib's letters afterwards
};

class SaveKeepsAttributes : public testing::TestWithParam<SavedAttributes> {};

TEST_P(SaveKeepsAttributes, AsTheFileHadThemOrAsANewFileGetsThem) {
    const SavedAttributes& c = GetParam();
    Folder folder;
    folder.Write("old.txt", kOldBytes);
    // When the target is "old.txt" itself, the set folds the two names into one, so the same line
    // serves for replaced and for new files.
    std::set<std::string> want = {"old.txt", c.target};
    if (c.secondLink) {
        ASSERT_TRUE(
            ::CreateHardLinkW(Wide(folder.Path("other.txt")).c_str(), Wide(folder.Path("old.txt")).c_str(), nullptr));
        want.insert("other.txt");
    }
    // Set only after old.txt has been written, because CREATE_ALWAYS with normal attributes is
    // refused on an existing hidden or system file.
    ASSERT_TRUE(::SetFileAttributesW(Wide(folder.Path("old.txt")).c_str(), c.oldAttributes));
    const TFileResult saved = SaveFile(folder.Path(c.target), "new bytes");
    ASSERT_TRUE(saved.Ok()) << StatusName(saved.Status) << " " << saved.SystemError;
    EXPECT_EQ(BytesOf(folder.Path(c.target)), "new bytes");
    EXPECT_EQ(Letters(AttributesOf(folder.Path(c.target))), c.wantLetters);
    // Shows that the file was written in place. Had a new file been renamed over old.txt,
    // other.txt would still be the old file and hold the old bytes.
    if (c.secondLink) {
        EXPECT_EQ(BytesOf(folder.Path("other.txt")), "new bytes");
    }
    EXPECT_EQ(folder.Names(), want);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SaveKeepsAttributes,
    testing::Values(
        SavedAttributes{"NewName", "new.txt", FILE_ATTRIBUTE_HIDDEN, false, "A"},
        SavedAttributes{"Replaced", "old.txt", FILE_ATTRIBUTE_ARCHIVE, false, "A"},
        SavedAttributes{"ReplacedHidden", "old.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, false, "AH"},
        SavedAttributes{"ReplacedHiddenSystem", "old.txt",
                        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE, false, "ASH"},
        // Two names: written in place, so it stays the same file.
        SavedAttributes{"InPlaceHidden", "old.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, true, "AH"}),
    CaseName());

// A replacement is a new file with a creation time of its own, so the old time must be carried
// over to it. The test gives old.txt a time long past, so that a file made just now cannot match
// it by chance.
TEST(Save, AReplacedFileKeepsItsCreationTime) {
    Folder folder;
    folder.Write("old.txt", kOldBytes);
    const HANDLE old = ::CreateFileW(Wide(folder.Path("old.txt")).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(old, INVALID_HANDLE_VALUE);
    FILETIME created{};
    created.dwHighDateTime = 0x01D00000;  // in 2014
    // The null pointers leave the access and write times alone. The handle is closed before the
    // save, since it shares nothing and would block the replacement.
    ASSERT_TRUE(::SetFileTime(old, &created, nullptr, nullptr));
    ::CloseHandle(old);
    WIN32_FILE_ATTRIBUTE_DATA before{};
    ASSERT_TRUE(::GetFileAttributesExW(Wide(folder.Path("old.txt")).c_str(), GetFileExInfoStandard, &before));
    // Wine keeps no creation time of its own (Linux has none to set).
    if (before.ftCreationTime.dwHighDateTime != created.dwHighDateTime)
        GTEST_SKIP() << "this system does not keep the creation time it is given";
    // Reached only when the time given above could be read back; otherwise a loss could not be
    // told from a system that stores none.
    ASSERT_TRUE(SaveFile(folder.Path("old.txt"), "new").Ok());
    WIN32_FILE_ATTRIBUTE_DATA after{};
    ASSERT_TRUE(::GetFileAttributesExW(Wide(folder.Path("old.txt")).c_str(), GetFileExInfoStandard, &after));
    EXPECT_EQ(after.ftCreationTime.dwHighDateTime, created.dwHighDateTime);
    EXPECT_EQ(after.ftCreationTime.dwLowDateTime, created.dwLowDateTime);
}

// A new name appears only at Commit, and only the run's own file is ever
// beside it until then.
TEST(Save, ANewNameAppearsOnlyAtCommit) {
    // Runs with both settings of the hook, because the run's own file goes away differently:
    // marked for deletion by the system, or removed by its name.
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "own files marked for deletion" : "own files unmarked");
        Folder folder;
        SetUnnamedTemporaryFilesForTesting(marked);
        {
            // The inner scope destroys the saver before the folder is listed, so the last check
            // also covers what its destructor leaves behind. The order is Open, Write, Commit.
            TFileSaver saver;
            ASSERT_TRUE(saver.Open(folder.Path("new.txt"), TSpecialTarget::Refuse).Ok());
            ASSERT_TRUE(saver.Write("new bytes").Ok());
            EXPECT_EQ(AttributesOf(folder.Path("new.txt")), INVALID_FILE_ATTRIBUTES);
            // With new.txt shown to be absent above, the one name left is the file the bytes are
            // collected in, beside the target.
            EXPECT_EQ(folder.Names().size(), 1u) << "the run's own file";
            ASSERT_TRUE(saver.Commit().Ok());
        }
        // The hook holds until it is set again, so it goes back to true for whatever runs next.
        SetUnnamedTemporaryFilesForTesting(true);
        EXPECT_EQ(BytesOf(folder.Path("new.txt")), "new bytes");
        EXPECT_EQ(folder.Names(), std::set<std::string>{"new.txt"});
    }
}

TEST(Save, DestroyedWithoutCommitLeavesEverythingAsItWas) {
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "own files marked for deletion" : "own files unmarked");
        Folder folder;
        folder.Write("old.txt", kOldBytes);
        folder.Write("a.txt", kOldBytes);
        ASSERT_TRUE(::CreateHardLinkW(Wide(folder.Path("b.txt")).c_str(), Wide(folder.Path("a.txt")).c_str(), nullptr));
        SetUnnamedTemporaryFilesForTesting(marked);
        {
            // The three savers stand for the three ways to save: over an existing file, to a new
            // name, and in place into a.txt, which has b.txt as its second name. All are destroyed
            // at the end of the scope without Commit.
            TFileSaver replace, create, inPlace;
            ASSERT_TRUE(replace.Open(folder.Path("old.txt"), TSpecialTarget::Refuse).Ok());
            ASSERT_TRUE(create.Open(folder.Path("new.txt"), TSpecialTarget::Refuse).Ok());
            ASSERT_TRUE(inPlace.Open(folder.Path("a.txt"), TSpecialTarget::Refuse).Ok());
            EXPECT_TRUE(inPlace.InPlace());
            for (TFileSaver* saver : {&replace, &create, &inPlace}) ASSERT_TRUE(saver->Write("new").Ok());
        }
        SetUnnamedTemporaryFilesForTesting(true);
        for (const char* name : {"old.txt", "a.txt", "b.txt"}) EXPECT_EQ(BytesOf(folder.Path(name)), kOldBytes);
        // new.txt must be absent, and so must the files the three savers worked with.
        EXPECT_EQ(folder.Names(), (std::set<std::string>{"a.txt", "b.txt", "old.txt"}));
    }
}

struct SaveFailure {
    const char* name;
    std::function<std::string(const Folder&)> make;  // in a folder holding old.txt
    TFileStatus status;
    // The default 0 sets no limit. The rows for a full disk give 64 KiB.
    unsigned long long writeLimit = 0;  // a full disk past this many bytes
};

class SaveFails : public testing::TestWithParam<SaveFailure> {};

TEST_P(SaveFails, LeavingTheOldFileAndNoStrayFile) {
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "own files marked for deletion" : "own files unmarked");
        Folder folder;
        folder.Write("old.txt", kOldBytes);
        // The case is made before the names and attributes are recorded. A row may add a folder or
        // a second link, or set old.txt read-only, and those changes belong to the state the
        // failed save has to preserve.
        const std::string path = GetParam().make(folder);
        const std::set<std::string> before = folder.Names();
        const DWORD attributes = AttributesOf(folder.Path("old.txt"));
        // 4 MiB is 64 times the 64 KiB limit of the full-disk rows, so the write fails well after
        // it has begun and not at the first byte.
        const std::string bytes(4 << 20, 'n');
        TFileResult result;
        {
            SetUnnamedTemporaryFilesForTesting(marked);
            // Ends with the scope, so the limit is lifted before the results are checked.
            const TLimitGuard limit(GetParam().writeLimit);
            result = SaveFile(path, bytes);
            SetUnnamedTemporaryFilesForTesting(true);
        }
        EXPECT_STREQ(StatusName(result.Status), StatusName(GetParam().status));
        EXPECT_EQ(BytesOf(folder.Path("old.txt")), kOldBytes);
        EXPECT_EQ(AttributesOf(folder.Path("old.txt")), attributes);
        EXPECT_EQ(folder.Names(), before);
        // A copy is named only when the old bytes could not be put back. Here they are in old.txt
        // after each failure, either untouched or restored, so the user must not be sent to a
        // copy.
        EXPECT_TRUE(result.OldBytesCopy.empty());
        EXPECT_EQ(result.OldBytes, TFileResult::TOldBytes::InTheFile);
    }
}

// The statuses separate a name that exists but is no ordinary file (a folder, a device:
// NotRegularFile), a file that cannot be made or opened for writing (CannotCreate), and a write
// that began and failed (WriteFailed).
INSTANTIATE_TEST_SUITE_P(
    Paths, SaveFails,
    testing::Values(SaveFailure{"EmptyName", [](const Folder&) { return std::string(); }, TFileStatus::CannotCreate},
                    SaveFailure{"MissingFolder", [](const Folder& f) { return f.Path("missing\\out.txt"); },
                                TFileStatus::CannotCreate},
                    SaveFailure{"FolderAtTheName",
                                [](const Folder& f) {
                                    ::CreateDirectoryW(Wide(f.Path("out.txt")).c_str(), nullptr);
                                    return f.Path("out.txt");
                                },
                                TFileStatus::NotRegularFile},
                    SaveFailure{"FileUsedAsAFolder", [](const Folder& f) { return f.Path("old.txt\\out.txt"); },
                                TFileStatus::CannotCreate},
                    SaveFailure{"ReadOnly",
                                [](const Folder& f) {
                                    ::SetFileAttributesW(Wide(f.Path("old.txt")).c_str(), FILE_ATTRIBUTE_READONLY);
                                    // The attribute check after the save then also shows that the
                                    // read-only mark was not taken off to get the bytes in.
                                    return f.Path("old.txt");
                                },
                                TFileStatus::CannotCreate},
                    SaveFailure{"DeviceName", [](const Folder& f) { return f.Path("com1.txt"); },
                                TFileStatus::NotRegularFile},
                    // A full disk part way: the old file must not be replaced by the part
                    // that was written.
                    SaveFailure{"DiskFullPartWay", [](const Folder& f) { return f.Path("old.txt"); },
                                TFileStatus::WriteFailed, 64 * 1024},
                    SaveFailure{"NewFileOnAFullDiskLeavesNoName", [](const Folder& f) { return f.Path("new.txt"); },
                                TFileStatus::WriteFailed, 64 * 1024},
                    // Written in place (two names): the old bytes are put back.
                    SaveFailure{"HardLinkedOnAFullDisk",
                                [](const Folder& f) {
                                    ::CreateHardLinkW(Wide(f.Path("other.txt")).c_str(),
                                                      Wide(f.Path("old.txt")).c_str(), nullptr);
                                    // The second name is what sends this row through the rewrite
                                    // in place; DiskFullPartWay uses the same path with one name
                                    // and so goes through a replacement.
                                    return f.Path("old.txt");
                                },
                                TFileStatus::WriteFailed, 64 * 1024}),
    CaseName());

// Another program holding the target without letting it be replaced (an
// editor, a virus scanner) for a moment: the rename is tried again until it
// lets go.
TEST(Save, ReplacingWaitsForAProgramThatHoldsTheTargetAMoment) {
    Folder folder;
    folder.Write("old.txt", kOldBytes);
    // The handle shares reading and writing but not deletion, and Windows does not let a file be
    // renamed over while such a handle is open. That makes the save meet a refusal at first.
    const HANDLE held = ::CreateFileW(Wide(folder.Path("old.txt")).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Lets go after 400 ms while SaveFile runs on the main thread, so the save succeeds only if it
    // keeps trying for at least that long.
    std::thread letGo([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ::CloseHandle(held);
    });
    const TFileResult saved = SaveFile(folder.Path("old.txt"), "new bytes");
    // Joined before any check: a std::thread destroyed while still joinable ends the whole
    // program.
    letGo.join();
    EXPECT_TRUE(saved.Ok()) << StatusName(saved.Status) << " " << saved.SystemError;
    EXPECT_EQ(BytesOf(folder.Path("old.txt")), "new bytes");
    EXPECT_EQ(folder.Names(), std::set<std::string>{"old.txt"});
}

// ---- Writing in place: writers taking turns, a failed restore --------------------

// Three writers rewriting one hard-linked file at once: each rewrite is
// whole, so the file is always one of the outputs and never a mix.
TEST(InPlace, ThreeWritersEndWithOneWholeOutput) {
    Folder folder;
    folder.Write("a.txt", kOldBytes);
    ASSERT_TRUE(::CreateHardLinkW(Wide(folder.Path("b.txt")).c_str(), Wide(folder.Path("a.txt")).c_str(), nullptr));
    // The outputs differ in both digit and length. If a shorter one were written over a longer one
    // without cutting the file, or two writers overlapped, the result would equal none of the
    // three.
    const std::vector<std::string> outputs = {std::string(3 << 20, '1'), std::string((2 << 20) + 4321, '2'),
                                              std::string((1 << 20) + 77, '3')};
    for (int round = 0; round < 12; ++round) {
        std::vector<std::thread> writers;
        // Each thread writes only its own element, and they are read after the joins, so no lock
        // is needed. A std::vector<bool> would not do, as its elements may share a byte.
        bool ok[3] = {};
        for (int writer = 0; writer < 3; ++writer)
            writers.emplace_back([&, writer] {
                // Writer 1 goes through b.txt, the other two through a.txt. Taking turns therefore
                // has to go by the file itself; a lock tied to the path would let writer 1 in
                // beside the others.
                ok[writer] =
                    SaveFile(folder.Path(writer == 1 ? "b.txt" : "a.txt"), outputs[static_cast<std::size_t>(writer)])
                        .Ok();
            });
        for (std::thread& writer : writers) writer.join();
        // A writer that finds the file busy has to wait its turn; giving up with an error fails
        // the test as well.
        for (const bool saved : ok) ASSERT_TRUE(saved) << round;
        const std::string after = BytesOf(folder.Path("a.txt"));
        // Compared with == and reported by size, so a failure does not print megabytes of digits.
        ASSERT_TRUE(after == outputs[0] || after == outputs[1] || after == outputs[2])
            << "round " << round << ": a mix of " << after.size() << " bytes";
    }
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"a.txt", "b.txt"}));
}

// When the old bytes cannot be put back after a failed rewrite, they are
// kept in a file whose name the result gives, visible and whole.
TEST(InPlace, OldBytesThatCannotBePutBackAreKeptInAFileOfTheirOwn) {
    Folder folder;
    folder.Write("a.txt", kOldBytes);
    ASSERT_TRUE(::CreateHardLinkW(Wide(folder.Path("b.txt")).c_str(), Wide(folder.Path("a.txt")).c_str(), nullptr));
    TFileResult result;
    {
        // 64 KiB leaves room to copy the 9 old bytes but not to write the 1 MiB of new ones, so
        // the rewrite starts, fails and has to restore.
        const TLimitGuard limit(64 * 1024);
        // Makes the restore fail too, which leaves the copy as the only place with the old bytes.
        // It is switched off right after the save, before any check.
        SetRestoreFailsForTesting(true);
        result = SaveFile(folder.Path("a.txt"), std::string(1 << 20, 'n'));
        SetRestoreFailsForTesting(false);
    }
    EXPECT_STREQ(StatusName(result.Status), "WriteFailed");
    EXPECT_EQ(result.SystemError, static_cast<std::uint32_t>(ERROR_DISK_FULL));
    EXPECT_EQ(result.OldBytes, TFileResult::TOldBytes::InCopy);
    // An ASSERT, because the lines below read the copy by this name and then delete it.
    ASSERT_FALSE(result.OldBytesCopy.empty());
    EXPECT_EQ(BytesOf(result.OldBytesCopy), kOldBytes);
    EXPECT_EQ(Letters(AttributesOf(result.OldBytesCopy)), "A") << "a file people can find";
    ::DeleteFileW(Wide(result.OldBytesCopy).c_str());
}

// No room for a copy of the old bytes: the rewrite is refused before any
// byte changes, naming the temporary folder, and nothing is left behind.
TEST(InPlace, NoRoomForACopyOfTheOldBytesRefusesTheRewrite) {
    Folder folder;
    folder.Write("a.txt", kOldBytes);
    ASSERT_TRUE(::CreateHardLinkW(Wide(folder.Path("b.txt")).c_str(), Wide(folder.Path("a.txt")).c_str(), nullptr));
    TFileResult result;
    {
        // Four bytes are fewer than the 9 old ones, so already the copy fails, before the target
        // is touched. With the 64 KiB of the test above the copy would fit and the rewrite would
        // start.
        const TLimitGuard limit(4);
        result = SaveFile(folder.Path("a.txt"), std::string(1 << 20, 'n'));
    }
    EXPECT_STREQ(StatusName(result.Status), "WriteFailed");
    EXPECT_EQ(result.OldBytes, TFileResult::TOldBytes::NoCopy);
    EXPECT_FALSE(result.TemporaryFolder.empty());
    // Read through the second name: a.txt and b.txt must still be one file with its old bytes.
    EXPECT_EQ(BytesOf(folder.Path("b.txt")), kOldBytes);
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"a.txt", "b.txt"}));
}

// The user's temporary folder (TMP) for this process, put back afterwards.
class TemporaryFolderSetTo {
public:
    // TMP is the first variable GetTempPathW looks at, so setting it alone moves the temporary
    // folder. The change holds for the whole process, so no other thread should be asking for that
    // folder meanwhile.
    explicit TemporaryFolderSetTo(const std::string& folder) {
        // Room for the longest value an environment variable can have, with its closing zero.
        wchar_t old[32768];
        const DWORD length = ::GetEnvironmentVariableW(L"TMP", old, 32768);
        // 0 means there was no value, and a length of 32768 or more that it did not fit and the
        // buffer cannot be used. An empty variable counts as unset.
        had_ = length > 0 && length < 32768;
        if (had_) old_ = old;
        ::SetEnvironmentVariableW(L"TMP", Wide(folder).c_str());
    }
    // A null value removes the variable; setting it to an empty string instead would not bring
    // back the state before.
    ~TemporaryFolderSetTo() { ::SetEnvironmentVariableW(L"TMP", had_ ? old_.c_str() : nullptr); }
    // A copy would put the old value back a second time, possibly over a newer setting.
    TemporaryFolderSetTo(const TemporaryFolderSetTo&) = delete;
    TemporaryFolderSetTo& operator=(const TemporaryFolderSetTo&) = delete;

private:
    std::wstring old_;
    bool had_ = false;
};

// What is written reads back, and the file goes when closed, whether the
// system marked it for deletion or it is removed by its name.
TEST(TemporaryFile, ReadsBackWhatWasWrittenAndGoesWhenClosed) {
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "own files marked for deletion" : "own files unmarked");
        Folder folder;
        // Declared after folder and so destroyed first: TMP points elsewhere again before the
        // folder is removed.
        const TemporaryFolderSetTo tmp(folder.Path(""));
        SetUnnamedTemporaryFilesForTesting(marked);
        TMadeTemporaryFile made = MakeTemporaryFile();
        // Switched back before the first ASSERT, which could leave the test with the hook still
        // changed.
        SetUnnamedTemporaryFilesForTesting(true);
        ASSERT_TRUE(made.File.IsOpen()) << made.SystemError;
        // The exact comparison works because Path("") keeps the closing backslash that a temporary
        // folder's path also carries on Windows.
        EXPECT_EQ(made.Folder, folder.Path(""));
        EXPECT_EQ(folder.Names().size(), 1u) << "the run's own file";
        ExpectReadsBackAndEmpties(made.File, kOldBytes);
        // Closed by hand, so that its removal can be seen while folder still exists to be listed.
        made.File.Close();
        EXPECT_EQ(folder.Names(), std::set<std::string>{});
    }
}

}  // namespace
