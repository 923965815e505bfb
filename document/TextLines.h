// The lines of a text kept as bytes, for a pane that shows only the lines in
// view: a sparse index of where lines start over those bytes themselves
// (never a copy of them), so that a text of a gigabyte of bare line breaks
// costs a few megabytes of index, not a pane block or 8 bytes a line.
//
// Lines are cut as the panes cut them: a break is CR LF, a lone LF or a lone
// CR, and a break at the very end leaves an empty last line. A line decodes
// to exactly the units the same line has in the text DecodeViewText makes of
// the whole.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "encoding/Encoding.h"

class TTextSink;

// A conversion's output bytes: every line followed by CR LF, in pieces of
// whole lines (so that an output of hundreds of megabytes is never copied
// to grow).
using TByteBlocks = std::vector<std::string>;

// Where a position in the text is: a line and a byte offset in it.
struct TTextPlace {
    std::size_t Line = 0;
    std::size_t Byte = 0;
    friend bool operator==(const TTextPlace&, const TTextPlace&) = default;
    friend auto operator<=>(const TTextPlace&, const TTextPlace&) = default;
};

class TTextLines {
public:
    // The index marks where a line starts once this many lines or this many
    // bytes have passed since the last mark (16 bytes each): a gigabyte of
    // bare breaks takes 4 MB of index, and finding a line scans at most this
    // many breaks or bytes. The length of a line longer than that is noted
    // too, so that it is never scanned to find its end.
    static constexpr std::size_t kLinesPerMark = 4096;
    static constexpr std::size_t kBytesPerMark = std::size_t{64} << 10;

    // Lines of one string, or of pieces of whole lines (a line never crosses
    // pieces). The lines keep `owner` alive and view its bytes.
    static TTextLines Of(std::shared_ptr<const std::string> bytes, TEncoding encoding);
    static TTextLines Of(std::shared_ptr<const TByteBlocks> blocks, TEncoding encoding);

    std::size_t Count() const noexcept { return count_; }
    // A line's bytes, without its break.
    std::string_view LineBytes(std::size_t line) const;
    // A line as a pane shows it: UTF-16, a byte not valid in the encoding as
    // U+F0000 + byte.
    std::u16string Line(std::size_t line) const;
    // The bytes of the longest line, its break not counted.
    std::size_t LongestBytes() const noexcept { return longestBytes_; }
    // At least the columns of the widest line: a byte is never more than a
    // column, a TAB at most 8.
    std::size_t WidestColumns() const noexcept { return widestColumns_; }
    // All the bytes, breaks included.
    std::size_t Bytes() const noexcept { return bytes_; }
    // What the index costs beyond the bytes it views.
    std::size_t IndexBytes() const noexcept {
        return (markLines_.capacity() + markOffsets_.capacity()) * sizeof(std::size_t) +
               longLines_.capacity() * sizeof(std::pair<std::size_t, std::size_t>) +
               pieces_.capacity() * (sizeof(std::string_view) + sizeof(std::size_t));
    }
    TEncoding Encoding() const noexcept { return encoding_; }

    // Where a line starts, counted over all the bytes.
    std::size_t LineOffset(std::size_t line) const { return Offset(Start(line)); }

    // The text from one place to another (from <= to) as a view's text, every
    // break '\n': each piece decoded in one pass.
    std::u16string Text(TTextPlace from, TTextPlace to) const;
    // The same into a view's own string (TTextSink), made once, in place.
    void Text(TTextPlace from, TTextPlace to, TTextSink& out) const;
    // Calls visit(line, bytes) for each line from `first` on, in order, until
    // it returns false or the lines end: each line is found from the one
    // before, so a walk over all the lines scans the bytes once.
    template <class F>
    void VisitLines(std::size_t first, F&& visit) const {
        if (first >= count_) return;
        TMark at = Start(first);
        for (std::size_t line = first; line < count_; ++line) {
            const std::string_view rest = pieces_[at.Piece].substr(at.Offset);
            const std::size_t length = LineLength(line, rest);
            if (!visit(line, rest.substr(0, length))) return;
            at = After(at, rest, length);
        }
    }

    // The place after the last character.
    TTextPlace End() const { return {count_ - 1, LineBytes(count_ - 1).size()}; }

private:
    struct TMark {
        std::size_t Piece = 0;
        std::size_t Offset = 0;
    };

    TTextLines(std::shared_ptr<const void> owner, std::vector<std::string_view> pieces, TEncoding encoding);
    // Where a line starts, and the piece that holds it.
    TMark Start(std::size_t line) const;
    TMark At(std::size_t offset) const;
    std::size_t Offset(TMark at) const { return pieceStarts_[at.Piece] + at.Offset; }
    // Past the break that ends the line starting at `at` (or the piece's end).
    TMark Next(TMark at) const;
    // The length of a line whose bytes start `rest`, without its break.
    std::size_t LineLength(std::size_t line, std::string_view rest) const;
    // Past the break after `length` bytes of `rest`, which starts at `at`.
    TMark After(TMark at, std::string_view rest, std::size_t length) const;

    std::shared_ptr<const void> owner_;
    std::vector<std::string_view> pieces_;
    std::vector<std::size_t> pieceStarts_;  // where each piece starts, over all the bytes
    TEncoding encoding_ = TEncoding::Cp932;
    // Lines whose start is marked, ascending, and where they start over all
    // the bytes.
    std::vector<std::size_t> markLines_;
    std::vector<std::size_t> markOffsets_;
    // Lines longer than kBytesPerMark, ascending, with their lengths.
    std::vector<std::pair<std::size_t, std::size_t>> longLines_;
    std::size_t count_ = 1;
    std::size_t longestBytes_ = 0;
    std::size_t widestColumns_ = 0;
    std::size_t bytes_ = 0;
};

// How a character steps through a line's bytes, as the pane's decoding
// takes it: its bytes and its UTF-16 units.
struct TCharStep {
    std::size_t Bytes = 1;
    std::size_t Units = 1;
};
TCharStep StepChar(std::string_view line, std::size_t at, TEncoding encoding);

// A place in a line to start decoding from at or before `at`, no more than
// `reach` bytes back where the line allows: a byte that no character can
// continue from before it, so that decoding from there gives the same
// characters as decoding the whole line.
std::size_t CharStartBefore(std::string_view line, std::size_t at, TEncoding encoding, std::size_t reach);
