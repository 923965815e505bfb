/*
 * Converts between UTF-16 bytes and UTF-8 by feeding one 16-bit unit at a time through each
 * class's Unit. Towards UTF-8, Take joins bytes into units and Unit joins surrogates into
 * characters; the other way, Convert splits characters into units. What a call cuts off stays in
 * the object for the next Take, so one object serves one stream, and Finish must follow the last
 * Take or that remainder never reaches the output.
 */
#include "Utf16Bytes.h"

#include "Utf8.h"

#include <utility>

namespace {

constexpr bool IsHigh(char32_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLow(char32_t c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }

// The three bytes of a surrogate as UTF-8 would write it.
void AppendSurrogate(std::string& out, char16_t unit) {
    out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
    out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
}

// How many bytes a sequence with this first byte takes, surrogates' three
// included; 1 for a byte that starts none.
std::size_t SequenceSize(unsigned char b) noexcept {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 1;
}

}  // namespace

void TUtf16ToUtf8::Unit(char16_t unit, std::string& out) {
    // Zero can mean "none waiting" because a high surrogate is at least 0xD800.
    if (high_ != 0) {
        if (IsLow(unit)) {
            // D83D then DE00: 0x3D << 10 is 0xF400, plus 0x200 and 0x10000 gives U+1F600.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (unit - 0xDC00u));
            high_ = 0;
            return;
        }
        // The waiting surrogate goes out before this unit to keep the order; the unit is then
        // judged afresh, as it may be a high surrogate itself.
        AppendSurrogate(out, high_);
        high_ = 0;
    }
    if (IsHigh(unit))
        high_ = unit;
    else if (IsLow(unit))
        AppendSurrogate(out, unit);
    else
        AppendUtf8(out, unit);
}

void TUtf16ToUtf8::Take(std::string_view bytes, std::string& out) {
    std::size_t at = 0;
    const auto unitOf = [this](unsigned char a, unsigned char b) {
        return static_cast<char16_t>(big_ ? (a << 8 | b) : (b << 8 | a));
    };
    if (hasOdd_ && !bytes.empty()) {
        Unit(unitOf(odd_, static_cast<unsigned char>(bytes[0])), out);
        hasOdd_ = false;
        at = 1;
    }
    for (; at + 1 < bytes.size(); at += 2)
        Unit(unitOf(static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1])), out);
    if (at < bytes.size()) {
        odd_ = static_cast<unsigned char>(bytes[at]);
        hasOdd_ = true;
    }
}

void TUtf16ToUtf8::Finish(std::string& out) {
    // The surrogate came before the odd byte, so it is written first.
    if (high_ != 0) AppendSurrogate(out, high_);
    high_ = 0;
    if (hasOdd_) AppendUtf8(out, U'\uFFFD');
    hasOdd_ = false;
}

void TUtf8ToUtf16::Unit(char16_t unit, std::string& out) const {
    const auto hi = static_cast<char>(unit >> 8);
    const auto lo = static_cast<char>(unit & 0xFF);
    out.push_back(big_ ? hi : lo);
    out.push_back(big_ ? lo : hi);
}

void TUtf8ToUtf16::Convert(std::string_view bytes, std::string& out, bool last) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[at]);
        if (b < 0x80) {
            Unit(b, out);
            ++at;
            continue;
        }
        const std::size_t need = SequenceSize(b);
        // Only the length is checked here: E3 41 at the end waits too, and is found broken once
        // more bytes arrive.
        if (!last && bytes.size() - at < need) {
            held_.assign(bytes.substr(at));
            return;
        }
        // A surrogate kept as its three bytes.
        if (b == 0xED && bytes.size() - at >= 3) {
            const auto b1 = static_cast<unsigned char>(bytes[at + 1]);
            const auto b2 = static_cast<unsigned char>(bytes[at + 2]);
            if (b1 >= 0xA0 && b1 <= 0xBF && (b2 & 0xC0) == 0x80) {
                // ED A0 80 gives 0xD000 | 0x20 << 6 = 0xD800. DecodeUtf8Unit would refuse these
                // bytes.
                Unit(static_cast<char16_t>(0xD000 | (b1 & 0x3F) << 6 | (b2 & 0x3F)), out);
                at += 3;
                continue;
            }
        }
        const TUtf8Unit unit = DecodeUtf8Unit(bytes, at);
        // An invalid unit has size 1, so E3 81 41 gives U+FFFD twice, then "A".
        if (!unit.Valid) {
            Unit(u'\uFFFD', out);
            ++replaced_;
        } else if (unit.Char >= 0x10000) {
            Unit(static_cast<char16_t>(0xD800 + ((unit.Char - 0x10000) >> 10)), out);
            Unit(static_cast<char16_t>(0xDC00 + ((unit.Char - 0x10000) & 0x3FF)), out);
        } else {
            Unit(static_cast<char16_t>(unit.Char), out);
        }
        at += unit.Size;
    }
}

void TUtf8ToUtf16::Take(std::string_view bytes, std::string& out) {
    if (held_.empty()) {
        Convert(bytes, out, false);
        return;
    }
    // A character cut off before: joined with these bytes (a copy only when
    // a character straddled two calls).
    std::string joint = std::move(held_);
    // Emptied before Convert, which may store a new remainder here while still reading joint.
    held_.clear();
    joint.append(bytes);
    Convert(joint, out, false);
}

void TUtf8ToUtf16::Finish(std::string& out) {
    const std::string rest = std::move(held_);
    held_.clear();
    // With last set nothing is held back: a leftover E3 81 becomes two U+FFFD, both counted.
    Convert(rest, out, true);
}
