// The one detection of a log's encoding, shared by the window's document and
// the command line, and the byte-order marks it knows. It reads the log in
// pieces of any size and gives the same answer whatever the sizes: a mark
// cut between two reads is still the mark.
//
// The rule, in this order:
// - A byte-order mark decides: EF BB BF is UTF-8, FF FE UTF-16LE, FE FF
//   UTF-16BE. Only the first mark is the file's: a U+FEFF after it is text,
//   read as any other character, in every encoding.
// - Otherwise the log is UTF-8 when it holds a valid character of two bytes
//   or more and every byte is valid UTF-8, or when it is damaged UTF-8: at
//   most kDamagedUtf8MaxBytes bytes are not UTF-8 (a broken sequence, a
//   character cut off at the end by a download stopped short), and there
//   are at least kDamagedUtf8CharactersPerByte valid characters of two bytes
//   or more for each of them. Those bytes are kept as they are (U+F0000 +
//   byte in a pane, the same byte in every output).
// - Anything else is code page 932 (plain ASCII reads the same either way).
//
// Code page 932 text is far from either side of the damaged rule: its
// hiragana, katakana and most kanji have lead bytes 0x81-0x9F, which are
// UTF-8 continuation bytes and cannot start a character, so nearly every
// other character breaks UTF-8. The speech marker "の発言:(" is 82 CC 94 AD
// 8C BE 3A 28 there, and holds at least two bytes that are not UTF-8
// whatever comes before it. The encoding tests measure the rule against
// real Japanese text in code page 932 (tests/cli/EncodingDetectionTest.cpp).
//
// The answer can come early: a mark settles it after two or three bytes,
// and more than kDamagedUtf8MaxBytes bytes that are not UTF-8 settle code
// page 932 (a code page 932 log does in its first line); otherwise the last
// byte must be seen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "encoding/Encoding.h"
#include "encoding/Utf16Bytes.h"
#include "encoding/Utf8.h"

// The most bytes that are not UTF-8 a log taken as UTF-8 by its content may
// hold, and how many valid characters of two bytes or more it needs for each.
inline constexpr std::uint64_t kDamagedUtf8MaxBytes = 16;
inline constexpr std::uint64_t kDamagedUtf8CharactersPerByte = 8;

// The byte-order mark of each encoding that has one (code page 932 has none).
struct TByteOrderMark {
    TEncoding Encoding;
    std::string_view Bytes;
};
inline constexpr std::array<TByteOrderMark, 3> kByteOrderMarks{{
    {TEncoding::Utf8, kUtf8ByteOrderMark},
    {TEncoding::Utf16Le, kUtf16LeMark},
    {TEncoding::Utf16Be, kUtf16BeMark},
}};

// The mark of an encoding, empty for code page 932.
std::string_view ByteOrderMarkOf(TEncoding encoding) noexcept;

// What the detection found.
struct TLogEncoding {
    TEncoding Encoding = TEncoding::Cp932;
    // The file starts with the encoding's byte-order mark. The mark is no
    // part of the log's text: it is taken off before the text is decoded or
    // converted, and written again before the saved text.
    bool ByteOrderMark = false;
    // UTF-8 found by its content: the bytes that are not UTF-8 and are kept
    // as they are (0 for valid UTF-8, and for a log with a mark, whose bytes
    // are not counted).
    std::uint64_t KeptBytes = 0;

    friend bool operator==(const TLogEncoding&, const TLogEncoding&) = default;
};

class TLogEncodingDetector {
public:
    // The next piece of the input; the answer once it is settled (the same
    // answer Finish gives). Pieces after that are not looked at.
    std::optional<TLogEncoding> Take(std::string_view piece) noexcept;
    // The answer for the whole input, once every piece has been taken.
    TLogEncoding Finish() const noexcept;

private:
    std::optional<TLogEncoding> Settled() const noexcept;

    TUtf8Validator validator_;
    std::array<char, 3> start_{};  // the first bytes while they may be a mark
    std::size_t matched_ = 0;      // how many of them
    bool markRuledOut_ = false;
    std::optional<TEncoding> mark_;  // the mark found
};

// The encoding of a complete file.
TLogEncoding DetectLogEncoding(std::string_view bytes) noexcept;

// Takes a leading byte-order mark of one encoding off a text that comes in
// pieces of any size (a pipe may hand over one byte at a time). Bytes that
// start like the mark are held back until it is complete or broken; being a
// prefix of the mark, they need no storage. Only the first mark is taken: a
// second one is text.
class TByteOrderMarkCut {
public:
    explicit TByteOrderMarkCut(TEncoding encoding) noexcept : mark_(ByteOrderMarkOf(encoding)) {}

    // Calls onText with the bytes of piece that follow the mark. Found() is
    // true before anything after a mark is handed on.
    template <class F>
    void Take(std::string_view piece, F&& onText) {
        if (settled_) {
            if (!piece.empty()) onText(piece);
            return;
        }
        const std::size_t held = matched_;
        std::size_t at = 0;
        while (matched_ < mark_.size() && at < piece.size() && piece[at] == mark_[matched_]) {
            ++matched_;
            ++at;
        }
        if (!mark_.empty() && matched_ == mark_.size()) {
            settled_ = found_ = true;
            if (at < piece.size()) onText(piece.substr(at));
        } else if (at < piece.size()) {  // not the mark: the held bytes were text
            settled_ = true;
            if (held > 0) onText(mark_.substr(0, held));
            onText(piece);
        }
    }

    // After the last piece: bytes still held were text.
    template <class F>
    void Finish(F&& onText) {
        if (!settled_ && matched_ > 0) onText(mark_.substr(0, matched_));
        settled_ = true;
    }

    bool Found() const noexcept { return found_; }
    // How many bytes of the input's start were taken off.
    std::size_t Size() const noexcept { return found_ ? mark_.size() : 0; }

private:
    std::string_view mark_;
    std::size_t matched_ = 0;
    bool settled_ = false;
    bool found_ = false;
};
