// An X server of the suite's own (Xvfb, on the first free display) with a
// window manager (openbox), and the pointer and keys of xdotool on it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class TXSession {
public:
    // Starts both and sets DISPLAY; Ok() says whether they came up.
    TXSession();
    ~TXSession();
    TXSession(const TXSession&) = delete;
    TXSession& operator=(const TXSession&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Problem() const { return problem_; }

private:
    pid_t server_ = -1;
    pid_t manager_ = -1;
    bool ok_ = false;
    std::string problem_;
};

// Runs xdotool with these arguments; true when it ended well.
bool XDoTool(const std::vector<std::string>& arguments);
