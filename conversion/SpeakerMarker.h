// What makes a speaker line: the speech marker "の発言:(" in the log's
// encoding, and its search. A message line starts with a space; every other
// line, the empty one included, is a speaker line, and its name is every byte
// before the first marker in it.
#pragma once

#include <cstddef>
#include <string_view>

#include "encoding/Encoding.h"

// The speech marker "の発言:(" in code page 932.
inline constexpr std::string_view kSpeechMarker{"\x82\xCC\x94\xAD\x8C\xBE\x3A\x28", 8};
// Where the marker's ':' lies in it. The marker ends in ":(", a pair that real
// text hardly ever holds, while its first byte 0x82 starts every hiragana:
// the searches look for the colon and compare around it.
inline constexpr std::size_t kSpeechMarkerColonAt = 6;
static_assert(kSpeechMarker[kSpeechMarkerColonAt] == ':' && kSpeechMarker[kSpeechMarkerColonAt + 1] == '(' &&
              kSpeechMarkerColonAt + 2 == kSpeechMarker.size());
// The same marker in UTF-8.
inline constexpr std::string_view kSpeechMarkerUtf8{"\xE3\x81\xAE\xE7\x99\xBA\xE8\xA8\x80\x3A\x28", 11};
static_assert(kSpeechMarkerUtf8.ends_with(":(") && kSpeechMarker.ends_with(":("));
constexpr std::string_view SpeechMarker(TEncoding encoding) noexcept {
    return encoding == TEncoding::Utf8 ? kSpeechMarkerUtf8 : kSpeechMarker;
}

// 1-based position of the first `marker` (kSpeechMarker or
// kSpeechMarkerUtf8) in line, 0 when there is none. The marker is matched
// byte by byte, without regard to character boundaries.
std::size_t FindSpeechMarker(std::string_view line, std::string_view marker) noexcept;
inline std::size_t FindSpeechMarker(std::string_view line) noexcept { return FindSpeechMarker(line, kSpeechMarker); }

// A message line starts with a space; every other line, the empty line
// included, is a speaker line.
inline bool IsMessageLine(std::string_view line) noexcept { return !line.empty() && line.front() == ' '; }
