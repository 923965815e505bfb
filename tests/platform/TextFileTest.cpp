/*
 * Checks ReadFileBytes and SaveFileBytes against real files in a temporary folder that each test
 * makes for itself. Failing paths are tables of cases: a case carries a function that prepares the
 * folder and returns the path, and the test body then makes the call and compares the status. A
 * failed read must also give no bytes, and a failed save must leave the old file and the folder's
 * listing as they were. The plain tests after each table cover success: exact bytes, the size
 * limit, the file mode and symlinks. Cases that rest on permissions are skipped for root.
 */
#include "TextFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <string>

#include "CaseName.h"
#include "FileSizeLimit.h"

// Names a status in failure messages.
void PrintTo(TFileStatus status, std::ostream* os) {
    // Indexed by the status's numeric value, so the names must stand in the order of the
    // enumerators, and a new status needs its name here or the lookup runs past the end.
    static const char* const names[] = {"Ok", "CannotOpen", "TooLarge", "CannotCreate", "WriteFailed"};
    *os << names[static_cast<int>(status)];
}

namespace {

using namespace std::string_literals;

// NUL, CR LF and bytes that are not text: a file's bytes must pass untouched.
const std::string kOldBytes = "old\0\r\n\x82\xA0\xFF"s;

// A test's own directory, reached by names relative to it. QTemporaryDir deletes it with its
// content when the object goes, so it must outlive every path taken from it.
class Folder {
public:
    // EXPECT rather than ASSERT, because ASSERT expands to a return statement that a constructor
    // cannot hold.
    Folder() { EXPECT_TRUE(dir_.isValid()); }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    // A failed ASSERT leaves only this helper; the calling test runs on with the failure recorded.
    // The QFile closes on return, so the bytes are in the file before the next step.
    void Write(const QString& name, const std::string& bytes) const {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
    }

    // A file that cannot be opened gives a marker text instead of "", so a missing file is never
    // mistaken for an empty one.
    std::string Read(const QString& name) const {
        QFile file(Path(name));
        if (!file.open(QIODevice::ReadOnly)) return "<cannot open>";
        return file.readAll().toStdString();
    }

    // Every entry below the folder, hidden ones included, so that a temporary
    // file left behind shows up.
    QStringList Listing() const {
        QStringList names;
        // System is needed for FIFOs and broken symlinks, which Qt leaves out of a listing
        // otherwise.
        QDirIterator it(dir_.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) names << QDir(dir_.path()).relativeFilePath(it.next());
        // The iterator promises no order; sorting lets two listings be compared with ==.
        names.sort();
        return names;
    }

private:
    QTemporaryDir dir_;
};

bool IsRoot() { return ::geteuid() == 0; }

// ---- Reading -------------------------------------------------------------

struct ReadFailure {
    const char* name;
    friend void PrintTo(const ReadFailure& c, std::ostream* os) { *os << c.name; }
    // Makes the case in the folder and returns the path to read.
    std::function<QString(const Folder&)> make;
    TFileStatus status;
    bool needsNonRoot = false;  // mode 000 does not stop root
};

class ReadFails : public testing::TestWithParam<ReadFailure> {};

TEST_P(ReadFails, WithNoBytes) {
    if (GetParam().needsNonRoot && IsRoot()) GTEST_SKIP() << "root reads any file";
    Folder folder;
    const QString path = GetParam().make(folder);
    // Run the read aside, so that a read that blocks (a FIFO opened without
    // a writer) fails the test instead of hanging it.
    auto read = std::async(std::launch::async, [&path] { return ReadFileBytes(path, 10); });
    // If the wait runs out, FAIL returns and the future's destructor waits for the thread, so the
    // read must be released first. The path is declared before the future and therefore outlives
    // the thread that refers to it.
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Give the blocked open a writer so that the thread can end.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        // A non-blocking open for writing fails on a FIFO that nobody is opening to read, so there
        // may be nothing to close.
        if (fd >= 0) ::close(fd);
        FAIL() << "the read blocked";
    }
    const TReadResult result = read.get();
    EXPECT_EQ(result.Status, GetParam().status);
    EXPECT_TRUE(result.Bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ReadFails,
    testing::Values(
        ReadFailure{"MissingFile", [](const Folder& f) { return f.Path("missing.txt"); },
                    TFileStatus::CannotOpen},
        ReadFailure{"EmptyName", [](const Folder&) { return QString(); }, TFileStatus::CannotOpen},
        ReadFailure{"Folder", [](const Folder& f) { return f.Path("."); }, TFileStatus::CannotOpen},
        ReadFailure{"Fifo",
                    [](const Folder& f) {
                        const QString path = f.Path("fifo");
                        // Mode 0600 lets the owner read, so a refusal comes from the kind of file
                        // and not from its permissions.
                        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                        return path;
                    },
                    TFileStatus::CannotOpen},
        ReadFailure{"Device", [](const Folder&) { return QStringLiteral("/dev/null"); },
                    TFileStatus::CannotOpen},
        ReadFailure{"DanglingSymlink",
                    [](const Folder& f) {
                        const QString path = f.Path("link.txt");
                        // The first argument is the target and the second the link. gone.txt is
                        // never made, so the name exists but leads nowhere.
                        EXPECT_TRUE(QFile::link(f.Path("gone.txt"), path));
                        return path;
                    },
                    TFileStatus::CannotOpen},
        ReadFailure{"OneByteOverTheLimit",
                    [](const Folder& f) {
                        // The test reads with a limit of 10, so 11 bytes is the smallest size that
                        // is too large.
                        f.Write("big.txt", std::string(11, 'x'));
                        return f.Path("big.txt");
                    },
                    TFileStatus::TooLarge},
        ReadFailure{"PermissionDenied",
                    [](const Folder& f) {
                        // The file is written before its mode is cleared, since afterwards the
                        // owner could not open it either. Deleting it later needs rights on the
                        // folder only.
                        f.Write("secret.txt", "x");
                        ::chmod(QFile::encodeName(f.Path("secret.txt")).constData(), 0);
                        return f.Path("secret.txt");
                    },
                    TFileStatus::CannotOpen, true}),
    CaseName());

TEST(Read, GivesEveryByte) {
    Folder folder;
    folder.Write("log.txt", kOldBytes);
    // The limit is the size itself, 9 bytes, the counterpart of the case with 11 bytes against 10.
    const TReadResult result = ReadFileBytes(folder.Path("log.txt"), kOldBytes.size());
    EXPECT_EQ(result.Status, TFileStatus::Ok);
    EXPECT_EQ(result.Bytes, kOldBytes);  // exactly at the limit is accepted
}

TEST(Read, FollowsSymlinksAndReadsEmptyFiles) {
    Folder folder;
    folder.Write("log.txt", kOldBytes);
    folder.Write("empty.txt", "");
    ASSERT_TRUE(QFile::link(folder.Path("log.txt"), folder.Path("link.txt")));
    EXPECT_EQ(ReadFileBytes(folder.Path("link.txt"), 100).Bytes, kOldBytes);
    const TReadResult empty = ReadFileBytes(folder.Path("empty.txt"), 100);
    // A failed read has empty Bytes too; only the status tells an empty file from a failure.
    EXPECT_EQ(empty.Status, TFileStatus::Ok);
    EXPECT_TRUE(empty.Bytes.empty());
}

// ---- Saving --------------------------------------------------------------

struct SaveFailure {
    const char* name;
    friend void PrintTo(const SaveFailure& c, std::ostream* os) { *os << c.name; }
    // Makes the case in a folder that holds old.txt; returns the path to save.
    std::function<QString(const Folder&)> make;
    TFileStatus status;
    bool needsNonRoot = false;
    // Last in the struct, so a case that sets a limit must also spell out needsNonRoot.
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

class SaveFails : public testing::TestWithParam<SaveFailure> {};

TEST_P(SaveFails, LeavingTheOldFileAndNoStrayFile) {
    if (GetParam().needsNonRoot && IsRoot()) GTEST_SKIP() << "root writes in any folder";
    Folder folder;
    folder.Write("old.txt", kOldBytes);
    // Preparing may add entries such as a subfolder, so it has to come before the listing that the
    // result is compared with.
    const QString path = GetParam().make(folder);
    const QStringList before = folder.Listing();
    // Much more than any file size limit and than any write buffer.
    const std::string bytes(4 << 20, 'n');
    TFileStatus status;
    {
        // The limit covers the save alone: the inner block ends it before the checks. The limited
        // cases allow 65536 bytes and 0 bytes of the 4194304 to be written.
        const FileSizeLimit limit(GetParam().fileSizeLimit);
        status = SaveFileBytes(path, bytes);
    }
    EXPECT_EQ(status, GetParam().status);
    const std::string old = folder.Read("old.txt");
    // EXPECT_TRUE with a size, because EXPECT_EQ would print the content, which can be megabytes,
    // on failure.
    EXPECT_TRUE(old == kOldBytes) << "old.txt now holds " << old.size() << " other bytes";
    EXPECT_EQ(folder.Listing(), before);
    ::chmod(QFile::encodeName(folder.Path("locked")).constData(), 0700);  // let the folder go
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SaveFails,
    testing::Values(
        SaveFailure{"MissingFolder", [](const Folder& f) { return f.Path("missing/out.txt"); },
                    TFileStatus::CannotCreate},
        SaveFailure{"FolderAtTheName",
                    [](const Folder& f) {
                        EXPECT_TRUE(QDir(f.Path(".")).mkdir("out.txt"));
                        return f.Path("out.txt");
                    },
                    TFileStatus::CannotCreate},
        SaveFailure{"FileUsedAsAFolder", [](const Folder& f) { return f.Path("old.txt/out.txt"); },
                    TFileStatus::CannotCreate},
        SaveFailure{"FolderNotWritable",
                    [](const Folder& f) {
                        // Mode 0500 still allows listing and entering the folder, so Listing works
                        // on it, but no entry can be created inside.
                        EXPECT_TRUE(QDir(f.Path(".")).mkdir("locked"));
                        ::chmod(QFile::encodeName(f.Path("locked")).constData(), 0500);
                        return f.Path("locked/out.txt");
                    },
                    TFileStatus::CannotCreate, true},
        // The write that crosses the limit comes back short: the old file
        // must not be replaced by the part that was written.
        SaveFailure{"WriteCutShort", [](const Folder& f) { return f.Path("old.txt"); },
                    TFileStatus::WriteFailed, false, 64 * 1024},
        SaveFailure{"NothingFitsAtAll", [](const Folder& f) { return f.Path("old.txt"); },
                    TFileStatus::WriteFailed, false, 0}),
    CaseName());

TEST(Save, ReplacesTheBytesExactlyAndKeepsTheMode) {
    Folder folder;
    folder.Write("out", "a much longer old content that must not survive in any part");
    // chmod ignores the umask, so the starting mode is exact. 0640 also differs from the 0600
    // common for temporary files, so a replacement that lost the mode would show.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.Path("out")).constData(), 0640), 0);
    EXPECT_EQ(SaveFileBytes(folder.Path("out"), kOldBytes), TFileStatus::Ok);
    EXPECT_EQ(folder.Read("out"), kOldBytes);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.Path("out")).constData(), &info), 0);
    // The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // The exact name: no extension added, nothing else left in the folder.
    EXPECT_EQ(folder.Listing(), QStringList{"out"});
}

// The steps build on each other: the first save makes new.txt, the link then points at it, and the
// second save goes through the link.
TEST(Save, CreatesANewFileAndWritesThroughASymlink) {
    Folder folder;
    EXPECT_EQ(SaveFileBytes(folder.Path("new.txt"), ""), TFileStatus::Ok);
    // Empty content must still create the file; without one, Read would return its marker.
    EXPECT_EQ(folder.Read("new.txt"), "");
    ASSERT_TRUE(QFile::link(folder.Path("new.txt"), folder.Path("link.txt")));
    EXPECT_EQ(SaveFileBytes(folder.Path("link.txt"), kOldBytes), TFileStatus::Ok);
    EXPECT_EQ(folder.Read("new.txt"), kOldBytes);
    // Had the save replaced the link with a regular file, the target would be empty here.
    EXPECT_EQ(QFileInfo(folder.Path("link.txt")).symLinkTarget(), folder.Path("new.txt"));
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(folder.Listing(), (QStringList{"link.txt", "new.txt"}));
}

}  // namespace
