// UTF-16 files (little- or big-endian bytes) to UTF-8 and back, in pieces of
// any size, so that a UTF-16 log is converted by the UTF-8 rules. Nothing is
// lost on the way: an unpaired surrogate becomes the three bytes UTF-8 would
// give it (ED A0..BF 80..BF), which are not valid UTF-8 and so are kept as
// bytes (one column each) and come back as the same surrogate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The byte-order marks.
inline constexpr std::string_view kUtf16LeMark{"\xFF\xFE", 2};
inline constexpr std::string_view kUtf16BeMark{"\xFE\xFF", 2};

class TUtf16ToUtf8 {
public:
    explicit TUtf16ToUtf8(bool bigEndian) noexcept : big_(bigEndian) {}
    // Appends the UTF-8 form of the next bytes to out.
    void Take(std::string_view bytes, std::string& out);
    // The end: a surrogate still waiting is written alone; an odd last byte
    // becomes U+FFFD.
    void Finish(std::string& out);

private:
    void Unit(char16_t unit, std::string& out);

    bool big_;
    bool hasOdd_ = false;
    unsigned char odd_ = 0;
    char16_t high_ = 0;  // a high surrogate waiting for its low one
};

class TUtf8ToUtf16 {
public:
    explicit TUtf8ToUtf16(bool bigEndian) noexcept : big_(bigEndian) {}
    // Appends the UTF-16 bytes of the next UTF-8 bytes to out; a character
    // cut off at their end waits for the next call.
    void Take(std::string_view bytes, std::string& out);
    void Finish(std::string& out);
    // Bytes that were neither UTF-8 nor a kept surrogate: each became U+FFFD.
    std::size_t Replaced() const noexcept { return replaced_; }

private:
    // Converts bytes until the position `stop` is reached or passed, at the
    // end of a character, or to their end; returns where it stopped. Bytes
    // that could start a character cut off at their end wait in held_
    // unless this is the last call.
    std::size_t Convert(std::string_view bytes, std::string& out, bool last, std::size_t stop = SIZE_MAX);
    template <bool Big>
    std::size_t Convert(std::string_view bytes, std::string& out, bool last, std::size_t stop);

    bool big_;
    std::string held_;
    std::size_t replaced_ = 0;
};
