#include "encoding/Utf16Bytes.h"

#include "encoding/Utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>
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
    if (high_ != 0) {
        if (IsLow(unit)) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (unit - 0xDC00u));
            high_ = 0;
            return;
        }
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
    // In bulk, into room made at once: a unit takes at most three bytes, a
    // surrogate pair four for its two units, and a high surrogate left
    // waiting by the last call three more.
    const std::size_t units = (bytes.size() - at) / 2;
    const std::size_t start = out.size();
    out.resize(start + 3 * units + 3);
    char* o = out.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    const unsigned char* const end = p + 2 * units;
    // Four ASCII units at once, on a little-endian machine: the low byte of
    // each is the character, every other bit is zero.
    const std::uint64_t notAscii = big_ ? 0x80FF80FF80FF80FFULL : 0xFF80FF80FF80FF80ULL;
    const std::size_t low = big_ ? 1 : 0;
    const auto put3 = [&o](char16_t unit) {
        o[0] = static_cast<char>(0xE0 | (unit >> 12));
        o[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        o[2] = static_cast<char>(0x80 | (unit & 0x3F));
        o += 3;
    };
    while (p < end) {
        if constexpr (std::endian::native == std::endian::little) {
            if (high_ == 0) {
                while (end - p >= 8) {
                    std::uint64_t word;
                    std::memcpy(&word, p, 8);
                    if ((word & notAscii) != 0) break;
                    o[0] = static_cast<char>(p[low]);
                    o[1] = static_cast<char>(p[low + 2]);
                    o[2] = static_cast<char>(p[low + 4]);
                    o[3] = static_cast<char>(p[low + 6]);
                    o += 4;
                    p += 8;
                }
                if (p == end) break;
            }
        }
        const char16_t unit = unitOf(p[0], p[1]);
        p += 2;
        if (high_ != 0) {
            if (IsLow(unit)) {
                const char32_t c = 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (unit - 0xDC00u);
                o[0] = static_cast<char>(0xF0 | (c >> 18));
                o[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                o[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                o[3] = static_cast<char>(0x80 | (c & 0x3F));
                o += 4;
                high_ = 0;
                continue;
            }
            put3(high_);  // alone, as its three bytes
            high_ = 0;
        }
        if (IsHigh(unit)) {
            high_ = unit;
        } else if (unit < 0x80) {
            *o++ = static_cast<char>(unit);
        } else if (unit < 0x800) {
            o[0] = static_cast<char>(0xC0 | (unit >> 6));
            o[1] = static_cast<char>(0x80 | (unit & 0x3F));
            o += 2;
        } else {
            put3(unit);  // a lone low surrogate too, as UTF-8 would write it
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    at += 2 * units;
    if (at < bytes.size()) {
        odd_ = static_cast<unsigned char>(bytes[at]);
        hasOdd_ = true;
    }
}

void TUtf16ToUtf8::Finish(std::string& out) {
    if (high_ != 0) AppendSurrogate(out, high_);
    high_ = 0;
    if (hasOdd_) AppendUtf8(out, U'\uFFFD');
    hasOdd_ = false;
}

void TUtf8ToUtf16::Convert(std::string_view bytes, std::string& out, bool last) {
    // Into room made at once: no byte gives more than two bytes of UTF-16.
    const std::size_t start = out.size();
    out.resize(start + 2 * bytes.size());
    char* o = out.data() + start;
    const auto put = [this, &o](char16_t unit) {
        const auto hi = static_cast<char>(unit >> 8);
        const auto lo = static_cast<char>(unit & 0xFF);
        o[0] = big_ ? hi : lo;
        o[1] = big_ ? lo : hi;
        o += 2;
    };
    const auto* const in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    while (at < size) {
        const unsigned char b = in[at];
        if (b < 0x80) {
            put(b);
            ++at;
            continue;
        }
        // The common characters first: a two-byte sequence, or a three-byte
        // one whose first byte allows every continuation (not E0, whose
        // shortest forms are overlong, nor ED, which holds the surrogates).
        if (b >= 0xC2 && b <= 0xDF && size - at >= 2 && (in[at + 1] & 0xC0) == 0x80) {
            put(static_cast<char16_t>((b & 0x1F) << 6 | (in[at + 1] & 0x3F)));
            at += 2;
            continue;
        }
        if (b >= 0xE1 && b <= 0xEF && b != 0xED && size - at >= 3 && (in[at + 1] & 0xC0) == 0x80 &&
            (in[at + 2] & 0xC0) == 0x80) {
            put(static_cast<char16_t>((b & 0x0F) << 12 | (in[at + 1] & 0x3F) << 6 | (in[at + 2] & 0x3F)));
            at += 3;
            continue;
        }
        const std::size_t need = SequenceSize(b);
        if (!last && size - at < need) {
            held_.assign(bytes.substr(at));
            break;
        }
        // A surrogate kept as its three bytes.
        if (b == 0xED && size - at >= 3) {
            const unsigned char b1 = in[at + 1];
            const unsigned char b2 = in[at + 2];
            if (b1 >= 0xA0 && b1 <= 0xBF && (b2 & 0xC0) == 0x80) {
                put(static_cast<char16_t>(0xD000 | (b1 & 0x3F) << 6 | (b2 & 0x3F)));
                at += 3;
                continue;
            }
        }
        const TUtf8Unit unit = DecodeUtf8Unit(bytes, at);
        if (!unit.Valid) {
            put(u'\uFFFD');
            ++replaced_;
        } else if (unit.Char >= 0x10000) {
            put(static_cast<char16_t>(0xD800 + ((unit.Char - 0x10000) >> 10)));
            put(static_cast<char16_t>(0xDC00 + ((unit.Char - 0x10000) & 0x3FF)));
        } else {
            put(static_cast<char16_t>(unit.Char));
        }
        at += unit.Size;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

void TUtf8ToUtf16::Take(std::string_view bytes, std::string& out) {
    if (held_.empty()) {
        Convert(bytes, out, false);
        return;
    }
    // A character cut off before: joined with these bytes (a copy only when
    // a character straddled two calls).
    std::string joint = std::move(held_);
    held_.clear();
    joint.append(bytes);
    Convert(joint, out, false);
}

void TUtf8ToUtf16::Finish(std::string& out) {
    const std::string rest = std::move(held_);
    held_.clear();
    Convert(rest, out, true);
}
