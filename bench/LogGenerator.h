// A deterministic source of realistic chat logs for benchmarks: speaker lines
// "NAMEの発言:(HH:MM:SS)" followed by 1 to 4 remark lines that start with a
// space, CR LF breaks, Japanese and ASCII names of 1 to 30 bytes, and now and
// then a line that real logs also hold (entry notices, empty lines, a TAB
// line, a lone LF or CR break, stray bytes, a NUL, a very long remark).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class LogGenerator {
public:
    explicit LogGenerator(std::uint64_t seed);

    // Appends one remark (its speaker line and text lines, or one odd line)
    // to out.
    void AppendRecord(std::string& out);

private:
    std::uint64_t Next();                  // splitmix64: same numbers on every platform
    std::uint32_t Below(std::uint32_t n);  // uniform enough in 0..n-1 for test data
    bool OneIn(std::uint32_t n) { return Below(n) == 0; }

    void AppendName(std::string& out);     // a new random name
    void AppendSpeaker(std::string& out);  // one of the chat's regular speakers
    void AppendTime(std::string& out);
    void AppendText(std::string& out, std::size_t bytes);
    void AppendBreak(std::string& out);

    std::uint64_t state_;
    std::uint32_t seconds_ = 20 * 3600;  // the chat starts at 20:00:00
    std::array<std::string, 40> speakers_;
};

// A log of exactly `bytes` bytes (the last record is cut where the size ends).
std::string GenerateLog(std::size_t bytes, std::uint64_t seed);
