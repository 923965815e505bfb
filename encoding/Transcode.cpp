#include "Transcode.h"

#include "Cp932Tables.h"
#include "Utf8.h"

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
    out.reserve(out.size() + (piece.size() - at) * 3 / 2);
    while (at < piece.size()) {
        const auto b = static_cast<unsigned char>(piece[at]);
        if (b < 0x80) {  // the same byte in both
            out.push_back(static_cast<char>(b));
            ++at;
            continue;
        }
        if (IsCp932Lead(b) && at + 1 == piece.size()) {
            pendingLead_ = true;
            lead_ = piece[at];
            return;
        }
        const TCp932Char c = DecodeCp932Char(piece, at);
        if (c.Valid)
            AppendUtf8(out, c.Char);
        else
            Replace(out);
        at += c.Size;
    }
}

void TCp932ToUtf8::Finish(std::string& out) {
    if (!pendingLead_) return;
    pendingLead_ = false;
    Replace(out);
}

// Writes the unit at `at` of text and moves past it.
void TUtf8ToCp932::Put(std::string_view text, std::size_t& at, std::string& out) {
    const TUtf8Unit unit = DecodeUtf8Unit(text, at);
    at += unit.Size;
    const int code = unit.Valid && !IsKeptByte(unit.Char) ? Cp932CodeOf(unit.Char) : -1;
    if (code < 0) {
        out.push_back('?');
        ++replaced_;
    } else if (code > 0xFF) {
        out.push_back(static_cast<char>(code >> 8));
        out.push_back(static_cast<char>(code & 0xFF));
    } else {
        out.push_back(static_cast<char>(code));
    }
}

void TUtf8ToCp932::Take(std::string_view piece, std::string& out) {
    std::size_t at = 0;
    // First the character a piece before cut off: add bytes until it is
    // whole or broken, then write what the bytes held so far make.
    while (!pending_.empty()) {
        while (IsIncompleteUtf8(pending_) && at < piece.size()) pending_.push_back(piece[at++]);
        if (IsIncompleteUtf8(pending_)) return;
        std::size_t done = 0;
        Put(pending_, done, out);
        pending_.erase(0, done);
    }
    while (at < piece.size()) {
        const auto b = static_cast<unsigned char>(piece[at]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++at;
            continue;
        }
        if (IsIncompleteUtf8(piece.substr(at))) {
            pending_.assign(piece.substr(at));
            return;
        }
        Put(piece, at, out);
    }
}

void TUtf8ToCp932::Finish(std::string& out) {
    // Cut off by the end of the text: every byte left is not valid UTF-8.
    for (std::size_t at = 0; at < pending_.size();) Put(pending_, at, out);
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
