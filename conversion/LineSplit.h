// How a text is cut into lines, shared by the window's panes and the
// command-line converter: a break is CR LF, a lone LF or a lone CR, and a
// break at the very end of the text does not start an extra empty line. Every
// other byte, NUL included, is an ordinary byte of its line.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/Simd.h"

// An ordered list of byte-text lines, each without its line break.
using TLineList = std::vector<std::string>;

namespace line_split_detail {

// The breaks among the 64 bytes at p, as bits (bit i for byte i): every CR
// and every LF, except an LF right after a CR, which belongs to that CR's
// CR LF (Breaks); and every CR and LF (Any), which tells where a run of
// bare breaks ends. afterCr tells whether the byte before p is a CR.
struct TBreakMasks {
    std::uint64_t Breaks;
    std::uint64_t Any;
};
inline TBreakMasks BreakMasks64(const char* p, bool afterCr) noexcept {
    std::uint64_t cr = 0, lf = 0;
#if MIRELO_SSE2
    const __m128i crs = _mm_set1_epi8('\r');
    const __m128i lfs = _mm_set1_epi8('\n');
    // Written out four times: GCC 12 at -O2 keeps a loop here.
    const auto bits = [p](int i, __m128i c) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, c))))
               << (16 * i);
    };
    cr = bits(0, crs) | bits(1, crs) | bits(2, crs) | bits(3, crs);
    lf = bits(0, lfs) | bits(1, lfs) | bits(2, lfs) | bits(3, lfs);
#else
    for (int i = 0; i < 64; ++i) {
        cr |= std::uint64_t{p[i] == '\r'} << i;
        lf |= std::uint64_t{p[i] == '\n'} << i;
    }
#endif
    const std::uint64_t lfOfCrLf = lf & ((cr << 1) | std::uint64_t{afterCr});
    return {(cr | lf) & ~lfOfCrLf, cr | lf};
}

}  // namespace line_split_detail

// Position of the first CR or LF in text, text.size() when there is none.
std::size_t FindBreak(std::string_view text) noexcept;
// Position of the last CR or LF in text, text.size() when there is none.
std::size_t FindLastBreak(std::string_view text) noexcept;

// Cuts a complete text into lines. Linear in the text's size whatever its
// breaks: the breaks are found 64 bytes at a time as a bit mask, one scan of
// the bytes for a log of short lines instead of a search per line.
class TLineCutter {
public:
    // Calls f(std::string_view line) for every line of text, in order, with
    // views into text.
    template <class F>
    void Cut(std::string_view text, F&& f) {
        CutLines<false>(text, f);
    }

    // The same, but a run of empty lines is reported as its first empty line
    // alone, for a handler to which many empty lines in a row do what one
    // does: a run of bare breaks then costs a scan of its bytes, 64 at a
    // time, and no call per line.
    template <class F>
    void CutOnceEmpty(std::string_view text, F&& f) {
        CutLines<true>(text, f);
    }

private:
    template <bool kOnceEmpty, class F>
    void CutLines(std::string_view text, F& f) {
        const std::size_t size = text.size();
        while (scanned_ + 64 <= size) {
            Report<kOnceEmpty>(text, line_split_detail::BreakMasks64(text.data() + scanned_, AfterCr(text)), f);
            scanned_ += 64;
        }
        if (scanned_ < size) {
            char tail[64] = {};
            std::memcpy(tail, text.data() + scanned_, size - scanned_);
            const std::uint64_t inText = (std::uint64_t{1} << (size - scanned_)) - 1;
            line_split_detail::TBreakMasks masks = line_split_detail::BreakMasks64(tail, AfterCr(text));
            // The padding is NUL, never a break: a run ends at the text's end.
            masks.Breaks &= inText;
            Report<kOnceEmpty>(text, masks, f);
            scanned_ = size;
        }
        // A run of empty lines that reaches the end has been reported.
        if (inEmptyRun_) lineStart_ = size;
        inEmptyRun_ = false;
        // A break at the very end starts no extra line.
        if (lineStart_ < size) f(std::string_view(text.data() + lineStart_, size - lineStart_));
        lineStart_ = size;
    }

    bool AfterCr(std::string_view text) const noexcept { return scanned_ > 0 && text[scanned_ - 1] == '\r'; }

    // One line per bit: the mask holds only the first byte of every break.
    template <bool kOnceEmpty, class F>
    void Report(std::string_view text, const line_split_detail::TBreakMasks& masks, F& f) {
        // Locals: f writes bytes through char pointers, which could alias
        // the members, so the members would be reloaded after every line.
        const char* const begin = text.data();
        const std::size_t size = text.size(), block = scanned_;
        std::size_t lineStart = lineStart_;
        std::uint64_t mask = masks.Breaks;
        if constexpr (kOnceEmpty) {
            if (inEmptyRun_) {
                // The run of bare breaks goes on from the last block: the
                // next line starts at the first byte that is not a break.
                const std::uint64_t notBreaks = ~masks.Any;
                if (notBreaks == 0) return;
                const auto from = static_cast<unsigned>(std::countr_zero(notBreaks));
                lineStart = block + from;
                mask &= ~std::uint64_t{0} << from;
                inEmptyRun_ = false;
            }
        }
        while (mask != 0) {
            const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(mask));
            mask &= mask - 1;
            f(std::string_view(begin + lineStart, at - lineStart));
            if constexpr (kOnceEmpty) {
                if (at == lineStart) {
                    // An empty line: the lines up to the first byte that is
                    // not a break are empty too, and are not reported.
                    const std::uint64_t notBreaks = ~masks.Any & (~std::uint64_t{0} << (at - block));
                    if (notBreaks == 0) {
                        inEmptyRun_ = true;
                        lineStart_ = lineStart;
                        return;
                    }
                    const auto from = static_cast<unsigned>(std::countr_zero(notBreaks));
                    lineStart = block + from;
                    mask &= ~std::uint64_t{0} << from;
                    continue;
                }
            }
            // Without branches: the byte after a break at the very end is
            // taken to be the break itself, which is never an LF after a CR.
            const char after = begin[at + 1 < size ? at + 1 : at];
            lineStart = at + 1 + static_cast<std::size_t>((begin[at] == '\r') & (after == '\n'));
        }
        lineStart_ = lineStart;
    }

    std::size_t lineStart_ = 0;  // where the line not yet reported starts
    std::size_t scanned_ = 0;    // bytes whose breaks have been reported
    bool inEmptyRun_ = false;    // the last block ended in a run of bare breaks, whose first line is reported
};

// Calls f(std::string_view line) for every line of text, in order, with views
// into text.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
    TLineCutter().Cut(text, f);
}

// The same, with a run of empty lines reported as one empty line (see
// TLineCutter::CutOnceEmpty).
template <class F>
void ForEachLineOnceEmpty(std::string_view text, F&& f) {
    TLineCutter().CutOnceEmpty(text, f);
}

// The lines of text as a list of copies.
TLineList SplitLines(std::string_view text);

// Cuts a text that arrives in pieces of any size, holding none of it: each
// piece is handed on as the rest of a line begun in an earlier piece, a run of
// complete lines, and the start of a line that goes on in a later piece. A
// line can be longer than any piece, so the parts of a line that crosses
// pieces are handed on as they come and never put together here.
//
// The handler h gets:
//   h.Lines(run)     complete lines, the run ending just after a break (a
//                    text for ForEachLine, whose lines are exactly these);
//   h.Begin(bytes)   the first bytes of a line that goes on (never empty);
//   h.More(bytes)    further bytes of that line (never empty);
//   h.End()          that line's break has come, or the text has ended.
// An empty line never crosses pieces: it is a break, so it comes in a run.
class TPieceCutter {
public:
    template <class H>
    void Take(std::string_view piece, H& h) {
        if (piece.empty()) return;
        if (afterCr_) {
            afterCr_ = false;
            // The LF of a CR LF whose CR ended the last piece.
            if (piece.front() == '\n') piece.remove_prefix(1);
            if (piece.empty()) return;
        }
        if (open_) {
            const std::size_t at = FindBreak(piece);
            if (at == piece.size()) {
                h.More(piece);
                return;
            }
            if (at > 0) h.More(piece.substr(0, at));
            h.End();
            open_ = false;
            piece.remove_prefix(SkipBreak(piece, at));
            if (piece.empty()) return;
        }
        const std::size_t last = FindLastBreak(piece);
        if (last == piece.size()) {
            h.Begin(piece);
            open_ = true;
            return;
        }
        const std::size_t runEnd = SkipBreak(piece, last);
        h.Lines(piece.substr(0, runEnd));
        if (runEnd < piece.size()) {
            h.Begin(piece.substr(runEnd));
            open_ = true;
        }
    }

    // Call once, when the text is complete.
    template <class H>
    void Finish(H& h) {
        if (open_) h.End();
        open_ = false;
        afterCr_ = false;
    }

private:
    // Where the bytes after the break at `at` start; a CR that ends the piece
    // may be the first half of a CR LF, whose LF the next piece then drops.
    std::size_t SkipBreak(std::string_view piece, std::size_t at) noexcept {
        if (piece[at] == '\r') {
            if (at + 1 == piece.size())
                afterCr_ = true;
            else if (piece[at + 1] == '\n')
                return at + 2;
        }
        return at + 1;
    }

    bool open_ = false;     // a line has begun and its break has not come
    bool afterCr_ = false;  // the last piece ended with a CR
};
