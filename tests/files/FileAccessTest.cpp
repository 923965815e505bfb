// Reading without blocking and saving without losing the old bytes, tested
// on the unit itself; the table of hostile targets run against the window
// and the command line is in tests/saving.
#include "files/FileAccess.h"
#include "files/FileAccessTesting.h"
#include "files/TemporaryFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "tests/files/TemporaryFileChecks.h"
#include "tests/support/CaseName.h"
#include "tests/support/DiskState.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TmpDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// NUL, CR LF and bytes that are not text: a file's bytes must pass untouched.
const std::string kOldBytes = "old\0\r\n\x82\xA0\xFF"s;

// The array is indexed by the numeric value of the status, so its order must follow the
// enumerators of TFileStatus. A status added there needs its name at the same place here, or the
// lookup gives a wrong name or reads past the end. Comparing names instead of numbers makes a
// failed check readable.
const char* StatusName(TFileStatus status) {
    static const char* const names[] = {"Ok",          "CannotOpen",   "NotRegularFile", "TooLarge",
                                        "OutOfMemory", "CannotCreate", "WriteFailed",    "SameFile"};
    return names[static_cast<int>(status)];
}

class Folder {
public:
    // mkdtemp replaces the six X characters in the buffer it is given, so the pattern has to be a
    // writable string, and path_ is taken from it only afterwards. The check is EXPECT because the
    // fatal ASSERT macros return from the function and cannot be used in a constructor.
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "mirelo-files-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        path_ = pattern;
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor, which
    // would end the whole test program.
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // The object owns the directory on disk; a copy would remove it while the first object still
    // uses it.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string Path(const std::string& name) const { return (path_ / name).string(); }
    std::string Path() const { return path_.string(); }

    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // bytes are in the file when the method returns. Binary mode states that no byte is to be
    // translated.
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

private:
    fs::path path_;
};

// ---- Reading -------------------------------------------------------------------

struct ReadFailure {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a
    // dump of the struct's bytes.
    friend void PrintTo(const ReadFailure& c, std::ostream* os) { *os << c.name; }
    // Called inside the running test, not when the table is built, because the path depends on a
    // folder that exists only then.
    std::function<std::string(const Folder&)> make;  // makes the case, returns the path
    TFileStatus status;
};

class ReadFails : public testing::TestWithParam<ReadFailure> {};

// Each case goes through both ways of reading, ReadWholeFile with a limit of 10 bytes and
// OpenInput, which takes no limit. Both must report the same status, except where the case cannot
// apply to OpenInput.
TEST_P(ReadFails, WithNoBytesAndWithoutBlocking) {
    Folder folder;
    const std::string path = GetParam().make(folder);
    // Run aside, so that a read that blocks (a FIFO opened without a writer)
    // fails the test instead of hanging it.
    auto whole = std::async(std::launch::async, [&path] { return ReadWholeFile(path, 10); });
    auto stream = std::async(std::launch::async, [&path] { return OpenInput(path); });
    const bool blocked = whole.wait_for(std::chrono::seconds(10)) != std::future_status::ready ||
                         stream.wait_for(std::chrono::seconds(1)) != std::future_status::ready;
    // A future from std::async waits for its thread when destroyed, so leaving the test with a
    // thread still stuck in open would hang after all. O_NONBLOCK keeps this open from waiting in
    // its turn; on a FIFO without a reader it fails, hence the check of fd before close.
    if (blocked) {
        // Give the blocked open a writer so that the thread can end.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        FAIL() << "the read blocked";
    }
    const TReadResult read = whole.get();
    EXPECT_STREQ(StatusName(read.Result.Status), StatusName(GetParam().status));
    EXPECT_TRUE(read.Bytes.empty());
    const TOpenResult opened = stream.get();
    // OpenInput knows no limit, so the 11-byte file opens normally there and has no failure to
    // compare. An empty name is a failure for ReadWholeFile but a valid request to OpenInput,
    // whose outcome depends on how the tests were started.
    if (GetParam().status != TFileStatus::TooLarge && !path.empty()) {  // empty: standard input
        EXPECT_STREQ(StatusName(opened.Result.Status), StatusName(GetParam().status));
        EXPECT_EQ(opened.Input.Descriptor(), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ReadFails,
    testing::Values(
        ReadFailure{"MissingFile", [](const Folder& f) { return f.Path("missing.txt"); }, TFileStatus::CannotOpen},
        ReadFailure{"EmptyName", [](const Folder&) { return std::string(); }, TFileStatus::CannotOpen},
        ReadFailure{"Folder", [](const Folder& f) { return f.Path(); }, TFileStatus::NotRegularFile},
        ReadFailure{"Fifo",
                    [](const Folder& f) {
                        // No writer is ever attached, so a plain blocking open for reading would
                        // wait here forever.
                        EXPECT_EQ(::mkfifo(f.Path("fifo").c_str(), 0600), 0);
                        return f.Path("fifo");
                    },
                    TFileStatus::NotRegularFile},
        ReadFailure{"Device", [](const Folder&) { return std::string("/dev/null"); }, TFileStatus::NotRegularFile},
        ReadFailure{"DanglingSymlink",
                    [](const Folder& f) {
                        // create_symlink does not look at its target, so the link is made although
                        // gone.txt never exists.
                        fs::create_symlink(f.Path("gone.txt"), f.Path("link.txt"));
                        return f.Path("link.txt");
                    },
                    TFileStatus::CannotOpen},
        ReadFailure{"OneByteOverTheLimit",
                    [](const Folder& f) {
                        // The test reads with a limit of 10, so 11 bytes is the smallest size that
                        // must be refused.
                        f.Write("big.txt", std::string(11, 'x'));
                        return f.Path("big.txt");
                    },
                    TFileStatus::TooLarge}),
    CaseName());

TEST(Read, GivesEveryByteUpToTheLimitAndFollowsLinks) {
    Folder folder;
    folder.Write("log.txt", kOldBytes);
    folder.Write("empty.txt", "");
    fs::create_symlink(folder.Path("log.txt"), folder.Path("link.txt"));
    // The limit equals the size, 9 bytes, so this checks that the limit itself is still allowed;
    // one byte more is the TooLarge case above. Reading through the link shows that a symlink to a
    // regular file is accepted.
    const TReadResult exact = ReadWholeFile(folder.Path("link.txt"), kOldBytes.size());
    EXPECT_TRUE(exact.Result.Ok());
    EXPECT_EQ(exact.Bytes, kOldBytes);
    // A failed read also gives no bytes, so Ok is what tells an empty file from an error.
    const TReadResult empty = ReadWholeFile(folder.Path("empty.txt"), 100);
    EXPECT_TRUE(empty.Result.Ok());
    EXPECT_TRUE(empty.Bytes.empty());
}

TEST(Read, OpenInputGivesSizeAndIdentity) {
    Folder folder;
    folder.Write("log.txt", kOldBytes);
    fs::create_symlink(folder.Path("log.txt"), folder.Path("link.txt"));
    const TOpenResult opened = OpenInput(folder.Path("link.txt"));
    ASSERT_TRUE(opened.Result.Ok());
    EXPECT_EQ(opened.Input.SizeHint(), kOldBytes.size());
    // The stat is taken on log.txt and not on the link, so the comparison proves that the identity
    // belongs to the file the link leads to.
    struct stat info {};
    ASSERT_EQ(::stat(folder.Path("log.txt").c_str(), &info), 0);
    EXPECT_TRUE(opened.Input.Identity().SameFileAs({info.st_dev, info.st_ino, true}));
    // The buffer is larger than the file: a result of exactly 9 shows that the descriptor stands
    // at the start and that OpenInput consumed nothing.
    char buffer[64];
    EXPECT_EQ(::read(opened.Input.Descriptor(), buffer, sizeof buffer), static_cast<ssize_t>(kOldBytes.size()));
}

// Runs body in a forked child with standard input and output set up by
// prepare; the child's exit code is what body returns.
int InChild(const std::function<void()>& prepare, const std::function<int()>& body) {
    // The changes to descriptors, and in one test to the user, are made in a child so that the
    // test program itself keeps its own.
    const pid_t pid = ::fork();
    // The child must leave through _exit: returning would let it run the rest of the test and
    // delete the parent's folder, and exit would flush stdio buffers copied from the parent.
    if (pid == 0) {
        prepare();
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal is mapped above the small codes the bodies return: signal 11 gives 111, so
    // a crash cannot pass for an expected 0 or 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(Read, StandardInputClosedOrWriteOnlyIsAnErrorNotAnEmptyLog) {
    // 0: refused with EBADF; 1: opened; 2: opened although it should not be.
    auto openStandardInput = [] {
        // An empty name means standard input here. A refusal for any reason other than EBADF comes
        // out as 3, so the wrong error also fails the test.
        const TOpenResult opened = OpenInput("");
        if (opened.Result.Ok()) return 2;
        return opened.Result.Status == TFileStatus::CannotOpen && opened.Result.Errno == EBADF ? 0 : 3;
    };
    EXPECT_EQ(InChild([] { ::close(STDIN_FILENO); }, openStandardInput), 0);
    // Here descriptor 0 exists but cannot be read, so finding it open is not enough: the access
    // mode has to count too.
    EXPECT_EQ(InChild(
                  [] {
                      const int fd = ::open("/dev/null", O_WRONLY);
                      ::dup2(fd, STDIN_FILENO);
                  },
                  openStandardInput),
              0);
    // The counterpart that must succeed: /dev/null is refused when named as a path, but accepted
    // as standard input, so the rule about regular files does not extend to it. In this call 1
    // means opened.
    EXPECT_EQ(InChild(
                  [] {
                      const int fd = ::open("/dev/null", O_RDONLY);
                      ::dup2(fd, STDIN_FILENO);
                  },
                  [] { return OpenInput("").Result.Ok() ? 1 : 0; }),
              1);
}

TEST(Read, AFileTheUserMayNotReadIsCannotOpen) {
    Folder folder;
    folder.Write("secret.txt", kOldBytes);
    ASSERT_EQ(::chmod(folder.Path("secret.txt").c_str(), 0600), 0);
    // mkdtemp creates the folder with mode 0700. Without this, the other user would be stopped at
    // the folder, and the test would say nothing about the mode of the file.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    const std::string path = folder.Path("secret.txt");
    // 0: refused with EACCES by both forms; 3: cannot become nobody.
    EXPECT_EQ(InChild([] {},
                      [&path] {
                          // Giving up the user's rights is confined to the child. If it does not
                          // work the child returns 3, which fails the test rather than passing it
                          // without having checked anything.
                          if (!BecomeNobody()) return 3;
                          const TReadResult whole = ReadWholeFile(path, 100);
                          const TOpenResult stream = OpenInput(path);
                          const bool refused = whole.Result.Status == TFileStatus::CannotOpen &&
                                               whole.Result.Errno == EACCES && whole.Bytes.empty() &&
                                               stream.Result.Status == TFileStatus::CannotOpen;
                          return refused ? 0 : 1;
                      }),
              0);
}

TEST(Read, StandardOutputFileIsKnownOnlyForARegularFile) {
    Folder folder;
    folder.Write("out.txt", "");
    const std::string path = folder.Path("out.txt");
    // In this test 1 is the answer yes, not an error: standard output and the file opened by name
    // are the same file.
    EXPECT_EQ(InChild(
                  [&path] {
                      const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
                      ::dup2(fd, STDOUT_FILENO);
                  },
                  [&path] {
                      const TOpenResult in = OpenInput(path);
                      return in.Result.Ok() && StandardOutputFile().SameFileAs(in.Input.Identity()) ? 1 : 0;
                  }),
              1);
    // A device on standard output must give an identity that is not Known, so that output sent to
    // /dev/null is not treated as a file that could also be the input.
    EXPECT_EQ(InChild(
                  [] {
                      const int fd = ::open("/dev/null", O_WRONLY);
                      ::dup2(fd, STDOUT_FILENO);
                  },
                  [] { return StandardOutputFile().Known ? 1 : 0; }),
              0);
}

// ---- Saving --------------------------------------------------------------------

struct SaveFailure {
    const char* name;
    friend void PrintTo(const SaveFailure& c, std::ostream* os) { *os << c.name; }
    std::function<std::string(const Folder&)> make;  // in a folder holding old.txt
    TFileStatus status;
    // Rows that leave this out run without a limit and fail because of their path alone; rows that
    // set it have a usable path and fail while writing.
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

class SaveFails : public testing::TestWithParam<SaveFailure> {};

TEST_P(SaveFails, LeavingTheOldFileAndNoStrayFile) {
    // The saver can work with a temporary file that has no name or with a named one, and each has
    // its own way to leave something behind, so every case runs through both.
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
        Folder folder;
        folder.Write("old.txt", kOldBytes);
        const std::string path = GetParam().make(folder);
        // Taken after make has run, because make may itself add a directory or a second link to
        // the folder. Only what SaveFile changes can then make a difference.
        const std::set<std::string> before = FolderNames(folder.Path());
        const TDiskState old = DiskStateOf(folder.Path("old.txt"));
        // 4 << 20 is 4,194,304 bytes, against a limit of 65,536 in the rows that are cut short, so
        // the failure comes after part of the data has been written.
        const std::string bytes(4 << 20, 'n');  // more than any limit and buffer
        TFileResult result;
        {
            SetUnnamedTemporaryFilesForTesting(unnamed);
            const FileSizeLimit limit(GetParam().fileSizeLimit);
            result = SaveFile(path, bytes);
            // The switch outlives the call, so it is put back to true here; otherwise later saves
            // in this process would run with the named kind.
            SetUnnamedTemporaryFilesForTesting(true);
        }
        EXPECT_STREQ(StatusName(result.Status), StatusName(GetParam().status));
        EXPECT_EQ(DiskStateOf(folder.Path("old.txt")), old);
        // Comparing the full set of names catches a leftover temporary file as well as a new.txt
        // that should not have appeared.
        EXPECT_EQ(FolderNames(folder.Path()), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SaveFails,
    testing::Values(SaveFailure{"EmptyName", [](const Folder&) { return std::string(); }, TFileStatus::CannotCreate},
                    SaveFailure{"MissingFolder", [](const Folder& f) { return f.Path("missing/out.txt"); },
                                TFileStatus::CannotCreate},
                    SaveFailure{"FolderAtTheName",
                                [](const Folder& f) {
                                    fs::create_directory(f.Path("out.txt"));
                                    return f.Path("out.txt");
                                },
                                TFileStatus::NotRegularFile},
                    SaveFailure{"FileUsedAsAFolder", [](const Folder& f) { return f.Path("old.txt/out.txt"); },
                                TFileStatus::CannotCreate},
                    // The write that crosses the limit comes back short: the old file
                    // must not be replaced by the part that was written.
                    SaveFailure{"WriteCutShort", [](const Folder& f) { return f.Path("old.txt"); },
                                TFileStatus::WriteFailed, 64 * 1024},
                    SaveFailure{"NothingFitsAtAll", [](const Folder& f) { return f.Path("old.txt"); },
                                TFileStatus::WriteFailed, 0},
                    SaveFailure{"NewFileCutShortLeavesNoName", [](const Folder& f) { return f.Path("new.txt"); },
                                TFileStatus::WriteFailed, 64 * 1024},
                    // Written in place (two names): the old bytes are put back.
                    SaveFailure{"HardLinkedCutShort",
                                [](const Folder& f) {
                                    // With two links, replacing old.txt by rename would separate
                                    // it from other.txt, which is why this save goes in place. The
                                    // 9 old bytes fit well below the limit of 65,536, so putting
                                    // them back can succeed although the new bytes did not fit.
                                    fs::create_hard_link(f.Path("old.txt"), f.Path("other.txt"));
                                    return f.Path("old.txt");
                                },
                                TFileStatus::WriteFailed, 64 * 1024}),
    CaseName());

TEST(Save, ReplacesTheBytesAndKeepsModeAttributesAndAcl) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
        Folder folder;
        // Longer than the 9 bytes saved over it, so a tail left from the old content would show up
        // in the comparison.
        folder.Write("out", "a much longer old content that must not survive in any part");
        const std::string path = folder.Path("out");
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        ASSERT_EQ(::setxattr(path.c_str(), "user.origin", "chat", 4, 0), 0);
        // Setting an access ACL can also change the permission bits, so it comes after chmod and
        // before the snapshot that records the expected mode.
        const std::string acl = PosixAccessAcl(6, NobodyUid(), 6, 4, 6, 0);
        ASSERT_EQ(::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
        // The folder's default ACL must not reach the saved file.
        const std::string folderDefault = PosixAccessAcl(7, NobodyUid(), 7, 5, 7, 5);
        // Set after the file was created, so the file does not have it. A file newly created in
        // this folder inherits from it, and so the temporary file would carry the wrong ACL into
        // place unless the saver corrects it.
        ASSERT_EQ(::setxattr(folder.Path().c_str(), "system.posix_acl_default", folderDefault.data(),
                             folderDefault.size(), 0),
                  0);
        TDiskState expected = DiskStateOf(path);
        SetUnnamedTemporaryFilesForTesting(unnamed);
        const TFileResult saved = SaveFile(path, kOldBytes);
        SetUnnamedTemporaryFilesForTesting(true);
        EXPECT_TRUE(saved.Ok()) << StatusName(saved.Status) << " " << std::strerror(saved.Errno);
        const TDiskState after = DiskStateOf(path);
        EXPECT_NE(after.Inode, expected.Inode) << "one link: replaced by rename";
        // Only the inode and the bytes may differ. They are overwritten in the old snapshot, and
        // the comparison below then requires everything else in it to be unchanged.
        expected.Inode = after.Inode;
        expected.Bytes = kOldBytes;
        EXPECT_EQ(after, expected);
        EXPECT_EQ(FolderNames(folder.Path()), std::set<std::string>{"out"});
    }
}

TEST(Save, StreamsThroughTheDescriptorInPlaceForHardLinks) {
    Folder folder;
    folder.Write("a.txt", kOldBytes);
    fs::create_hard_link(folder.Path("a.txt"), folder.Path("b.txt"));
    const TDiskState before = DiskStateOf(folder.Path("a.txt"));
    TFileSaver saver;
    ASSERT_TRUE(saver.Open(folder.Path("a.txt"), TSpecialTarget::Refuse).Ok());
    EXPECT_TRUE(saver.InPlace());
    struct stat info {};
    ASSERT_EQ(::stat(folder.Path("b.txt").c_str(), &info), 0);
    EXPECT_TRUE(saver.Target().SameFileAs({info.st_dev, info.st_ino, true}));
    // Writing straight to the descriptor and then through Write must continue at the same
    // position: 4 bytes, then 5, give "new bytes". Callers may therefore mix the two.
    ASSERT_EQ(::write(saver.Descriptor(), "new ", 4), 4);
    ASSERT_TRUE(saver.Write("bytes").Ok());
    // Nothing reaches the file before the commit.
    EXPECT_EQ(DiskStateOf(folder.Path("b.txt")).Bytes, kOldBytes);
    ASSERT_TRUE(saver.Commit().Ok());
    const TDiskState after = DiskStateOf(folder.Path("b.txt"));
    EXPECT_EQ(after.Bytes, "new bytes");
    // The same inode and a link count of 2 show that the shared file was rewritten, not replaced
    // under one of its names.
    EXPECT_EQ(after.Inode, before.Inode);
    EXPECT_EQ(after.Links, 2u);
    EXPECT_EQ(FolderNames(folder.Path()), (std::set<std::string>{"a.txt", "b.txt"}));
}

TEST(Save, DestroyedWithoutCommitLeavesEverythingAsItWas) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
        Folder folder;
        folder.Write("old.txt", kOldBytes);
        const TDiskState old = DiskStateOf(folder.Path("old.txt"));
        SetUnnamedTemporaryFilesForTesting(unnamed);
        {
            // One saver has an existing target and the other a name that does not exist yet. Both
            // are destroyed at the end of this block without Commit, and before the switch is set
            // back, so their cleanup runs in the mode under test.
            TFileSaver replace, create;
            ASSERT_TRUE(replace.Open(folder.Path("old.txt"), TSpecialTarget::Refuse).Ok());
            ASSERT_TRUE(create.Open(folder.Path("new.txt"), TSpecialTarget::Refuse).Ok());
            ASSERT_TRUE(replace.Write("new").Ok());
            ASSERT_TRUE(create.Write("new").Ok());
        }
        SetUnnamedTemporaryFilesForTesting(true);
        EXPECT_EQ(DiskStateOf(folder.Path("old.txt")), old);
        EXPECT_EQ(FolderNames(folder.Path()), std::set<std::string>{"old.txt"});
    }
}

// A signal that ends the program while a named temporary file exists (on a
// filesystem without unnamed files) removes it first.
class SignalDuringSave : public testing::TestWithParam<int> {};

TEST_P(SignalDuringSave, RemovesTheTemporaryName) {
    const int signal = GetParam();
    Folder folder;
    folder.Write("old.txt", kOldBytes);
    const TDiskState old = DiskStateOf(folder.Path("old.txt"));
    // The child writes one byte here once its temporary file exists, so the parent does not send
    // the signal too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        // Set after the fork, so it changes the child's copy alone and the parent needs no reset.
        SetUnnamedTemporaryFilesForTesting(false);
        TFileSaver saver;
        if (!saver.Open(folder.Path("old.txt"), TSpecialTarget::Refuse).Ok() || !saver.Write("new").Ok()) ::_exit(1);
        [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
        // pause returns when a handler has run, so the loop makes sure that the child can end only
        // through the signal itself.
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    // The parent has closed its own writing end, so a child that fails early causes end of file:
    // poll wakes at once and the read gives 0 instead of 1. Otherwise the wait is bounded at
    // 10,000 ms.
    pollfd wait{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 10'000), 1);
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // Two names, old.txt and the temporary one, prove that there is something to remove; without
    // this check the test would pass even if no named file had been made.
    EXPECT_EQ(FolderNames(folder.Path()).size(), 2u) << "the temporary file has a name";
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Removing the file must not hide the cause of death: the child has to end by the same signal,
    // not with an ordinary exit code, so that whoever waits for it sees the truth.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    EXPECT_EQ(DiskStateOf(folder.Path("old.txt")), old);
    EXPECT_EQ(FolderNames(folder.Path()), std::set<std::string>{"old.txt"});
}

INSTANTIATE_TEST_SUITE_P(EveryTerminatingSignal, SignalDuringSave,
                         testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU,
                                         SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX, SIGABRT),
                         [](const testing::TestParamInfo<int>& row) {
                             // Real-time signals have no abbreviation, so sigabbrev_np gives null
                             // and the number is used. SIGTERM becomes "SIGTERM", and a signal
                             // numbered 64 becomes "SIG64", which keeps the test names distinct.
                             const char* name = sigabbrev_np(row.param);
                             return std::string("SIG") + (name != nullptr ? name : std::to_string(row.param));
                         });

}  // namespace

// ---- Writing in place: signals, a second writer, a failed restore ------------------

// Runs `child` in a forked process and gives its wait status.
int StatusOfChild(const std::function<void()>& child, const std::function<void(pid_t)>& meanwhile = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        child();
        ::_exit(0);
    }
    // Runs in the parent while the child is alive. If the child does not end by itself, this is
    // what has to end it, or the wait below never returns. The raw status is handed back so that
    // callers can tell a signal from an exit.
    if (meanwhile) meanwhile(pid);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// A signal to any thread of the process waits while another thread rewrites
// a file in place, and then ends the program with the file whole: holding
// the signals on the saving thread alone let the GUI thread die with the
// file half written.
TEST(InPlace, ASignalToAnotherThreadWaitsUntilTheFileIsWhole) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        Folder folder;
        folder.Write("a.txt", kOldBytes);
        fs::create_hard_link(folder.Path("a.txt"), folder.Path("b.txt"));
        // 96 << 20 is 100,663,296 bytes, large enough for the rewrite to be still running when the
        // signal arrives.
        const std::string bytes(96 << 20, 'n');
        const int status = StatusOfChild(
            [&] {
                PrepareSignalsForSaving();
                std::thread saving([&] {
                    // Only the main thread can take the signal, as the GUI
                    // thread would.
                    sigset_t all;
                    // A signal sent to the process goes to a thread that does not block it. With
                    // everything blocked here, that leaves the main thread, which waits in pause.
                    sigfillset(&all);
                    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
                    // If the signal does not end the program, the thread ends it with an exit
                    // code, and the check for a death by signal fails.
                    [[maybe_unused]] const TFileResult saved = SaveFile(folder.Path("a.txt"), bytes);
                    ::_exit(saved.Ok() ? 0 : 1);
                });
                for (;;) ::pause();
            },
            [&](pid_t pid) {
                // Once the new bytes start to arrive, the rewrite is under way.
                struct stat info {};
                // 20,000 rounds of 500 microseconds bound the wait to about 10 seconds. Growth
                // beyond the 9 old bytes, seen through the other name, is the sign that new data
                // is arriving. The signal is sent in either case, so the child does not stay
                // behind.
                for (int i = 0; i < 20'000; ++i) {
                    if (::stat(folder.Path("b.txt").c_str(), &info) == 0 &&
                        static_cast<std::size_t>(info.st_size) > kOldBytes.size())
                        break;
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
                ::kill(pid, signal);
            });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        const std::string after = DiskStateOf(folder.Path("b.txt")).Bytes;
        EXPECT_TRUE(after == bytes) << "the rewrite was cut at " << after.size() << " bytes";
    }
}

// Two processes rewriting one hard-linked file at once: each rewrite is
// whole, so the file is always one of the two outputs and never a mix.
TEST(InPlace, TwoWritersEndWithOneWholeOutput) {
    Folder folder;
    folder.Write("a.txt", kOldBytes);
    fs::create_hard_link(folder.Path("a.txt"), folder.Path("b.txt"));
    // The outputs differ in character and in length, 3,145,728 against 2,101,473 bytes, so
    // interleaved writes show up, and so does a tail of the longer one left behind the shorter.
    const std::string first(3 << 20, '1'), second((2 << 20) + 4321, '2');
    // Whether the two rewrites overlap depends on scheduling, so the race is repeated.
    for (int round = 0; round < 40; ++round) {
        int statuses[2] = {};
        pid_t pids[2] = {};
        // Both children are started before either is waited for, since waiting inside this loop
        // would run them one after the other. Each uses a different name of the same file.
        for (int writer = 0; writer < 2; ++writer) {
            pids[writer] = ::fork();
            if (pids[writer] == 0) {
                const TFileResult saved =
                    SaveFile(folder.Path(writer == 0 ? "a.txt" : "b.txt"), writer == 0 ? first : second);
                ::_exit(saved.Ok() ? 0 : 1);
            }
        }
        for (int writer = 0; writer < 2; ++writer) ::waitpid(pids[writer], &statuses[writer], 0);
        // Both saves must succeed: the second writer has to get its turn, not be refused because
        // the other is busy.
        for (const int status : statuses) ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << round;
        const std::string after = DiskStateOf(folder.Path("a.txt")).Bytes;
        ASSERT_TRUE(after == first || after == second) << "round " << round << ": a mix of " << after.size();
    }
    EXPECT_EQ(FolderNames(folder.Path()), (std::set<std::string>{"a.txt", "b.txt"}));
}

// When the old bytes cannot be put back after a failed rewrite, they are
// kept in a file whose name the result gives: never lost silently.
TEST(InPlace, OldBytesThatCannotBePutBackAreKeptInAFileOfTheirOwn) {
    Folder folder;
    folder.Write("a.txt", kOldBytes);
    fs::create_hard_link(folder.Path("a.txt"), folder.Path("b.txt"));
    TFileResult result;
    {
        // The new content is 1,048,576 bytes against a limit of 65,536, so the rewrite fails on
        // its own; the switch below then makes the restore fail as well.
        const FileSizeLimit limit(64 * 1024);
        SetRestoreFailsForTesting(true);
        result = SaveFile(folder.Path("a.txt"), std::string(1 << 20, 'n'));
        SetRestoreFailsForTesting(false);
    }
    EXPECT_STREQ(StatusName(result.Status), "WriteFailed");
    // Fatal, because the lines below read and remove the file of this name.
    ASSERT_FALSE(result.OldBytesCopy.empty());
    EXPECT_EQ(DiskStateOf(result.OldBytesCopy).Bytes, kOldBytes);
    // The test does not assume that the copy lies inside its folder, whose destructor would clean
    // it up, so it removes the copy itself.
    fs::remove(result.OldBytesCopy);
}

// ---- Temporary files -----------------------------------------------------------

// What is written reads back, and the temporary folder shows no name at any
// moment: unnamed, or on a filesystem without unnamed files named only until
// the maker returns.
TEST(TemporaryFile, ReadsBackWhatWasWrittenAndLeavesNoName) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "no unnamed files");
        Folder folder;
        // Directs temporary files into the test's own empty folder, where any name that appears
        // must come from MakeTemporaryFile.
        const TTmpDir tmp(folder.Path());
        SetUnnamedTemporaryFilesForTesting(unnamed);
        TMadeTemporaryFile made = MakeTemporaryFile();
        SetUnnamedTemporaryFilesForTesting(true);
        ASSERT_TRUE(made.File.IsOpen()) << std::strerror(made.Errno);
        EXPECT_EQ(made.Folder, folder.Path());
        // Checked while the file is still open, so it shows that the name is gone already and not
        // just after Close.
        EXPECT_EQ(FolderNames(folder.Path()), std::set<std::string>{});
        ExpectReadsBackAndEmpties(made.File, kOldBytes);
        made.File.Close();
        EXPECT_EQ(FolderNames(folder.Path()), std::set<std::string>{});
    }
}

// A temporary folder that is missing is not passed over for /tmp: the
// failure names it, with the system's reason.
TEST(TemporaryFile, InAMissingFolderFailsNamingIt) {
    Folder folder;
    // The folder "missing" is never created, so making a file in it has to fail with ENOENT.
    const TTmpDir tmp(folder.Path("missing"));
    const TMadeTemporaryFile made = MakeTemporaryFile();
    EXPECT_FALSE(made.File.IsOpen());
    EXPECT_EQ(made.Errno, ENOENT);
    EXPECT_EQ(made.Folder, folder.Path("missing"));
    // The name is given as configured even though no such folder exists, so a message can still
    // say which one was meant.
    EXPECT_EQ(TemporaryFolderName(), folder.Path("missing"));
}
