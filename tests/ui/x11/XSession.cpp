/*
 * Starts Xvfb and then openbox as child processes, and runs xdotool against them. The constructor
 * reads the display number from a pipe, puts it in DISPLAY for later children to inherit, and
 * polls through XDoTool until openbox answers; a failure leaves ok_ false and a reason in
 * problem_. The destructor stops and reaps both.
 */
#include "tests/ui/x11/XSession.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

pid_t Start(const std::vector<std::string>& command, int keepOpen = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Gone with the suite, however it ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // Quiet: the servers' chatter is not the test's output.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepOpen) close(fd);
    execvp(argv[0], argv.data());
    // Reached only when exec fails: XDoTool turns 127 into false, and _exit skips the suite's exit
    // handlers in the child.
    _exit(127);
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

}  // namespace

TXSession::TXSession() {
    int fds[2];
    if (pipe(fds) != 0) {
        problem_ = "no pipe";
        return;
    }
    // -displayfd: the server picks a free display and writes its number.
    server_ = Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                    fds[1]);
    // With this copy open, the read below would never see end of file if Xvfb exited without
    // writing a number.
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
        problem_ = "Xvfb did not start (is it installed?)";
        return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    manager_ = Start({"openbox", "--sm-disable"});
    // Until openbox manages the screen: it names itself on the root window.
    for (int i = 0; i < 200; ++i) {
        if (XDoTool({"search", "--maxdepth", "1", "--class", "openbox"})) {
            ok_ = true;
            return;
        }
        // 200 tries 25 ms apart: at least 5 s before giving up.
        usleep(25000);
    }
    problem_ = "openbox did not start (is it installed?)";
}

TXSession::~TXSession() {
    // openbox is a client of Xvfb, so it ends while its display still exists.
    Stop(manager_);
    Stop(server_);
}

bool XDoTool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t pid = Start(command);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
