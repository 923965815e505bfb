#include "encoding/Transcode.h"

#include <algorithm>
#include <cstdint>

#include "encoding/Cp932Tables.h"
#include "encoding/Utf8.h"

namespace {

constexpr std::string_view kUtf8Replacement{"\xEF\xBF\xBD", 3};  // U+FFFD

}  // namespace

void TCp932ToUtf8::Replace(std::string& out) {
    out.append(kUtf8Replacement);
    ++replaced_;
}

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
    const TCp932Tables& t = Cp932Tables();
    const char16_t* const singles = t.Singles(false);
    const char16_t* const pairs = t.Pairs();
    const auto* const bytes = reinterpret_cast<const unsigned char*>(piece.data());
    // Written straight into out, a chunk at a time: a byte gives at most
    // three bytes of UTF-8 (half-width katakana), and a chunk keeps the room
    // made for that small.
    constexpr std::size_t kChunk = 1 << 14;
    // Japanese text grows by half (two bytes become three): room for that
    // at once, rather than copying the output each time it outgrows its room.
    out.reserve(out.size() + (piece.size() - at) * 3 / 2 + kChunk * 3);
    while (at < piece.size()) {
        const std::size_t chunkEnd = std::min(piece.size(), at + kChunk);
        const std::size_t base = out.size();
        out.resize(base + (chunkEnd - at) * 3 + 1);
        char* w = out.data() + base;
        while (at < chunkEnd) {
            const unsigned b = bytes[at];
            if (b < 0x80) {  // the same byte in both
                *w++ = static_cast<char>(b);
                ++at;
                continue;
            }
            char16_t c = kCp932BeyondTable;
            std::size_t size = 1;
            if (IsCp932Lead(b)) {
                if (at + 1 == piece.size()) {  // its second byte is in the next piece
                    pendingLead_ = true;
                    lead_ = piece[at];
                    ++at;
                    break;
                }
                c = pairs[b << 8 | bytes[at + 1]];
                size = 2;
            } else {
                c = singles[b];
            }
            if (c == kCp932BeyondTable) {
                // Not valid: the byte alone is replaced, and reading goes on
                // at the next byte.
                c = 0xFFFD;
                size = 1;
                ++replaced_;
            }
            at += size;
            if (c < 0x80) {
                *w++ = static_cast<char>(c);
            } else if (c < 0x800) {
                *w++ = static_cast<char>(0xC0 | c >> 6);
                *w++ = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                *w++ = static_cast<char>(0xE0 | c >> 12);
                *w++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
                *w++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        out.resize(static_cast<std::size_t>(w - out.data()));
    }
}

void TCp932ToUtf8::Finish(std::string& out) {
    if (!pendingLead_) return;
    pendingLead_ = false;
    Replace(out);
}

// Writes the unit at `at` of text to w and moves past both.
void TUtf8ToCp932::Put(std::string_view text, std::size_t& at, char*& w) {
    const TUtf8Unit unit = DecodeUtf8Unit(text, at);
    at += unit.Size;
    // In UTF-8 text U+F0000..U+F00FF are characters, not kept bytes.
    const std::uint16_t* const codes = Cp932Tables().Codes();
    const unsigned code = unit.Valid && unit.Char < 0x10000 ? codes[unit.Char] : '?';
    if (code == '?' && unit.Char != U'?') ++replaced_;
    if (code > 0xFF) *w++ = static_cast<char>(code >> 8);
    *w++ = static_cast<char>(code & 0xFF);
}

void TUtf8ToCp932::PutAll(std::string_view text, std::size_t at, std::string& out) {
    // A unit of UTF-8 never gives more code page 932 bytes than it has.
    const std::size_t base = out.size();
    out.resize(base + text.size() - at);
    char* w = out.data() + base;
    const std::uint16_t* const codes = Cp932Tables().Codes();
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    while (at < text.size()) {
        const unsigned b = bytes[at];
        if (b < 0x80) {
            *w++ = static_cast<char>(b);
            ++at;
            continue;
        }
        // The common case of Japanese text, a three-byte character whose
        // lead byte needs no narrower range for its second byte, without the
        // general decoder.
        if (b >= 0xE1 && b != 0xED && b <= 0xEF && text.size() - at > 2 && (bytes[at + 1] & 0xC0u) == 0x80 &&
            (bytes[at + 2] & 0xC0u) == 0x80) {
            const unsigned c = (b & 0x0Fu) << 12 | (bytes[at + 1] & 0x3Fu) << 6 | (bytes[at + 2] & 0x3Fu);
            at += 3;
            const unsigned code = codes[c];
            if (code == '?') ++replaced_;  // c is not '?' itself
            if (code > 0xFF) *w++ = static_cast<char>(code >> 8);
            *w++ = static_cast<char>(code & 0xFF);
            continue;
        }
        Put(text, at, w);
    }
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
    result.Bytes.reserve(utf8.size());
    TUtf8ToCp932 transcoder;
    transcoder.Take(utf8, result.Bytes);
    transcoder.Finish(result.Bytes);
    result.Replaced = transcoder.Replaced();
    return result;
}
