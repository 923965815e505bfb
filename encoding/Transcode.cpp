#include "encoding/Transcode.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "encoding/ByteBlocks.h"
#include "encoding/Cp932Tables.h"
#include "encoding/Utf8.h"

namespace {

constexpr std::string_view kUtf8Replacement{"\xEF\xBF\xBD", 3};  // U+FFFD

}  // namespace

void TCp932ToUtf8::Replace(std::string& out) {
    out.append(kUtf8Replacement);
    ++replaced_;
}

namespace {

// The UTF-8 form of one code page 932 character, ready to be stored as four
// bytes at once: its bytes, then how many there are. A byte or pair that is
// not valid holds U+FFFD and kInvalid.
struct TUtf8Form {
    char Bytes[3];
    std::uint8_t Size;
};
static_assert(sizeof(TUtf8Form) == 4);
constexpr std::uint8_t kInvalid = 0x80;

// The lead bytes 0x81-0x9F and 0xE0-0xFC numbered 0-59, so that the pairs'
// table has no rows for bytes that lead no pair.
constexpr unsigned LeadRow(unsigned lead) noexcept { return lead < 0xE0 ? lead - 0x81 : lead - 0xE0 + 31; }
constexpr std::size_t kLeadRows = 60;

TUtf8Form Utf8FormOf(char16_t c) noexcept {
    if (c == kCp932BeyondTable) return {{'\xEF', '\xBF', '\xBD'}, 3 | kInvalid};
    if (c < 0x80) return {{static_cast<char>(c), 0, 0}, 1};
    if (c < 0x800) return {{static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F)), 0}, 2};
    return {{static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
             static_cast<char>(0x80 | (c & 0x3F))},
            3};
}

// Every single byte's and every pair's UTF-8 form, made once from the
// decoding tables: a character then costs one look-up and one store,
// without working out its UTF-8 bytes.
// The pairs' rows, then the single bytes as one more row, so that one index
// picks either.
constexpr std::size_t kSinglesRow = kLeadRows * 256;
struct TUtf8Forms {
    TUtf8Form Rows[kSinglesRow + 256];

    TUtf8Forms() {
        const TCp932Tables& t = Cp932Tables();
        for (unsigned b = 0; b < 256; ++b) Rows[kSinglesRow + b] = Utf8FormOf(t.Singles(false)[b]);
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsCp932Lead(lead)) continue;
            for (unsigned second = 0; second < 256; ++second)
                Rows[LeadRow(lead) * 256 + second] = Utf8FormOf(t.Pairs()[lead << 8 | second]);
        }
    }
};

const TUtf8Forms& Utf8Forms() {
    static const TUtf8Forms forms;
    return forms;
}

}  // namespace

void TCp932ToUtf8::Take(std::string_view piece, std::string& out) {
    if (piece.empty()) return;
    std::size_t at = 0;
    if (pendingLead_) {
        pendingLead_ = false;
        const char pair[2] = {lead_, piece[0]};
        const TCp932Char c = DecodeCp932Char(std::string_view(pair, 2), 0);
        if (c.Valid) {
            AppendUtf8(out, c.Char);
            at = 1;
        } else {
            Replace(out);
        }
    }
    const TUtf8Forms& forms = Utf8Forms();
    const auto* const bytes = reinterpret_cast<const unsigned char*>(piece.data());
    // Written straight into out, a chunk at a time: a byte gives at most
    // three bytes of UTF-8 (half-width katakana), and a chunk keeps the room
    // made for that small, and in the cache while it is written.
    constexpr std::size_t kChunk = 1 << 14;
    // Japanese text grows by half (two bytes become three): room for that
    // at once, rather than copying the output each time it outgrows its room.
    out.reserve(out.size() + (piece.size() - at) * 3 / 2 + kChunk * 3);
    std::size_t replaced = 0;
    while (at < piece.size()) {
        const std::size_t chunkEnd = std::min(piece.size(), at + kChunk);
        const std::size_t base = out.size();
        // One byte more than the most the chunk can give: each character is
        // stored as four bytes.
        out.resize(base + (chunkEnd - at) * 3 + 1);
        char* w = out.data() + base;
        // 64 bytes at a time while a whole block, the second byte of a pair
        // that starts at its end and a 64-byte copy from there are in the
        // chunk.
        while (chunkEnd - at >= 136) {
            const unsigned char* const block = bytes + at;
            const std::uint64_t high = HighMask64(block);
            const std::uint64_t leads = Cp932LeadMask64(block);
            // One character: its row of UTF-8 forms picked with masks, not
            // a choice that the compiler would make a branch (in text that
            // mixes ASCII and double-byte characters a branch on the kind
            // of each guesses wrong every few characters), and where the
            // next one starts found from the mask of lead bytes, without
            // waiting for a load.
            const auto character = [&](std::size_t pos) {
                const auto lead = static_cast<std::size_t>(leads >> pos & 1);
                const unsigned b = block[pos];
                const std::size_t pick = 0 - lead;
                const std::size_t row = ((LeadRow(b) * 256 + block[pos + 1]) & pick) | ((kSinglesRow + b) & ~pick);
                const TUtf8Form& form = forms.Rows[row];
                std::memcpy(w, &form, sizeof form);
                w += form.Size & 3u;
                if ((form.Size & kInvalid) != 0) [[unlikely]] {
                    ++replaced;
                    return pos + 1;
                }
                return pos + 1 + lead;
            };
            std::size_t pos = 0;
            if (std::popcount(high) > 16) {  // mostly double-byte: every character so
                while (pos < 64) pos = character(pos);
            } else {  // mostly ASCII: each run copied at once, then the character after it
                while (pos < 64) {
                    const std::uint64_t rest = high >> pos;
                    const std::size_t run = rest == 0 ? 64 - pos : static_cast<std::size_t>(std::countr_zero(rest));
                    std::memcpy(w, block + pos, 64);
                    w += run;
                    pos += run;
                    if (pos < 64) pos = character(pos);
                }
            }
            at += pos;
        }
        while (at < chunkEnd) {
            const unsigned b = bytes[at];
            if (b < 0x80) {  // the same bytes in both, as many as there are
                const std::size_t run = CopyAsciiRun(bytes + at, chunkEnd - at, w);
                at += run;
                w += run;
                continue;
            }
            const TUtf8Form* form;
            std::size_t size;
            if (IsCp932Lead(b)) {
                if (at + 1 == piece.size()) {  // its second byte is in the next piece
                    pendingLead_ = true;
                    lead_ = piece[at];
                    ++at;
                    break;
                }
                form = &forms.Rows[LeadRow(b) * 256 + bytes[at + 1]];
                size = 2;
            } else {
                form = &forms.Rows[kSinglesRow + b];
                size = 1;
            }
            std::memcpy(w, form, sizeof *form);
            w += form->Size & 3u;
            // Not valid: the byte alone is replaced, and reading goes on at
            // the next byte. A branch, not arithmetic on the look-up: where
            // the next character starts must not wait for a load.
            if ((form->Size & kInvalid) != 0) [[unlikely]] {
                ++replaced;
                size = 1;
            }
            at += size;
        }
        out.resize(static_cast<std::size_t>(w - out.data()));
    }
    replaced_ += replaced;
}

void TCp932ToUtf8::Finish(std::string& out) {
    if (!pendingLead_) return;
    pendingLead_ = false;
    Replace(out);
}

namespace {

// The code of the unit at `at` of text, by the general decoder: in UTF-8
// text U+F0000..U+F00FF are characters, not kept bytes.
struct TUnitCode {
    std::size_t Size;
    unsigned Code;
    bool Replaced;
};
TUnitCode CodeOfUnit(std::string_view text, std::size_t at) noexcept {
    const TUtf8Unit unit = DecodeUtf8Unit(text, at);
    const unsigned code = unit.Valid && unit.Char < 0x10000 ? Cp932Tables().Codes()[unit.Char] : '?';
    return {unit.Size, code, code == '?' && unit.Char != U'?'};
}

// Writes a code of the encoding table: one byte, or a lead byte and a
// second byte. Both bytes are stored either way, so that the choice is
// no branch; the second of a one-byte code is overwritten by what follows.
inline char* PutCode(char* w, unsigned code) noexcept {
    const bool two = code > 0xFF;
    w[0] = static_cast<char>(two ? code >> 8 : code);
    w[1] = static_cast<char>(code & 0xFF);
    return w + 1 + two;
}

}  // namespace

// Writes the unit at `at` of text to w and moves past both.
void TUtf8ToCp932::Put(std::string_view text, std::size_t& at, char*& w) {
    const TUnitCode unit = CodeOfUnit(text, at);
    at += unit.Size;
    replaced_ += unit.Replaced;
    if (unit.Code > 0xFF) *w++ = static_cast<char>(unit.Code >> 8);
    *w++ = static_cast<char>(unit.Code & 0xFF);
}

void TUtf8ToCp932::PutAll(std::string_view text, std::size_t at, std::string& out) {
    // A unit of UTF-8 never gives more code page 932 bytes than it has;
    // one byte more for PutCode's second byte.
    const std::size_t base = out.size();
    out.resize(base + text.size() - at + 1);
    char* w = out.data() + base;
    const std::uint16_t* const codes = Cp932Tables().Codes();
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t replaced = 0;
    while (at < text.size()) {
        const unsigned b = bytes[at];
        if (b < 0x80) {
            const std::size_t run = CopyAsciiRun(bytes + at, text.size() - at, w);
            at += run;
            w += run;
            continue;
        }
        const std::size_t left = text.size() - at;
        // The common cases without the general decoder: a three-byte
        // character whose lead byte needs no narrower range for its second
        // byte (most of Japanese text), and a two-byte character (Greek,
        // Cyrillic, ×, ÷). Neither is "?" itself, so "?" from the table is
        // a replacement.
        if (b >= 0xE1 && b != 0xED && b <= 0xEF && left > 2 && (bytes[at + 1] & 0xC0u) == 0x80 &&
            (bytes[at + 2] & 0xC0u) == 0x80) {
            const unsigned code = codes[(b & 0x0Fu) << 12 | (bytes[at + 1] & 0x3Fu) << 6 | (bytes[at + 2] & 0x3Fu)];
            at += 3;
            replaced += code == '?';
            w = PutCode(w, code);
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF && left > 1 && (bytes[at + 1] & 0xC0u) == 0x80) {
            const unsigned code = codes[(b & 0x1Fu) << 6 | (bytes[at + 1] & 0x3Fu)];
            at += 2;
            replaced += code == '?';
            w = PutCode(w, code);
            continue;
        }
        // By value, not through Put: a reference to at or w would keep
        // them in memory for the whole loop.
        const TUnitCode unit = CodeOfUnit(text, at);
        at += unit.Size;
        replaced += unit.Replaced;
        w = PutCode(w, unit.Code);
    }
    replaced_ += replaced;
    out.resize(static_cast<std::size_t>(w - out.data()));
}

void TUtf8ToCp932::Take(std::string_view piece, std::string& out) {
    std::size_t at = 0;
    // First the character a piece before cut off: add bytes until it is
    // whole or broken, then write what the bytes held so far make.
    while (!pending_.empty()) {
        while (IsIncompleteUtf8(pending_) && at < piece.size()) pending_.push_back(piece[at++]);
        if (IsIncompleteUtf8(pending_)) return;
        std::string bytes(pending_.size(), '\0');
        char* w = bytes.data();
        std::size_t done = 0;
        Put(pending_, done, w);
        out.append(bytes.data(), static_cast<std::size_t>(w - bytes.data()));
        pending_.erase(0, done);
    }
    // A character cut off by the end of this piece waits for the next one.
    std::size_t end = piece.size();
    for (std::size_t back = 1; back <= 3 && back <= end - at; ++back) {
        if (IsIncompleteUtf8(piece.substr(end - back))) {
            pending_.assign(piece.substr(end - back));
            end -= back;
            break;
        }
    }
    PutAll(piece.substr(0, end), at, out);
}

void TUtf8ToCp932::Finish(std::string& out) {
    // Cut off by the end of the text: every byte left is not valid UTF-8.
    PutAll(pending_, 0, out);
    pending_.clear();
}

TTranscoded TranscodeCp932ToUtf8(std::string_view cp932) {
    TTranscoded result;
    TCp932ToUtf8 transcoder;
    transcoder.Take(cp932, result.Bytes);
    transcoder.Finish(result.Bytes);
    result.Replaced = transcoder.Replaced();
    return result;
}

TTranscoded TranscodeUtf8ToCp932(std::string_view utf8) {
    TTranscoded result;
    result.Bytes.reserve(utf8.size() + 1);  // PutAll's one byte more
    TUtf8ToCp932 transcoder;
    transcoder.Take(utf8, result.Bytes);
    transcoder.Finish(result.Bytes);
    result.Replaced = transcoder.Replaced();
    return result;
}
