// UTF-8 text as this tool reads it: valid characters, and single bytes that
// are not valid UTF-8, which are kept as they are. The detection of a log's
// encoding, which counts with TUtf8Validator, is in LogEncoding.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// Whether bytes, given in pieces, are valid UTF-8, and how far they are
// from it: the bytes that are not (each one a unit of its own, as
// DecodeUtf8Unit reads them) and the valid characters of two to four bytes.
// The counts are the same whatever the sizes of the pieces.
class TUtf8Validator {
public:
    // The next bytes of the text. Cheap on ASCII, which is most of a log,
    // and on valid UTF-8, checked 16 to 64 bytes at a time.
    void Take(std::string_view piece) noexcept;
    // False as soon as a byte cannot be UTF-8.
    bool ValidSoFar() const noexcept { return invalid_ == 0; }
    // Valid with the text complete: no character cut off at the end.
    bool ValidAtEnd() const noexcept { return invalid_ == 0 && need_ == 0; }
    // A byte of 0x80 or above has been seen.
    bool SawNonAscii() const noexcept { return nonAscii_; }
    // Bytes that are not UTF-8 so far, not counting a character that the
    // next piece may still complete.
    std::uint64_t InvalidSoFar() const noexcept { return invalid_; }
    // The same with the text complete: the bytes of a character cut off at
    // the end count too.
    std::uint64_t InvalidAtEnd() const noexcept { return invalid_ + (need_ > 0 ? taken_ : 0); }
    // Valid characters of two to four bytes, complete ones only.
    std::uint64_t MultiByteCharacters() const noexcept { return characters_; }

private:
    void TakeByte(unsigned b) noexcept;
    void TakeBytes(const unsigned char* p, const unsigned char* end) noexcept;

    std::uint64_t invalid_ = 0;
    std::uint64_t characters_ = 0;
    bool nonAscii_ = false;
    unsigned need_ = 0;         // continuation bytes still to come
    unsigned taken_ = 0;        // bytes of the character so far, its lead included
    unsigned char low_ = 0x80;  // the range the next continuation byte must lie in
    unsigned char high_ = 0xBF;
};
