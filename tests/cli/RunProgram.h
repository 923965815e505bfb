// Runs a program as a child process with the given standard input and
// collects what it writes, so that tests can drive the real executable.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TRunOptions {
    std::string Stdin;        // bytes fed to standard input (then closed)
    bool CloseStdin = false;  // standard input closed altogether (<&-)
    // When set, standard input is fed from this instead: the next bytes each
    // time it is called, until it gives none. For inputs too large to hold.
    std::function<std::string_view()> StdinSource;
    bool CloseStdout = false;   // standard output closed altogether (>&-)
    bool KeepStdout = true;     // false: standard output is only counted
    std::string StdoutPath;     // when set, standard output goes to this file
    bool AppendStdout = false;  // ... opened for appending (>>) instead of truncated (>)
    bool AsNobody = false;      // run as the unprivileged user nobody
    long FileSizeLimit = -1;    // RLIMIT_FSIZE in bytes, -1 = unchanged
    // The child's LC_ALL (LANGUAGE unset), so that its messages are in a
    // known language: Japanese unless a test asks for another; empty keeps
    // this process's environment. A locale that is not installed fails the
    // run (scripts/install-deps.sh makes ja_JP.UTF-8).
    std::string Locale = "ja_JP.UTF-8";
    std::chrono::seconds Timeout{30};
};

struct [[nodiscard]] TRunResult {
    int ExitCode = -1;  // -1 when the child did not exit normally
    int Signal = 0;     // the signal that killed the child, 0 if none
    bool TimedOut = false;
    std::string Stdout;
    std::size_t StdoutBytes = 0;  // counted whether kept or not
    std::string Stderr;
    long PeakKiB = 0;  // the child's largest resident set (ru_maxrss)
};

// argv[0] is the program's path. The child keeps the SIGXFSZ disposition of
// this process (the default: die), so a program that meets a file-size limit
// without ignoring that signal is killed by it.
TRunResult RunProgram(const std::vector<std::string>& argv, const TRunOptions& options = {});

// Starts a program with standard input and output on /dev/null (output to
// stdoutPath when given) and returns its process id. With stdinWriter, its
// standard input is a pipe instead, whose writing end is handed back there:
// the program then waits for input until the caller closes it.
int StartProgram(const std::vector<std::string>& argv, const std::string& stdoutPath = {}, int* stdinWriter = nullptr);

// Starts a program with standard input a pipe whose writing end is returned
// in input (the caller closes it), output and errors to /dev/null.
int StartProgramFeeding(const std::vector<std::string>& argv, int& input);

// Waits for a child started by StartProgram.
TRunResult WaitProgram(int pid);
