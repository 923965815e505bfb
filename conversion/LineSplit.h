// How a text is cut into lines, shared by the window's panes and the
// command-line converter: a break is CR LF, a lone LF or a lone CR, and a
// break at the very end of the text does not start an extra empty line. Every
// other byte, NUL included, is an ordinary byte of its line.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "ConvertLog.h"

namespace line_split_detail {

// The breaks among the 64 bytes at p, as bits (bit i for byte i): every CR
// and every LF, except an LF right after a CR, which belongs to that CR's
// CR LF. afterCr tells whether the byte before p is a CR.
inline std::uint64_t BreakMask64(const char* p, bool afterCr) noexcept {
    std::uint64_t cr = 0, lf = 0;
#if defined(__SSE2__) || defined(_M_X64)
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
    return (cr | lf) & ~lfOfCrLf;
}

}  // namespace line_split_detail

// Cuts a text into lines while the text is still arriving: Take() reports
// the lines whose break has been seen, Finish() the rest once the text is
// complete. Each call gets the whole text so far (the same bytes, possibly at
// another address, followed by new ones), so the caller may grow its buffer
// with realloc. Linear in the text's size whatever its breaks: the breaks are
// found 64 bytes at a time as a bit mask, one scan of the bytes for a log of
// short lines instead of a search per line.
class TLineCutter {
public:
    template <class F>
    void Take(std::string_view text, F&& f) {
        // The last byte stays unread: a CR there may be the first half of a
        // CR LF whose LF has not arrived yet.
        const std::size_t known = text.empty() ? 0 : text.size() - 1;
        while (scanned_ + 64 <= known) {
            Report(text, line_split_detail::BreakMask64(text.data() + scanned_, AfterCr(text)), f);
            scanned_ += 64;
        }
    }

    template <class F>
    void Finish(std::string_view text, F&& f) {
        const std::size_t size = text.size();
        while (scanned_ + 64 <= size) {
            Report(text, line_split_detail::BreakMask64(text.data() + scanned_, AfterCr(text)), f);
            scanned_ += 64;
        }
        if (scanned_ < size) {
            char tail[64] = {};
            std::memcpy(tail, text.data() + scanned_, size - scanned_);
            const std::uint64_t inText = (std::uint64_t{1} << (size - scanned_)) - 1;
            Report(text, line_split_detail::BreakMask64(tail, AfterCr(text)) & inText, f);
            scanned_ = size;
        }
        // A break at the very end starts no extra line.
        if (lineStart_ < size) f(std::string_view(text.data() + lineStart_, size - lineStart_));
        lineStart_ = size;
    }

private:
    bool AfterCr(std::string_view text) const noexcept { return scanned_ > 0 && text[scanned_ - 1] == '\r'; }

    // One line per bit: the mask holds only the first byte of every break.
    template <class F>
    void Report(std::string_view text, std::uint64_t mask, F& f) {
        // Locals: f writes bytes through char pointers, which could alias
        // the members, so the members would be reloaded after every line.
        const char* const begin = text.data();
        const std::size_t size = text.size(), block = scanned_;
        std::size_t lineStart = lineStart_;
        while (mask != 0) {
            const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(mask));
            mask &= mask - 1;
            f(std::string_view(begin + lineStart, at - lineStart));
            // Without branches: the byte after a break at the very end is
            // taken to be the break itself, which is never an LF after a CR.
            const char after = begin[at + 1 < size ? at + 1 : at];
            lineStart = at + 1 + static_cast<std::size_t>((begin[at] == '\r') & (after == '\n'));
        }
        lineStart_ = lineStart;
    }

    std::size_t lineStart_ = 0;  // where the line not yet reported starts
    std::size_t scanned_ = 0;    // bytes whose breaks have been reported
};

// Calls f(std::string_view line) for every line of text, in order, with views
// into text.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
    TLineCutter().Finish(text, f);
}

// The lines of text as a list of copies.
TLineList SplitLines(std::string_view text);
