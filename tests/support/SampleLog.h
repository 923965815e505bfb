// The sample log of the README and its output under the option sets the
// window offers, for every suite that converts it. UTF-8 here; Sjis() gives
// the bytes. 太郎 is 4 bytes, ながいなまえのひと 18 bytes; byte 11 of the long
// name starts a double-byte character.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct TSampleCase {
    const char* name;
    friend void PrintTo(const TSampleCase& c, std::ostream* os) { *os << c.name; }
    bool dropTime;
    bool shortenNames;
    int widthIndex;
    bool tabSeparator;
    std::vector<std::string> args;  // the same options on the command line
    std::vector<std::string> expected;
};

inline const std::vector<std::string> kSampleLogLines = {
    "太郎の発言:(12:34:56)", " こんにちは", " 元気？", "ながいなまえのひとの発言:(12:35:01)", " はい", "", " 続き",
};

inline const std::vector<TSampleCase> kSampleCases = {
    {"StartUpDefaults",
     true,
     true,
     11,
     true,
     {},
     {"太郎        \t こんにちは", "            \t 元気？", "ながいなまえ\t はい", "            \t 続き"}},
    {"TimeKeptMeasuredWidthSpace",
     false,
     false,
     11,
     false,
     {"--keep-time", "--no-shorten", "--space"},
     {"太郎               (12:34:56)  こんにちは", "                               元気？",
      "ながいなまえのひと (12:35:01)  はい", "                               続き"}},
    // The name is cut to 10 bytes and the separator fills the column.
    {"CutBeforeDoubleByteSpace",
     true,
     true,
     10,
     false,
     {"--width", "11", "--space"},
     {"太郎         こんにちは", "             元気？", "ながいなま   はい", "             続き"}},
    {"CutBeforeDoubleByteTab",
     true,
     true,
     10,
     true,
     {"--width=11"},
     {"太郎       \t こんにちは", "           \t 元気？", "ながいなま\t\t はい", "           \t 続き"}},
    {"NoEntrySelected", true, true, -1, true, {"--width", "0"}, {"\t こんにちは", "\t 元気？", "\t はい", "\t 続き"}},
};
