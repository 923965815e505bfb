// Texts of the shapes where a pane's cost per byte differs most, for the
// benchmarks of the window's limits. Made in a child process, so that making
// them does not count towards the measuring process's peak.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/LogGenerator.h"
#include "encoding/Transcode.h"

// log: a generated realistic log; logutf8: the same log in UTF-8 (more
// bytes than asked for: the same characters and lines); breaks: bare line breaks; spaces: " \n"
// lines; short: 8-byte lines; long: one line of ASCII; longsjis: one line of
// double-byte characters; name: one speaker with a 1 MiB name and remark
// lines " hi" up to the size. Empty for an unknown shape.
inline std::string MakeShape(const std::string& shape, std::size_t bytes, std::uint64_t seed) {
    if (shape == "log") return GenerateLog(bytes, seed);
    if (shape == "logutf8") return TranscodeCp932ToUtf8(GenerateLog(bytes, seed)).Bytes;
    if (shape == "breaks") return std::string(bytes, '\n');
    std::string text, unit;
    if (shape == "spaces")
        unit = " \n";
    else if (shape == "short")
        unit = " abcdef\n";
    else if (shape == "long")
        unit = "x";
    else if (shape == "longsjis")
        unit = "\x82\xA0";  // あ
    else if (shape == "name") {
        text = std::string(std::size_t{1} << 20, 'n') + "\x82\xCC\x94\xAD\x8C\xBE:(12:34:56)\r\n";  // の発言:(
        unit = " hi\r\n";
    } else
        return {};
    text.reserve(bytes);
    while (text.size() + unit.size() <= bytes) text += unit;
    return text;
}

// MakeShape in a child process, the text handed over through a pipe.
inline std::string MakeShapeInChild(const std::string& shape, std::size_t bytes, std::uint64_t seed) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const std::string text = MakeShape(shape, bytes, seed);
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) ::_exit(1);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    text.reserve(bytes);
    static char buffer[1 << 16];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return text;
}
