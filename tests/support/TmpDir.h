// TMPDIR set for this process (and the programs it starts), put back as it
// was when the guard goes.
#pragma once

#include <cstdlib>
#include <string>

class TTmpDir {
public:
    explicit TTmpDir(const std::string& value) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old, had_ = true;
        ::setenv("TMPDIR", value.c_str(), 1);
    }
    ~TTmpDir() {
        if (had_)
            ::setenv("TMPDIR", old_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TTmpDir(const TTmpDir&) = delete;
    TTmpDir& operator=(const TTmpDir&) = delete;

private:
    std::string old_;
    bool had_ = false;
};
