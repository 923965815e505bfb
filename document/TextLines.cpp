#include "document/TextLines.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "conversion/LineSplit.h"
#include "document/DocumentText.h"

TTextLines TTextLines::Of(std::shared_ptr<const std::string> bytes, TEncoding encoding) {
    std::vector<std::string_view> pieces;
    if (bytes) pieces.emplace_back(*bytes);
    return TTextLines(std::move(bytes), std::move(pieces), encoding);
}

TTextLines TTextLines::Of(std::shared_ptr<const TByteBlocks> blocks, TEncoding encoding) {
    std::vector<std::string_view> pieces;
    if (blocks)
        for (const std::string& block : *blocks) pieces.emplace_back(block);
    return TTextLines(std::move(blocks), std::move(pieces), encoding);
}

TTextLines::TTextLines(std::shared_ptr<const void> owner, std::vector<std::string_view> pieces, TEncoding encoding)
    : owner_(std::move(owner)), encoding_(encoding) {
    for (const std::string_view piece : pieces)
        if (!piece.empty()) {
            pieceStarts_.push_back(bytes_);
            pieces_.push_back(piece);
            bytes_ += piece.size();
        }
    if (pieces_.empty()) {
        pieces_.emplace_back();
        pieceStarts_.push_back(0);
    }
    std::size_t count = 0;
    const auto line = [&](std::size_t start, std::string_view bytes) {
        if (count == 0 || count - markLines_.back() >= kLinesPerMark || start - markOffsets_.back() >= kBytesPerMark) {
            markLines_.push_back(count);
            markOffsets_.push_back(start);
        }
        if (bytes.size() > kBytesPerMark) longLines_.emplace_back(count, bytes.size());
        ++count;
        longestBytes_ = std::max(longestBytes_, bytes.size());
        std::size_t columns = bytes.size();
        // An empty line (an empty text, a break at the end) may view no
        // bytes at all: memchr must not be given its null pointer.
        if (!bytes.empty() && std::memchr(bytes.data(), '\t', bytes.size()) != nullptr)
            columns += 7 * static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\t'));
        widestColumns_ = std::max(widestColumns_, columns);
    };
    for (std::size_t p = 0; p < pieces_.size(); ++p) {
        const std::string_view piece = pieces_[p];
        // A piece ends a line even without a break: lines never cross pieces.
        ForEachLine(piece, [&](std::string_view bytes) {
            line(pieceStarts_[p] + static_cast<std::size_t>(bytes.data() - piece.data()), bytes);
        });
    }
    // A break at the very end leaves an empty last line, as a pane shows it;
    // so does an empty text.
    const std::string_view last = pieces_.back();
    if (last.empty() || last.back() == '\n' || last.back() == '\r') line(bytes_, {});
    count_ = count;
    markLines_.shrink_to_fit();
    markOffsets_.shrink_to_fit();
    longLines_.shrink_to_fit();
}

TTextLines::TMark TTextLines::At(std::size_t offset) const {
    const auto after = std::upper_bound(pieceStarts_.begin(), pieceStarts_.end(), offset);
    const auto piece = static_cast<std::size_t>(after - pieceStarts_.begin()) - 1;
    return {piece, offset - pieceStarts_[piece]};
}

TTextLines::TMark TTextLines::Next(TMark at) const {
    const std::string_view piece = pieces_[at.Piece];
    const std::string_view rest = piece.substr(at.Offset);
    const std::size_t found = FindBreak(rest);
    std::size_t next = at.Offset + found;
    if (found < rest.size()) next += rest.substr(found).starts_with("\r\n") ? std::size_t{2} : std::size_t{1};
    if (next == piece.size() && at.Piece + 1 < pieces_.size()) return {at.Piece + 1, 0};
    return {at.Piece, next};
}

TTextLines::TMark TTextLines::Start(std::size_t line) const {
    line = std::min(line, count_ - 1);
    // The last marked start at or before the line: no line between them is
    // longer than kBytesPerMark (the line after such a line is marked).
    const auto marked = std::upper_bound(markLines_.begin(), markLines_.end(), line) - 1;
    TMark at = At(markOffsets_[static_cast<std::size_t>(marked - markLines_.begin())]);
    for (std::size_t i = line - *marked; i > 0; --i) at = Next(at);
    return at;
}

std::string_view TTextLines::LineBytes(std::size_t line) const {
    const TMark at = Start(line);
    const std::string_view rest = pieces_[at.Piece].substr(at.Offset);
    return rest.substr(0, LineLength(line, rest));
}

std::size_t TTextLines::LineLength(std::size_t line, std::string_view rest) const {
    const auto isLong =
        std::lower_bound(longLines_.begin(), longLines_.end(), std::pair<std::size_t, std::size_t>{line, 0});
    if (isLong != longLines_.end() && isLong->first == line) return isLong->second;
    return FindBreak(rest);
}

TTextLines::TMark TTextLines::After(TMark at, std::string_view rest, std::size_t length) const {
    std::size_t next = at.Offset + length;
    if (length < rest.size()) next += rest.substr(length).starts_with("\r\n") ? std::size_t{2} : std::size_t{1};
    if (next == pieces_[at.Piece].size() && at.Piece + 1 < pieces_.size()) return {at.Piece + 1, 0};
    return {at.Piece, next};
}

std::u16string TTextLines::Line(std::size_t line) const {
    return DecodeViewText(LineBytes(line), encoding_, TViewBreaks::Lf);
}

std::u16string TTextLines::Text(TTextPlace from, TTextPlace to) const {
    std::u16string text;
    TStringSink sink(text);
    Text(from, to, sink);
    return text;
}

void TTextLines::Text(TTextPlace from, TTextPlace to, TTextSink& sink) const {
    const std::size_t begin = LineOffset(from.Line) + std::min(from.Byte, LineBytes(from.Line).size());
    const std::size_t end = LineOffset(to.Line) + std::min(to.Byte, LineBytes(to.Line).size());
    if (end <= begin) {
        sink.Reserve(0);
        sink.Finish(0);
        return;
    }
    char16_t* const out = sink.Reserve(MaxViewUnits(end - begin));
    char16_t* write = out;
    // Pieces hold whole lines, so each decodes alone.
    for (TMark at = At(begin); Offset(at) < end && at.Piece < pieces_.size(); at = {at.Piece + 1, 0}) {
        const std::string_view piece = pieces_[at.Piece];
        const std::size_t stop = std::min(piece.size(), end - pieceStarts_[at.Piece]);
        write = DecodeViewText(piece.substr(at.Offset, stop - at.Offset), encoding_, TViewBreaks::Lf, write);
        if (at.Piece + 1 == pieces_.size()) break;
    }
    sink.Finish(static_cast<std::size_t>(write - out));
}

namespace {

bool IsCp932Lead(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

std::size_t UnitsOf(std::string_view bytes, TEncoding encoding) {
    char16_t units[8];
    return static_cast<std::size_t>(DecodeViewText(bytes, encoding, TViewBreaks::Lf, units) - units);
}

}  // namespace

TCharStep StepChar(std::string_view line, std::size_t at, TEncoding encoding) {
    const auto byte = static_cast<unsigned char>(line[at]);
    if (byte < 0x80) return {1, 1};
    if (EngineEncoding(encoding) == TEncoding::Cp932) {
        // A pair is one character exactly when it decodes to one unit; a
        // lead byte taken alone gives a surrogate pair and then more.
        if (IsCp932Lead(byte) && at + 1 < line.size() && UnitsOf(line.substr(at, 2), encoding) == 1) return {2, 1};
        return {1, UnitsOf(line.substr(at, 1), encoding)};
    }
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    // Valid, the sequence is one character of one unit, or two for four
    // bytes; a byte that is not valid gives two units and the rest more.
    const std::size_t valid = length == 4 ? 2 : 1;
    if (length > 1 && at + length <= line.size() && UnitsOf(line.substr(at, length), encoding) == valid)
        return {length, valid};
    return {1, 2};
}

std::size_t CharStartBefore(std::string_view line, std::size_t at, TEncoding encoding, std::size_t reach) {
    at = std::min(at, line.size());
    const std::size_t floor = at > reach ? at - reach : 0;
    // A byte no character continues from: after it a character starts (in
    // code page 932 a byte that is not a lead byte ends its character; in
    // UTF-8 every byte but a continuation byte starts one).
    std::size_t start = floor;
    const bool cp932 = EngineEncoding(encoding) == TEncoding::Cp932;
    for (std::size_t i = at; i > floor; --i) {
        const auto byte = static_cast<unsigned char>(line[i - 1]);
        if (cp932 ? !IsCp932Lead(byte) : (byte < 0x80 || byte > 0xBF)) {
            start = cp932 ? i : i - 1;
            break;
        }
    }
    // Forward by whole characters to the last start at or before `at`.
    std::size_t last = start;
    for (std::size_t i = start; i < at;) {
        last = i;
        i += StepChar(line, i, encoding).Bytes;
        if (i <= at) last = i;
    }
    return last;
}
