// UTF-8 text as this tool reads it: valid characters, and single bytes that
// are not valid UTF-8, which are kept as they are. And the detection of a
// log's encoding, which may have to look at every byte of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Encoding.h"

inline constexpr std::string_view kUtf8ByteOrderMark{"\xEF\xBB\xBF", 3};

// One unit of UTF-8 text: a valid character (strict UTF-8: no overlong form,
// no surrogate, nothing past U+10FFFF), or one byte that does not start one,
// which is U+F0000 + byte with Valid false. After a byte that is not valid
// the text goes on at the next byte, so every valid character in the text is
// found whatever comes before it.
struct TUtf8Unit {
    char32_t Char;
    std::size_t Size;
    bool Valid;
};

// The unit that starts at byte `at` (< text.size()).
TUtf8Unit DecodeUtf8Unit(std::string_view text, std::size_t at) noexcept;

// The unit that ends just before byte `end` (0 < end <= text.size()), the
// same unit reading from the start would find there: a valid character
// cannot start with a continuation byte, so two readings never disagree.
TUtf8Unit DecodeUtf8UnitBefore(std::string_view text, std::size_t end) noexcept;

// True when bytes, which may be cut off by the end of a piece, are the start
// of a valid character that more bytes could complete.
bool IsIncompleteUtf8(std::string_view bytes) noexcept;

// Appends the UTF-8 form of c (a valid code point, not a surrogate).
void AppendUtf8(std::string& out, char32_t c);

// Whether bytes, given in pieces, are valid UTF-8.
class TUtf8Validator {
public:
    // The next bytes of the text. Cheap on ASCII, which is most of a log.
    void Take(std::string_view piece) noexcept;
    // False as soon as a byte cannot be UTF-8.
    bool ValidSoFar() const noexcept { return !invalid_; }
    // Valid with the text complete: no character cut off at the end.
    bool ValidAtEnd() const noexcept { return !invalid_ && need_ == 0; }
    // A byte of 0x80 or above has been seen.
    bool SawNonAscii() const noexcept { return nonAscii_; }

private:
    bool invalid_ = false;
    bool nonAscii_ = false;
    unsigned need_ = 0;         // continuation bytes still to come
    unsigned char low_ = 0x80;  // the range the next continuation byte must lie in
    unsigned char high_ = 0xBF;
};

// Detection of a log's encoding ("auto"). The text is UTF-8 when it starts
// with the UTF-8 byte-order mark, or when it is valid UTF-8 and holds a byte
// of 0x80 or above; anything else is code page 932 (plain ASCII reads the
// same either way).
//
// This cannot mistake a code page 932 log that holds a speaker line: the
// speech marker "の発言:(" is 82 CC 94 AD 8C BE 3A 28 there, and those bytes
// are never valid UTF-8, whatever comes before them. 0x82 is a continuation
// byte (10xxxxxx) and cannot start a character. 0xCC is not a continuation
// byte, so it either breaks a character still wanting bytes or starts a
// two-byte one (110xxxxx), which 0x94 completes; then 0xAD, another
// continuation byte, has no character left to continue.
//
// The answer can come early: a byte that breaks UTF-8 settles code page 932,
// and the byte-order mark settles UTF-8 after three bytes; otherwise a text
// that is UTF-8 so far needs its last byte to be seen.
class TEncodingDetector {
public:
    // The next piece of the input; the answer once it is settled.
    std::optional<TEncoding> Take(std::string_view piece) noexcept;
    // The answer for the whole input, once every piece has been taken.
    TEncoding Finish() const noexcept;
    // The input starts with the UTF-8 byte-order mark.
    bool ByteOrderMark() const noexcept { return bomMatched_ == kUtf8ByteOrderMark.size(); }

private:
    std::optional<TEncoding> Settled() const noexcept;

    TUtf8Validator validator_;
    std::size_t bomMatched_ = 0;  // leading bytes that match the byte-order mark
    bool bomRuledOut_ = false;
};

// The encoding of a complete text.
TEncoding DetectEncoding(std::string_view text) noexcept;
