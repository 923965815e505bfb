#include "bench/LogGenerator.h"

#include <string_view>

namespace {

// Code page 932 pieces of the log format.
constexpr std::string_view kMarker{"\x82\xCC\x94\xAD\x8C\xBE\x3A\x28", 8};  // の発言:(
constexpr std::string_view kCrLf{"\r\n", 2};
// "さんが入室しました" (has entered the room): a line without the marker.
constexpr std::string_view kEntered{"\x82\xB3\x82\xF1\x82\xAA\x93\xFC\x8E\xBA\x82\xB5\x82\xDC\x82\xB5\x82\xBD", 18};
// "、" and "。": full-width punctuation between words.
constexpr std::string_view kComma{"\x81\x41", 2};
constexpr std::string_view kStop{"\x81\x42", 2};
// Bytes that are not text in code page 932, or not where they stand: lone
// 0x80, 0xA0, 0xFD to 0xFF, and a lead byte (0x82) left without its trail.
constexpr std::string_view kStrayBytes{"\x80\xA0\xFD\xFE\xFF\x82", 6};

}  // namespace

std::uint64_t LogGenerator::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint32_t LogGenerator::Below(std::uint32_t n) { return static_cast<std::uint32_t>((Next() >> 32) % n); }

LogGenerator::LogGenerator(std::uint64_t seed) : state_(seed) {
    for (std::string& name : speakers_) AppendName(name);
}

void LogGenerator::AppendSpeaker(std::string& out) {
    out.append(speakers_[Below(static_cast<std::uint32_t>(speakers_.size()))]);
}

void LogGenerator::AppendName(std::string& out) {
    const std::size_t length = 1 + Below(30);
    const std::uint32_t style = Below(3);  // 0 ASCII, 1 Japanese, 2 mixed
    std::size_t used = 0;
    while (used < length) {
        const bool ascii = style == 0 || (style == 2 && OneIn(2)) || used + 1 == length;
        if (ascii) {
            static constexpr std::string_view kChars{"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"};
            out.push_back(kChars[Below(static_cast<std::uint32_t>(kChars.size()))]);
            ++used;
        } else if (OneIn(8)) {
            out.push_back(static_cast<char>(0xA6 + Below(0xDF - 0xA6 + 1)));  // half-width katakana
            ++used;
        } else if (OneIn(3)) {
            out.push_back('\x83');  // katakana ァ..ヶ: 0x8340-0x8396 without 0x837F
            std::uint32_t trail = 0x40 + Below(0x96 - 0x40);
            if (trail >= 0x7F) ++trail;
            out.push_back(static_cast<char>(trail));
            used += 2;
        } else {
            out.push_back(static_cast<char>(0x89 + Below(0x97 - 0x89 + 1)));  // JIS level 1 kanji
            std::uint32_t trail = 0x40 + Below(0xFC - 0x40);
            if (trail >= 0x7F) ++trail;
            out.push_back(static_cast<char>(trail));
            used += 2;
        }
    }
}

void LogGenerator::AppendTime(std::string& out) {
    seconds_ = (seconds_ + Below(40)) % (24 * 3600);
    const std::uint32_t parts[3] = {seconds_ / 3600, seconds_ / 60 % 60, seconds_ % 60};
    // The marker's "(" opens the time: "の発言:(" then "HH:MM:SS)".
    for (int i = 0; i < 3; ++i) {
        if (i > 0) out.push_back(':');
        out.push_back(static_cast<char>('0' + parts[i] / 10));
        out.push_back(static_cast<char>('0' + parts[i] % 10));
    }
    out.push_back(')');
}

void LogGenerator::AppendText(std::string& out, std::size_t bytes) {
    const std::size_t end = out.size() + bytes;
    while (out.size() < end) {
        const std::uint32_t pick = Below(100);
        if (pick < 55) {
            out.push_back('\x82');  // hiragana ぁ..ん: 0x829F-0x82F1
            out.push_back(static_cast<char>(0x9F + Below(0xF1 - 0x9F + 1)));
        } else if (pick < 70) {
            out.push_back(static_cast<char>(0x89 + Below(0x97 - 0x89 + 1)));
            out.push_back(static_cast<char>(0x9F + Below(0xFC - 0x9F + 1)));
        } else if (pick < 75) {
            out.append(OneIn(2) ? kComma : kStop);
        } else if (pick < 80) {
            out.push_back(' ');
        } else {
            out.push_back(static_cast<char>('a' + Below(26)));
        }
    }
}

void LogGenerator::AppendBreak(std::string& out) {
    const std::uint32_t pick = Below(1000);
    if (pick == 0)
        out.push_back('\n');
    else if (pick == 1)
        out.push_back('\r');
    else
        out.append(kCrLf);
}

void LogGenerator::AppendRecord(std::string& out) {
    const std::uint32_t odd = Below(1000);
    if (odd < 8) {  // someone enters the room
        AppendSpeaker(out);
        out.append(kEntered);
        AppendBreak(out);
        return;
    }
    if (odd < 12) {  // an empty line
        AppendBreak(out);
        return;
    }
    if (odd == 12) {  // a line indented with a TAB instead of a space
        out.push_back('\t');
        AppendText(out, 20);
        AppendBreak(out);
        return;
    }

    if (odd != 13) AppendSpeaker(out);  // 13: the marker at the very start
    out.append(kMarker);
    if (odd == 14) out.append(kMarker);  // a second marker
    AppendTime(out);
    AppendBreak(out);

    const std::uint32_t lines = 1 + Below(4);
    for (std::uint32_t i = 0; i < lines; ++i) {
        out.push_back(' ');
        const std::uint32_t kind = Below(2000);
        if (kind == 0) {
            AppendText(out, 5000 + Below(5000));  // now and then a remark of several kilobytes
        } else {
            AppendText(out, 4 + Below(70));
            if (kind == 1) out.push_back(kStrayBytes[Below(static_cast<std::uint32_t>(kStrayBytes.size()))]);
            if (kind == 2) out.push_back('\0');
            if (kind == 3) out.append(kMarker);  // quoted in a remark
        }
        AppendBreak(out);
    }
}

std::string GenerateLog(std::size_t bytes, std::uint64_t seed) {
    LogGenerator generator(seed);
    std::string log;
    log.reserve(bytes + 16 * 1024);
    while (log.size() < bytes) generator.AppendRecord(log);
    log.resize(bytes);
    return log;
}
