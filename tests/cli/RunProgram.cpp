/*
 * Runs a child by fork and exec with pipes on its standard streams, feeding its input and draining
 * its two outputs in a single poll loop, then reaps it and turns its wait status into a result.
 * Work that allocates or takes locks (argument pointers, environment, user lookup, the program's
 * copy) is done before fork, because the child may make only async-signal-safe calls. The pipes
 * are close-on-exec, so the program receives just the copies made by dup2. StartProgram uses the
 * same child code but returns at once, and its process id has to go to WaitProgram to be reaped.
 */
#include "tests/cli/RunProgram.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

namespace {

// Reports errno as a number, so the failing call belongs directly in the argument: another call in
// between could overwrite it.
void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + " failed: " + std::to_string(errno));
}

// The pointers borrow the strings' own storage, so `argv` must outlive the result and stay
// unchanged. The closing nullptr is the end mark exec needs, and it also makes the result
// non-empty for an empty list.
std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Plain values and a borrowed pointer, filled in before fork, so that the child can read them
// without allocating. With Uid 0 the Gid is ignored too.
struct TChildSetup {
    long FileSizeLimit = -1;
    bool CloseStdin = false;
    bool CloseStdout = false;
    uid_t Uid = 0;  // 0: stay root
    gid_t Gid = 0;
    char* const* Environment = nullptr;  // nullptr: this process's
};

// This process's environment with LC_ALL set to `locale` and LANGUAGE
// (which gettext would prefer) left out.
std::vector<std::string> EnvironmentWithLocale(const std::string& locale) {
    // The locale is created just to learn whether it exists, then freed. Without this test the
    // child would quietly fall back to other messages and the comparisons would fail for an
    // unclear reason.
    if (const locale_t installed = ::newlocale(LC_ALL_MASK, locale.c_str(), nullptr)) {
        ::freelocale(installed);
    } else {
        throw std::runtime_error("the locale " + locale + " is not installed: run scripts/install-deps.sh");
    }
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // The lengths 7 and 9 include the '=', so a variable whose name merely begins with LC_ALL
        // is kept. Dropping the old LC_ALL leaves the entry added below as the single one.
        if (std::strncmp(*entry, "LC_ALL=", 7) != 0 && std::strncmp(*entry, "LANGUAGE=", 9) != 0)
            entries.emplace_back(*entry);
    }
    entries.push_back("LC_ALL=" + locale);
    return entries;
}

// nobody and nogroup, looked up before fork (getpwnam is not safe after it).
TChildSetup ChildSetup(const TRunOptions& options) {
    TChildSetup setup;
    setup.FileSizeLimit = options.FileSizeLimit;
    setup.CloseStdin = options.CloseStdin;
    setup.CloseStdout = options.CloseStdout;
    if (options.AsNobody) {
        const passwd* user = ::getpwnam("nobody");
        const group* nogroup = ::getgrnam("nogroup");
        // 65534 stands in when the system has no such entry, so the child still gives up root.
        setup.Uid = user != nullptr ? user->pw_uid : 65534;
        setup.Gid = nogroup != nullptr ? nogroup->gr_gid : 65534;
    }
    return setup;
}

// In the child, after fork: only async-signal-safe calls until exec.
[[noreturn]] void ExecChild(char* const* argv, int in, int out, int err, const TChildSetup& setup) {
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    // Closed after the dup2 calls, which would otherwise open the same number again.
    if (setup.CloseStdin) ::close(STDIN_FILENO);
    if (setup.CloseStdout) ::close(STDOUT_FILENO);
    // The order matters: changing groups needs root, which setuid gives up, so setuid comes last.
    // A failure ends the child with 126 rather than running the program as root.
    if (setup.Uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(setup.Gid) != 0 || ::setuid(setup.Uid) != 0))
        ::_exit(126);
    // A limit of 0 is a real one that lets no file grow; a negative value leaves the inherited
    // limit.
    if (const long fileSizeLimit = setup.FileSizeLimit; fileSizeLimit >= 0) {
        const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Neither call searches PATH, and both return only on failure, which gives exit code 127.
    // Leaving by _exit skips the parent's atexit handlers, one of which deletes the folder of
    // program copies.
    if (setup.Environment != nullptr) {
        ::execve(argv[0], argv, setup.Environment);
    } else {
        ::execv(argv[0], argv);
    }
    ::_exit(127);
}

// An exit and a death by signal exclude each other, so the other field keeps its default: exit 3
// gives ExitCode 3 and Signal 0, SIGKILL gives ExitCode -1 and Signal 9.
void Decode(int status, const rusage& usage, TRunResult& result) {
    if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
    result.PeakKiB = usage.ru_maxrss;
}

// wait4 also yields the resource usage of this one child, which Decode needs for the peak memory.
// It blocks without a time limit.
void Wait(int pid, TRunResult& result) {
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    Decode(status, usage, result);
}

// A copy of the program in a folder that any user may enter: a clone may
// sit in a folder only its owner can reach (/root, a `mktemp -d`), which
// the user nobody cannot pass to run the build's own copy. One copy per
// program for the whole run, removed when the tests end.
std::string ReachableByAnyone(const std::string& program) {
    static std::mutex guard;
    static std::map<std::string, std::string> copies;
    static std::string folder;
    // Held during the whole copy, so a second thread asking for the same program waits and then
    // finds it finished.
    const std::lock_guard lock(guard);
    if (const auto found = copies.find(program); found != copies.end()) return found->second;
    if (folder.empty()) {
        std::string pattern = "/tmp/mirelo-programs-XXXXXX";
        Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        // mkdtemp creates the folder for its owner alone, which would shut nobody out.
        Check(::chmod(pattern.c_str(), 0755) == 0, "chmod");
        folder = pattern;
        // Registered after the static `folder` was set up, so at exit the handler runs before that
        // string is destroyed.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
    }
    // As the build lays it out, so that the program finds its message
    // catalogues beside it: N/bin/PROGRAM and N/share/locale.
    const std::filesystem::path source(program);
    // The number of copies made so far names the new folder (0, then 1), so two programs with the
    // same file name don't collide.
    const std::filesystem::path root = std::filesystem::path(folder) / std::to_string(copies.size());
    std::filesystem::create_directories(root / "bin");
    const std::string copy = (root / "bin" / source.filename()).string();
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path catalogues = source.parent_path().parent_path() / "share" / "locale";
    std::error_code error;
    // With the error code a missing folder counts as no catalogues instead of throwing.
    if (std::filesystem::is_directory(catalogues, error)) {
        std::filesystem::create_directories(root / "share");
        std::filesystem::copy(catalogues, root / "share" / "locale", std::filesystem::copy_options::recursive);
    }
    // Every folder and file readable by anyone, whatever the umask.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        Check(::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644) == 0, "chmod");
    // The iterator above doesn't visit `root` itself, and it left the program at 0644, so both get
    // their execute bit here.
    Check(::chmod(root.c_str(), 0755) == 0, "chmod");
    Check(::chmod(copy.c_str(), 0755) == 0, "chmod");
    return copies[program] = copy;
}

}  // namespace

TRunResult RunProgram(const std::vector<std::string>& argv, const TRunOptions& options) {
    // Before any descriptor is made: a missing locale throws.
    std::vector<std::string> environment;
    std::vector<char*> environmentPointers;
    if (!options.Locale.empty()) {
        environment = EnvironmentWithLocale(options.Locale);
        environmentPointers = ArgvOf(environment);
    }
    int in[2], out[2], err[2];
    // Without close-on-exec the child would hold the writing end of its own input pipe and never
    // see the end of its input.
    Check(::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(out, O_CLOEXEC) == 0 && ::pipe2(err, O_CLOEXEC) == 0, "pipe");
    // When a file replaces this target, the output pipe loses its last writer after fork, so the
    // loop reads an immediate end: Stdout stays empty and StdoutBytes 0.
    int outTarget = out[1];
    if (!options.StdoutPath.empty()) {
        const int mode = options.AppendStdout ? O_APPEND : O_TRUNC;
        // Opened by the parent, so a run as nobody can write to a file that user could not open.
        outTarget = ::open(options.StdoutPath.c_str(), O_WRONLY | O_CREAT | mode | O_CLOEXEC, 0644);
        Check(outTarget >= 0, "open stdout file");
    }
    std::vector<std::string> program = argv;
    if (options.AsNobody && !program.empty()) program[0] = ReachableByAnyone(program[0]);
    std::vector<char*> args = ArgvOf(program);
    TChildSetup setup = ChildSetup(options);
    if (!environmentPointers.empty()) setup.Environment = environmentPointers.data();
    const pid_t pid = ::fork();
    Check(pid >= 0, "fork");
    if (pid == 0) ExecChild(args.data(), in[0], outTarget, err[1], setup);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (outTarget != out[1]) ::close(outTarget);

    // A child that stops reading its input must not kill this process.
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    TRunResult result;
    std::size_t written = 0;
    int stdinFd = in[1];
    // Non-blocking, so that a child busy writing its output is never waited
    // for while this process is stuck writing its input.
    ::fcntl(stdinFd, F_SETFL, O_NONBLOCK);
    std::string_view pending = options.Stdin;
    if (options.StdinSource) pending = options.StdinSource();
    // Nothing to feed: closing now gives the child its end of input, and poll skips an entry whose
    // descriptor is -1.
    if (pending.empty()) {
        ::close(stdinFd);
        stdinFd = -1;
    }
    // One limit for the whole exchange, not for each wait.
    const auto deadline = std::chrono::steady_clock::now() + options.Timeout;
    int openReaders = 2;
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {stdinFd, POLLOUT, 0}};
    while (openReaders > 0 || fds[2].fd >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Milliseconds are rounded down, so 0.4 ms left counts as over. A negative wait must not
        // reach poll, which would take it as endless.
        if (left.count() <= 0) {
            result.TimedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (::poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            // Tests for any event, since a closed pipe may report a hang-up without data; the read
            // then returns 0 and ends this stream.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                if (i == 1) result.Stderr.append(buffer, static_cast<std::size_t>(n));
                if (i == 0) result.StdoutBytes += static_cast<std::size_t>(n);
                if (i == 0 && options.KeepStdout) result.Stdout.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --openReaders;
            }
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            // May take just a part: of 100,000 bytes a pipe might accept 65,536, and the other
            // 34,464 follow in later rounds.
            const ssize_t n = ::write(fds[2].fd, pending.data() + written, pending.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // An empty block from the source leaves both `written` and the size at 0, which the
            // next test takes as the end of input.
            if (written == pending.size() && options.StdinSource) {
                pending = options.StdinSource();
                written = 0;
            }
            // A full pipe (EAGAIN) is tried again; a reader that has gone gives EPIPE and ends the
            // feeding.
            if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == pending.size()) {
                ::close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0) ::close(fd.fd);
    // SIGPIPE was ignored only after fork, because an ignored signal stays ignored through exec
    // and the child would have inherited it.
    std::signal(SIGPIPE, oldPipe);
    Wait(pid, result);
    return result;
}

int StartProgram(const std::vector<std::string>& argv, const std::string& stdoutPath, int* stdinWriter) {
    // Opened for reading and writing, so that one descriptor can serve as input, output and
    // errors.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    Check(null >= 0, "open /dev/null");
    int out = null;
    if (!stdoutPath.empty()) {
        out = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        Check(out >= 0, "open stdout file");
    }
    int in = null;
    if (stdinWriter != nullptr) {
        int pipeEnds[2];
        Check(::pipe2(pipeEnds, O_CLOEXEC) == 0, "pipe");
        in = pipeEnds[0];
        *stdinWriter = pipeEnds[1];
    }
    std::vector<char*> args = ArgvOf(argv);
    const pid_t pid = ::fork();
    Check(pid >= 0, "fork");
    if (pid == 0) ExecChild(args.data(), in, out, null, TChildSetup{});
    ::close(null);
    // `out` and `in` may be `null` itself, which must not be closed twice.
    if (out != null) ::close(out);
    if (in != null) ::close(in);
    return pid;
}

int StartProgramFeeding(const std::vector<std::string>& argv, int& input) { return StartProgram(argv, {}, &input); }

// Fills in the exit code, signal and peak memory; the output fields stay empty. A program reading
// from a pipe may not end until the caller has closed the writing end, so close that first.
TRunResult WaitProgram(int pid) {
    TRunResult result;
    Wait(pid, result);
    return result;
}
