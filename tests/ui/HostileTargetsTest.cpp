// One table of hostile save targets, run against both savers: the window's
// Save through its button (in a forked child, so that a save that blocks or
// needs another user cannot hang or taint the test) and the command line's
// -o as a process. Each row says what must be on disk afterwards: bytes,
// inode, link count, owner, group, mode, extended attributes and ACLs, and
// the names in the folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "tests/cli/RunProgram.h"
#include "tests/support/CaseName.h"
#include "tests/support/DiskState.h"
#include "tests/support/PaneBytes.h"
#include "tests/support/Sjis.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMounts.h"
#include "tests/ui/WindowFixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = MIRELO_LOG_CONVERT;

// A log whose converted form (about 150 KB) is larger than the small disk
// below, so that a full disk stops the save part way.
std::string Log() {
    std::string log;
    while (log.size() < 120'000)
        log += Sjis("太郎の発言:(12:34:56)\r\n こんにちは\r\n 元気？\r\nはなこの発言:(12:35:01)\r\n はい\r\n");
    return log;
}

constexpr std::size_t kSmallDisk = 64 * 1024;
constexpr rlim_t kSizeLimit = 16 * 1024;
const std::string kOldBytes = "the old bytes, kept byte for byte\r\n";

void Chown(const fs::path& path, bool nobody) {
    ASSERT_EQ(::lchown(path.c_str(), nobody ? NobodyUid() : 0, nobody ? NobodyGid() : 0), 0) << path;
}

void SetAttributes(const fs::path& path) {
    ASSERT_EQ(::setxattr(path.c_str(), "user.origin", "chat log", 8, 0), 0) << std::strerror(errno);
    const std::string acl = PosixAccessAcl(6, NobodyUid(), 6, 4, 6, 0);
    ASSERT_EQ(::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
        << std::strerror(errno);
}

// Where a row's save goes and what is looked at afterwards.
struct TScene {
    fs::path Root;                     // private to the run, readable by nobody
    fs::path Input;                    // the log the command line converts
    fs::path Target;                   // the name given to the saver
    fs::path Watched;                  // the file whose state is checked (a link's target, the other hard link)
    fs::path Folder;                   // the folder whose names are checked
    fs::path BindMount;                // a file mounted over the target, unmounted after the row
    std::unique_ptr<TTestMount> Disk;  // a small filesystem mounted for the row, unmounted after it
    std::string Skip;                  // why the row cannot run here
};

bool MountTmpfs(TScene& s, const fs::path& where, std::size_t bytes) {
    s.Disk = std::make_unique<TTestMount>();
    if (s.Disk->Tmpfs(where, bytes)) return true;
    s.Skip = s.Disk->Skip();
    return false;
}

// A btrfs filesystem of its own, on a loop device: copy on write, so that
// overwriting a block in place takes a fresh one.
bool MountBtrfs(TScene& s, const fs::path& where) {
    s.Disk = std::make_unique<TTestMount>();
    if (s.Disk->Image("mkfs.btrfs -q", s.Root / "btrfs.img", where, 128 << 20)) return true;
    s.Skip = s.Disk->Skip();
    return false;
}

enum class TOutcome {
    Saved,        // new bytes in place; window: no message; command line: exit 0
    Refused,      // "ファイル … を作成できません"; exit 1
    WriteError,   // "ストリームへの書き込みエラー"; exit 1
    WrittenInto,  // a FIFO or device: the bytes go into it, the node stays
    NotApplicable,
};

enum class TInode { Kept, Replaced, Created };

// How the command line is called for the row.
enum class TCall {
    Output,               // -o TARGET IN
    StandardInputClosed,  // -o TARGET, standard input closed
    AppendToInput,        // IN >> IN
    RedirectOverInput,    // IN > IN (the shell has emptied IN already)
    OutputIsInput,        // -o IN IN
};

struct THostileRow {
    const char* name;
    friend void PrintTo(const THostileRow& r, std::ostream* os) { *os << r.name; }
    std::function<void(TScene&)> make;
    bool asNobody;
    TOutcome window;
    TOutcome commandLine;
    TInode inode = TInode::Replaced;  // after a save
    rlim_t sizeLimit = RLIM_INFINITY;
    TCall call = TCall::Output;
    std::string message = {};  // what the command line's error must hold, when not the outcome's text
};

// ---- The scenes -------------------------------------------------------------------

void PlainFile(TScene& s, const char* name = "out.txt") {
    s.Target = s.Watched = s.Folder / name;
    WriteFile(s.Target, kOldBytes);
    ::chmod(s.Target.c_str(), 0640);
    SetAttributes(s.Target);
}

void HardLinked(TScene& s) {
    PlainFile(s);
    s.Watched = s.Folder / "other-name.txt";
    fs::create_hard_link(s.Target, s.Watched);
}

// Old bytes larger than the new ones: every block the save writes exists.
void LargeOldBytes(TScene& s) {
    std::string old;
    while (old.size() < (1u << 20)) old += kOldBytes;
    WriteFile(s.Target, old);
}

// A folder the user nobody may write in, and nobody's file in it.
void NobodysFolder(TScene& s) { Chown(s.Folder, true); }

// The converted log's bytes at the target: a file that is its own input.
void LogAtTarget(TScene& s) {
    s.Target = s.Watched = s.Input = s.Folder / "log.txt";
    WriteFile(s.Target, Log());
}

const THostileRow kRows[] = {
    {"NewFile", [](TScene& s) { s.Target = s.Watched = s.Folder / "new.txt"; }, false, TOutcome::Saved, TOutcome::Saved,
     TInode::Created},
    {"FileWithAttributesAndAcl", [](TScene& s) { PlainFile(s); }, false, TOutcome::Saved, TOutcome::Saved},
    {"ReadOnlyModeAsRoot",
     [](TScene& s) {
         PlainFile(s);
         ::chmod(s.Target.c_str(), 0444);
     },
     false, TOutcome::Saved, TOutcome::Saved},
    {"ReadOnlyModeAsUser",
     [](TScene& s) {
         NobodysFolder(s);
         PlainFile(s);
         ::chmod(s.Target.c_str(), 0444);
         Chown(s.Target, true);
     },
     true, TOutcome::Refused, TOutcome::Refused},
    {"OtherUsersFileInAWritableFolder",
     [](TScene& s) {
         PlainFile(s);
         ::chmod(s.Folder.c_str(), 0777);
         ::chmod(s.Target.c_str(), 0644);
     },
     true, TOutcome::Refused, TOutcome::Refused},
    // The ACL lets nobody write root's file, but a new file could not be
    // given to root: written in place, the owner stays.
    {"OtherUsersFileWritableThroughAnAcl",
     [](TScene& s) {
         PlainFile(s);
         ::chmod(s.Folder.c_str(), 0777);
     },
     true, TOutcome::Saved, TOutcome::Saved, TInode::Kept},
    {"OtherUsersSymlinkInAStickyFolder",  // fs.protected_symlinks
     [](TScene& s) {
         s.Watched = s.Root / "roots-file.txt";
         WriteFile(s.Watched, kOldBytes);
         SetAttributes(s.Watched);
         ::chmod(s.Folder.c_str(), 01777);
         s.Target = s.Folder / "link.txt";
         fs::create_symlink(s.Watched, s.Target);
         Chown(s.Target, true);
         std::ifstream setting("/proc/sys/fs/protected_symlinks");
         int value = 0;
         setting >> value;
         if (value != 1) {
             // The kernel's protection is what refuses this; Debian turns it
             // on by default, and it is left on.
             std::ofstream("/proc/sys/fs/protected_symlinks") << "1\n";
             std::ifstream again("/proc/sys/fs/protected_symlinks");
             again >> value;
             if (value != 1) s.Skip = "fs.protected_symlinks is off and cannot be set";
         }
     },
     false, TOutcome::Refused, TOutcome::Refused},
    {"FifoAtTheName",
     [](TScene& s) {
         s.Target = s.Watched = s.Folder / "fifo";
         ASSERT_EQ(::mkfifo(s.Target.c_str(), 0644), 0);
     },
     false, TOutcome::Refused, TOutcome::WrittenInto},
    {"DeviceAtTheName",
     [](TScene& s) {
         s.Target = s.Watched = s.Folder / "null";
         if (::mknod(s.Target.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) s.Skip = "cannot make a device node";
     },
     false, TOutcome::Refused, TOutcome::WrittenInto},
    {"WritableFileInAFolderNotWritable",
     [](TScene& s) {
         PlainFile(s);
         Chown(s.Target, true);
         ::chmod(s.Target.c_str(), 0644);
     },
     true, TOutcome::Saved, TOutcome::Saved, TInode::Kept},
    {"HardLinks", [](TScene& s) { HardLinked(s); }, false, TOutcome::Saved, TOutcome::Saved, TInode::Kept},
    {"RootOverOtherUsersFile",
     [](TScene& s) {
         PlainFile(s);
         Chown(s.Target, true);
     },
     false, TOutcome::Saved, TOutcome::Saved},
    {"DanglingSymlinkCreatesItsTarget",
     [](TScene& s) {
         s.Watched = s.Folder / "target.txt";
         s.Target = s.Folder / "link.txt";
         fs::create_symlink("target.txt", s.Target);
     },
     false, TOutcome::Saved, TOutcome::Saved, TInode::Created},
    {"Name248Bytes", [](TScene& s) { PlainFile(s, (std::string(244, 'n') + ".txt").c_str()); }, false, TOutcome::Saved,
     TOutcome::Saved},
    {"Name255Bytes", [](TScene& s) { PlainFile(s, (std::string(251, 'n') + ".txt").c_str()); }, false, TOutcome::Saved,
     TOutcome::Saved},
    {"FullDisk",
     [](TScene& s) {
         if (!MountTmpfs(s, s.Folder, kSmallDisk)) return;
         PlainFile(s);
     },
     false, TOutcome::WriteError, TOutcome::WriteError},
    {"FullDiskWithHardLinks",  // no room to reserve for writing in place
     [](TScene& s) {
         if (!MountTmpfs(s, s.Folder, kSmallDisk)) return;
         HardLinked(s);
     },
     false, TOutcome::WriteError, TOutcome::WriteError},
    // Copy on write: overwriting the old blocks needs fresh room, which
    // fallocate does not reserve over blocks that exist. Refused before the
    // first byte changes; the new output written part way and the old bytes
    // not put back is what this guards against.
    {"NearlyFullBtrfsWithHardLinks",
     [](TScene& s) {
         if (!MountBtrfs(s, s.Folder)) return;
         HardLinked(s);
         LargeOldBytes(s);
         FillUpTo(s.Folder, 64 * 1024);
     },
     false, TOutcome::WriteError, TOutcome::WriteError, TInode::Kept},
    {"BtrfsWithHardLinks",
     [](TScene& s) {
         if (!MountBtrfs(s, s.Folder)) return;
         HardLinked(s);
         LargeOldBytes(s);
     },
     false, TOutcome::Saved, TOutcome::Saved, TInode::Kept},
    // A file mounted over the name cannot be renamed over: written into in
    // place, as a shell redirection would.
    {"BindMountedFile",
     [](TScene& s) {
         s.Target = s.Folder / "out.txt";
         s.Watched = s.Root / "mounted.txt";
         WriteFile(s.Watched, kOldBytes);
         SetAttributes(s.Watched);
         WriteFile(s.Target, "");
         if (::mount(s.Watched.c_str(), s.Target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
             s.Skip = std::string("cannot bind-mount a file here: ") + std::strerror(errno);
             return;
         }
         s.BindMount = s.Target;
     },
     false, TOutcome::Saved, TOutcome::Saved, TInode::Kept},
    {"FileSizeLimit", [](TScene& s) { PlainFile(s); }, false, TOutcome::WriteError, TOutcome::WriteError,
     TInode::Replaced, kSizeLimit},
    // Fails part way in place: the old bytes are put back.
    {"FileSizeLimitWithHardLinks", [](TScene& s) { HardLinked(s); }, false, TOutcome::WriteError, TOutcome::WriteError,
     TInode::Kept, kSizeLimit},
    {"ReadOnlyMount",
     [](TScene& s) {
         if (!MountTmpfs(s, s.Folder, kSmallDisk)) return;
         PlainFile(s);
         if (::mount(nullptr, s.Folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
             s.Skip = "cannot remount read-only";
     },
     false, TOutcome::Refused, TOutcome::Refused},
    {"NewFileInAFolderNotWritable", [](TScene& s) { s.Target = s.Watched = s.Folder / "new.txt"; }, true,
     TOutcome::Refused, TOutcome::Refused},
    {"StandardInputClosed", [](TScene& s) { PlainFile(s); }, false, TOutcome::NotApplicable, TOutcome::Refused,
     TInode::Kept, RLIM_INFINITY, TCall::StandardInputClosed,
     "ファイル (標準入力) は開けません: 不正なファイル記述子です"},
    {"AppendToTheInput", [](TScene& s) { LogAtTarget(s); }, false, TOutcome::NotApplicable, TOutcome::Refused,
     TInode::Kept, RLIM_INFINITY, TCall::AppendToInput, "は出力先と同じファイルです"},
    {"RedirectOverTheInput",
     [](TScene& s) {
         LogAtTarget(s);
         WriteFile(s.Target, "");  // as the shell's > leaves it
     },
     false, TOutcome::NotApplicable, TOutcome::Refused, TInode::Kept, RLIM_INFINITY, TCall::RedirectOverInput,
     "は出力先と同じファイルです"},
    {"OutputIsTheInput", [](TScene& s) { LogAtTarget(s); }, false, TOutcome::NotApplicable, TOutcome::Saved,
     TInode::Replaced, RLIM_INFINITY, TCall::OutputIsInput},
    {"OutputIsTheInputWithHardLinks",  // written in place: the input is read whole first
     [](TScene& s) {
         LogAtTarget(s);
         fs::create_hard_link(s.Target, s.Folder / "other-name.txt");
         s.Watched = s.Folder / "other-name.txt";
     },
     false, TOutcome::NotApplicable, TOutcome::Saved, TInode::Kept, RLIM_INFINITY, TCall::OutputIsInput},
};

// ---- Running the savers -------------------------------------------------------------

struct TRun {
    bool Blocked = false;
    bool Success = false;
    std::string Message;  // the error box's text or standard error
};

class HostileTargets : public WindowTest, public testing::WithParamInterface<THostileRow> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->OpenDialog1.SetChooser([this](const QString&) { return next_; });
        log_ = Log();
        TRunOptions options;
        options.Stdin = log_;
        expected_ = RunProgram({kProgram}, options).Stdout;
        ASSERT_FALSE(expected_.empty());
    }

    // The name the "person" picks in the file dialog next.
    void Choose(const QString& name) { next_ = name; }

    // Makes a fresh scene: Root (0755) with the log in in/ and the folder
    // the row works in (root's, 0755).
    TScene MakeScene() {
        TScene s;
        std::string pattern = (fs::temp_directory_path() / "mirelo-saving-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        s.Root = pattern;
        ::chmod(s.Root.c_str(), 0755);
        fs::create_directory(s.Root / "in");
        s.Input = s.Root / "in" / "log.txt";
        WriteFile(s.Input, log_);
        s.Folder = s.Root / "folder";
        fs::create_directory(s.Folder);
        ::chmod(s.Folder.c_str(), 0755);
        return s;
    }

    static void Clean(TScene& s) {
        if (!s.BindMount.empty()) ::umount2(s.BindMount.c_str(), MNT_DETACH);
        s.Disk.reset();
        std::error_code ignored;
        fs::remove_all(s.Root, ignored);
    }

    // The window: load and convert here, then Save in a child that may
    // become nobody and live under a file-size limit.
    TRun SaveFromWindow(const TScene& s, const THostileRow& row) {
        Choose(QString::fromStdString(s.Input.string()));
        Click(form->Button1);
        Click(form->Button3);
        EXPECT_EQ(PaneTextToFileBytes(form->Memo2->toPlainText()), expected_) << "the two savers get the same bytes";
        EXPECT_TRUE(errors.empty());
        Choose(QString::fromStdString(s.Target.string()));

        int report[2];
        EXPECT_EQ(::pipe(report), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(report[0]);
            if (row.asNobody && !BecomeNobody()) ::_exit(3);
            if (row.sizeLimit != RLIM_INFINITY) {
                const rlimit limit{row.sizeLimit, row.sizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            // Painting uses Qt's thread pool, whose threads a forked child
            // does not have: the child clicks without repainting.
            form->setUpdatesEnabled(false);
            Click(form->Button2);
            std::string text;
            for (const ShownError& error : errors) text += error.Text.toStdString() + "\n";
            [[maybe_unused]] const ssize_t n = ::write(report[1], text.data(), text.size());
            ::_exit(errors.empty() ? 0 : 1);
        }
        ::close(report[1]);
        TRun run;
        pollfd wait{report[0], POLLIN, 0};
        run.Blocked = ::poll(&wait, 1, 20'000) != 1;
        if (run.Blocked) ::kill(pid, SIGKILL);
        char buffer[4096];
        ssize_t n;
        while (!run.Blocked && (n = ::read(report[0], buffer, sizeof buffer)) > 0)
            run.Message.append(buffer, static_cast<std::size_t>(n));
        ::close(report[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(run.Blocked || WIFEXITED(status)) << "the window's child died of signal " << WTERMSIG(status);
        run.Success = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        EXPECT_NE(WEXITSTATUS(status), 3) << "cannot become nobody";
        return run;
    }

    TRun SaveFromCommandLine(const TScene& s, const THostileRow& row) {
        TRunOptions options;
        options.AsNobody = row.asNobody;
        options.Timeout = std::chrono::seconds(20);
        if (row.sizeLimit != RLIM_INFINITY) options.FileSizeLimit = static_cast<long>(row.sizeLimit);
        std::vector<std::string> argv = {kProgram};
        switch (row.call) {
        case TCall::Output:
            argv.insert(argv.end(), {"-o", s.Target.string(), s.Input.string()});
            break;
        case TCall::StandardInputClosed:
            argv.insert(argv.end(), {"-o", s.Target.string()});
            options.CloseStdin = true;
            break;
        case TCall::AppendToInput:
        case TCall::RedirectOverInput:
            argv.push_back(s.Input.string());
            options.StdoutPath = s.Target.string();
            options.AppendStdout = true;
            break;
        case TCall::OutputIsInput:
            argv.insert(argv.end(), {"-o", s.Target.string(), s.Target.string()});
            break;
        }
        const TRunResult result = RunProgram(argv, options);
        EXPECT_EQ(result.Signal, 0);
        EXPECT_NE(result.ExitCode, 126) << "cannot become nobody";
        return {result.TimedOut, result.ExitCode == 0, result.Stderr};
    }

    std::optional<QString> next_;
    std::string log_;
    std::string expected_;
};

void CheckMessage(const TRun& run, TOutcome outcome, const std::string& special) {
    switch (outcome) {
    case TOutcome::Saved:
    case TOutcome::WrittenInto:
        EXPECT_TRUE(run.Success) << run.Message;
        EXPECT_EQ(run.Message, "");
        break;
    case TOutcome::Refused:
        EXPECT_FALSE(run.Success);
        EXPECT_NE(run.Message.find(special.empty() ? "を作成できません" : special), std::string::npos) << run.Message;
        break;
    case TOutcome::WriteError:
        EXPECT_FALSE(run.Success);
        EXPECT_NE(run.Message.find("ストリームへの書き込みエラー"), std::string::npos) << run.Message;
        break;
    case TOutcome::NotApplicable:
        break;
    }
}

TEST_P(HostileTargets, LeaveWhatTheRowSaysOnDisk) {
    const THostileRow& row = GetParam();
    for (const bool window : {true, false}) {
        const TOutcome outcome = window ? row.window : row.commandLine;
        if (outcome == TOutcome::NotApplicable) continue;
        SCOPED_TRACE(window ? "the window's Save" : "mirelo-log-convert -o");
        TScene s = MakeScene();
        row.make(s);
        if (!s.Skip.empty()) {
            Clean(s);
            GTEST_SKIP() << s.Skip;
        }
        const TDiskState before = DiskStateOf(s.Watched.string());
        const bool targetIsLink = DiskStateOf(s.Target.string()).IsSymlink;
        const std::set<std::string> names = FolderNames(s.Folder.string());

        // A FIFO gets a reader, as a pipeline would give it.
        std::future<std::string> reader;
        if (S_ISFIFO(before.Mode)) {
            reader = std::async(std::launch::async, [path = s.Target] {
                std::string got;
                const int fd = ::open(path.c_str(), O_RDONLY);
                char buffer[65536];
                ssize_t n;
                while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
                    got.append(buffer, static_cast<std::size_t>(n));
                if (fd >= 0) ::close(fd);
                return got;
            });
        }

        const TRun run = window ? SaveFromWindow(s, row) : SaveFromCommandLine(s, row);
        ASSERT_FALSE(run.Blocked) << "the save blocked";
        CheckMessage(run, outcome, window ? std::string() : row.message);

        if (reader.valid()) {
            // Release a reader that no writer came to.
            const int fd = ::open(s.Target.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            EXPECT_EQ(reader.get(), outcome == TOutcome::WrittenInto ? expected_ : std::string());
        }

        const TDiskState after = DiskStateOf(s.Watched.string());
        EXPECT_EQ(DiskStateOf(s.Target.string()).IsSymlink, targetIsLink) << "a link stays a link";
        if (outcome == TOutcome::Saved && row.inode == TInode::Created) {
            EXPECT_FALSE(before.Exists);
            const mode_t mask = ::umask(0);
            ::umask(mask);
            TDiskState expected = after;  // inode and times are new
            expected.Bytes = expected_;
            expected.Links = 1;
            expected.Owner = row.asNobody ? NobodyUid() : 0;
            expected.Mode = S_IFREG | (0666 & ~mask);
            expected.Attributes.clear();
            EXPECT_EQ(after, expected);
            std::set<std::string> withNew = names;
            withNew.insert(s.Watched.filename().string());
            EXPECT_EQ(FolderNames(s.Folder.string()), withNew) << "no stray file";
        } else if (outcome == TOutcome::Saved) {
            TDiskState expected = before;
            expected.Bytes = expected_;
            if (row.inode == TInode::Replaced) {
                EXPECT_NE(after.Inode, before.Inode) << "replaced by rename";
                expected.Inode = after.Inode;
            }
            EXPECT_EQ(after, expected);
            EXPECT_EQ(FolderNames(s.Folder.string()), names) << "no stray file";
        } else {
            EXPECT_EQ(after, before) << "nothing may change";
            EXPECT_EQ(FolderNames(s.Folder.string()), names) << "no stray file";
        }
        Clean(s);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileTargets, testing::ValuesIn(kRows), CaseName());

// A full temporary folder is named as what failed, not the input or the
// output: for an in-place save of either saver (the old bytes' copy, the
// new bytes gathered there) and for a piped log read twice.
class FullTemporaryFolder : public WindowTest {};

TEST_F(FullTemporaryFolder, IsNamedAsWhatFailed) {
    TTempDir root;
    const fs::path tmp = root.Path() / "tmp", in = root.Path() / "log.txt", out = root.Path() / "out.txt";
    TTestMount mount;
    if (!mount.Tmpfs(tmp, 16 * 1024, "0777")) GTEST_SKIP() << mount.Skip();
    WriteFile(in, Log());
    std::string old;
    while (old.size() < (1u << 20)) old += kOldBytes;
    WriteFile(out, old);
    fs::create_hard_link(out, root.Path() / "other-name.txt");
    const std::string named = "一時フォルダ " + tmp.string() + " に書き込めません: ";
    const std::string env = "TMPDIR=" + tmp.string();

    TRunResult run = RunProgram({"/usr/bin/env", env, kProgram, "-o", out.string(), in.string()});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Stderr.find(named), std::string::npos) << run.Stderr;
    EXPECT_EQ(ReadFile(out), old);

    TRunOptions piped;
    piped.Stdin = Log();
    run = RunProgram({"/usr/bin/env", env, kProgram, "--no-shorten"}, piped);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Stderr.find(named), std::string::npos) << run.Stderr;

    std::optional<QString> next = QString::fromStdString(in.string());
    form->OpenDialog1.SetChooser([&next](const QString&) { return next; });
    Click(form->Button1);
    Click(form->Button3);
    ASSERT_TRUE(errors.empty());
    next = QString::fromStdString(out.string());
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        form->setUpdatesEnabled(false);
        Click(form->Button2);
        const std::string text = errors.empty() ? std::string() : errors[0].Text.toStdString();
        [[maybe_unused]] const ssize_t n = ::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string shown;
    char buffer[4096];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(shown, named + "デバイスに空き領域がありません.");
    EXPECT_EQ(ReadFile(out), old);
}

// Every signal whose default action ends the program, SIGKILL included,
// sent while -o is writing: an existing file stays as it was, a new target
// is never named (not even empty), no temporary file is left, and the
// program dies of the signal.
class SignalDuringOutput : public testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(SignalDuringOutput, LeavesTheOldFileAndNoStrayFile) {
    const auto [signal, existing] = GetParam();
    std::string pattern = (fs::temp_directory_path() / "mirelo-signal-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern, out = folder / "out.txt";
    if (existing) WriteFile(out, kOldBytes);
    const TDiskState before = DiskStateOf(out.string());

    int input = -1;
    // Started with the default action for every signal, as from a terminal:
    // a background job would have SIGINT and SIGQUIT ignored.
    const int pid = StartProgramFeeding({"/usr/bin/env", "--default-signal", kProgram, "-o", out.string()}, input);
    // Half a log, then wait until the program holds its new file open (the
    // unnamed file shows in /proc as a name in the folder, "(deleted)").
    const std::string log = Log();
    ASSERT_EQ(::write(input, log.data(), log.size() / 2), static_cast<ssize_t>(log.size() / 2));
    bool writing = false;
    for (int i = 0; i < 2000 && !writing; ++i) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
            std::error_code ignored;
            const std::string link = fs::read_symlink(entry.path(), ignored).string();
            if (link.starts_with(folder.string() + "/") && link != out.string()) writing = true;
        }
        if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, signal);
    ::close(input);
    const TRunResult result = WaitProgram(pid);

    EXPECT_TRUE(writing) << "the program never opened its new file";
    EXPECT_EQ(result.Signal, signal);
    EXPECT_EQ(DiskStateOf(out.string()), before);
    EXPECT_EQ(FolderNames(folder.string()), existing ? std::set<std::string>{"out.txt"} : std::set<std::string>{});
    fs::remove_all(folder);
}

std::string SignalName(int signal) {
    const char* name = sigabbrev_np(signal);
    return std::string("SIG") + (name != nullptr ? name : std::to_string(signal));
}

INSTANTIATE_TEST_SUITE_P(EveryTerminatingSignal, SignalDuringOutput,
                         testing::Combine(testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                                                          SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,
                                                          SIGSTKFLT, SIGRTMIN, SIGRTMAX, SIGABRT, SIGKILL),
                                          testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<int, bool>>& row) {
                             return SignalName(std::get<0>(row.param)) +
                                    (std::get<1>(row.param) ? "ExistingFile" : "NewFile");
                         });

// The window's Save, through its button in a forked child, sent a signal
// while it writes: the file is its old bytes or its new bytes, never a mix.
// A hard-linked target is rewritten in place, where the signal (taken by the
// GUI thread, not the saving one) must wait until the file is whole; KILL
// cannot wait, so it is sent during a save by rename.
class SignalDuringWindowSave : public WindowTest, public testing::WithParamInterface<int> {};

TEST_P(SignalDuringWindowSave, LeavesOldOrNewBytes) {
    const int signal = GetParam();
    static const std::string log = [] {
        std::string bytes;
        const std::string piece = Log();
        while (bytes.size() < (6u << 20)) bytes += piece;
        return bytes;
    }();
    TTempDir folder;
    const fs::path input = folder.Path() / "log.txt", target = folder.Path() / "out.txt";
    WriteFile(input, log);
    WriteFile(target, kOldBytes);
    if (signal != SIGKILL) fs::create_hard_link(target, folder.Path() / "other-name.txt");
    std::optional<QString> next = QString::fromStdString(input.string());
    form->OpenDialog1.SetChooser([&next](const QString&) { return next; });
    Click(form->Button1);
    Click(form->Button3);
    ASSERT_TRUE(errors.empty());
    // A log this long is shown by the big pane: the output is its kept bytes.
    ASSERT_TRUE(form->Memo2->ShowsKept());
    std::string expected;
    for (const std::string& block : *form->Document().OutputBytes()) expected += block;
    next = QString::fromStdString(target.string());

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Signals at their defaults, as for a window started from a desktop.
        for (const int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) ::signal(s, SIG_DFL);
        form->setUpdatesEnabled(false);
        Click(form->Button2);
        ::_exit(errors.empty() ? 0 : 1);
    }
    // The save has begun once the target changes (in place) or once the
    // new file is open (by rename).
    const TDiskState before = DiskStateOf(target.string());
    for (int i = 0; i < 40'000; ++i) {
        struct stat info {};
        if (signal != SIGKILL && ::stat(target.c_str(), &info) == 0 &&
            static_cast<std::size_t>(info.st_size) != kOldBytes.size())
            break;
        if (signal == SIGKILL) {
            bool writing = false;
            std::error_code error;
            for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
                std::error_code ignored;
                const std::string link = fs::read_symlink(entry.path(), ignored).string();
                writing = writing || link.find("(deleted)") != std::string::npos;
            }
            if (writing) break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == signal : WEXITSTATUS(status) == 0) << "status " << status;
    const std::string after = DiskStateOf(target.string()).Bytes;
    EXPECT_TRUE(after == before.Bytes || after == expected) << "a mix of " << after.size() << " bytes";
    std::set<std::string> names = {"log.txt", "out.txt"};
    if (signal != SIGKILL) names.insert("other-name.txt");
    EXPECT_EQ(FolderNames(folder.Path().string()), names) << "no stray file";
}

INSTANTIATE_TEST_SUITE_P(TermHupIntQuitKill, SignalDuringWindowSave,
                         testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGKILL),
                         [](const testing::TestParamInfo<int>& row) { return SignalName(row.param); });

}  // namespace
