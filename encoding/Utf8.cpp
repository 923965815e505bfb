#include "Utf8.h"

#include <cstring>

namespace {

constexpr bool IsContinuation(unsigned b) noexcept { return (b & 0xC0u) == 0x80u; }

// What a lead byte asks of the bytes after it: how many continuation bytes,
// and the range the first of them must lie in (the narrower ranges rule out
// overlong forms, surrogates and code points past U+10FFFF). need 0: the
// byte cannot start a character.
struct TLead {
    unsigned need;
    unsigned char low;
    unsigned char high;
    char32_t bits;
};

constexpr TLead LeadOf(unsigned b) noexcept {
    if (b < 0xC2) return {0, 0, 0, 0};
    if (b < 0xE0) return {1, 0x80, 0xBF, b & 0x1Fu};
    if (b < 0xF0) return {2, static_cast<unsigned char>(b == 0xE0 ? 0xA0 : 0x80),
                          static_cast<unsigned char>(b == 0xED ? 0x9F : 0xBF), b & 0x0Fu};
    if (b < 0xF5) return {3, static_cast<unsigned char>(b == 0xF0 ? 0x90 : 0x80),
                          static_cast<unsigned char>(b == 0xF4 ? 0x8F : 0xBF), b & 0x07u};
    return {0, 0, 0, 0};
}

}  // namespace

TUtf8Unit DecodeUtf8Unit(std::string_view text, std::size_t at) noexcept {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) return {b, 1, true};
    const TLead lead = LeadOf(b);
    const TUtf8Unit invalid{0xF0000u + b, 1, false};
    if (lead.need == 0 || text.size() - at <= lead.need) return invalid;
    char32_t c = lead.bits;
    for (unsigned i = 1; i <= lead.need; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        const unsigned char low = i == 1 ? lead.low : 0x80;
        const unsigned char high = i == 1 ? lead.high : 0xBF;
        if (next < low || next > high) return invalid;
        c = c << 6 | (next & 0x3Fu);
    }
    return {c, lead.need + 1, true};
}

TUtf8Unit DecodeUtf8UnitBefore(std::string_view text, std::size_t end) noexcept {
    // A valid character ending at `end` starts at the nearest byte before it
    // that is not a continuation byte, at most four bytes back.
    for (std::size_t back = 1; back <= 4 && back <= end; ++back) {
        const std::size_t start = end - back;
        if (IsContinuation(static_cast<unsigned char>(text[start]))) continue;
        const TUtf8Unit unit = DecodeUtf8Unit(text, start);
        if (unit.Valid && start + unit.Size == end) return unit;
        break;
    }
    const auto b = static_cast<unsigned char>(text[end - 1]);
    if (b < 0x80) return {b, 1, true};
    return {0xF0000u + b, 1, false};
}

bool IsIncompleteUtf8(std::string_view bytes) noexcept {
    if (bytes.empty()) return false;
    const TLead lead = LeadOf(static_cast<unsigned char>(bytes[0]));
    if (lead.need == 0 || bytes.size() > lead.need) return false;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if (next < (i == 1 ? lead.low : 0x80) || next > (i == 1 ? lead.high : 0xBF)) return false;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        const char s[2] = {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(s, 2);
    } else if (c < 0x10000) {
        const char s[3] = {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                           static_cast<char>(0x80 | (c & 0x3F))};
        out.append(s, 3);
    } else {
        const char s[4] = {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                           static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(s, 4);
    }
}

void TUtf8Validator::Take(std::string_view piece) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    const auto* const end = p + piece.size();
    while (p < end && !invalid_) {
        if (need_ == 0) {
            // Most of a log is ASCII: skip it eight bytes at a time.
            while (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, sizeof word);
                if (word & 0x8080808080808080u) break;
                p += 8;
            }
            if (p == end) break;
            const unsigned b = *p++;
            if (b < 0x80) continue;
            nonAscii_ = true;
            const TLead lead = LeadOf(b);
            if (lead.need == 0) {
                invalid_ = true;
                break;
            }
            need_ = lead.need;
            low_ = lead.low;
            high_ = lead.high;
        } else {
            const unsigned b = *p++;
            if (b < low_ || b > high_) {
                invalid_ = true;
                break;
            }
            --need_;
            low_ = 0x80;
            high_ = 0xBF;
        }
    }
}

std::optional<TEncoding> TEncodingDetector::Take(std::string_view piece) noexcept {
    if (const auto settled = Settled()) return settled;
    for (std::size_t i = 0; i < piece.size() && !bomRuledOut_ && !ByteOrderMark(); ++i) {
        if (piece[i] == kUtf8ByteOrderMark[bomMatched_])
            ++bomMatched_;
        else
            bomRuledOut_ = true;
    }
    if (!ByteOrderMark()) validator_.Take(piece);
    return Settled();
}

std::optional<TEncoding> TEncodingDetector::Settled() const noexcept {
    if (ByteOrderMark()) return TEncoding::Utf8;
    if (!validator_.ValidSoFar()) return TEncoding::Cp932;
    return std::nullopt;
}

TEncoding TEncodingDetector::Finish() const noexcept {
    if (ByteOrderMark()) return TEncoding::Utf8;
    return validator_.ValidAtEnd() && validator_.SawNonAscii() ? TEncoding::Utf8 : TEncoding::Cp932;
}

TEncoding DetectEncoding(std::string_view text) noexcept {
    TEncodingDetector detector;
    detector.Take(text);
    return detector.Finish();
}
