#include "ConvertLog.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

inline bool IsLeadByte(unsigned char b) noexcept {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace

bool IsLeadByteAt(std::string_view text, std::size_t k) {
    if (k < 1 || k > text.size()) return false;
    const std::size_t at = k - 1;
    // A run of lead-set bytes alternates lead and trail from its start; an odd
    // run right before byte k means byte k completes the last pair.
    std::size_t run = 0;
    while (run < at && IsLeadByte(static_cast<unsigned char>(text[at - run - 1]))) ++run;
    if (run % 2 == 1) return false;
    return IsLeadByte(static_cast<unsigned char>(text[at]));
}

std::size_t FindSpeechMarker(std::string_view line) noexcept {
    // ':' is rare before the marker in real names, while the marker's first
    // byte 0x82 starts every hiragana: look for ':' and compare around it.
    constexpr std::size_t colonAt = 6;
    const char* const begin = line.data();
    const std::size_t size = line.size();
    if (size < kSpeechMarker.size()) return 0;
    const std::size_t lastColon = size - (kSpeechMarker.size() - colonAt);
    const auto markerWithColonAt = [begin](std::size_t at) {
        return std::memcmp(begin + at - colonAt, kSpeechMarker.data(), kSpeechMarker.size()) == 0;
    };
    std::size_t from = colonAt;
#if defined(__SSE2__) || defined(_M_X64)
    // 16 candidates at a time, inline: a speaker line is a few dozen bytes,
    // where a call to memchr costs more than the search. Every load lies
    // within the line; the last one overlaps the one before.
    constexpr std::size_t kStep = 16;
    const __m128i colons = _mm_set1_epi8(':');
    const auto colonBits = [begin, &colons](std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, colons)));
    };
    for (; from + kStep <= lastColon + 1; from += kStep) {
        for (unsigned bits = colonBits(from); bits != 0; bits &= bits - 1) {
            const std::size_t at = from + static_cast<std::size_t>(std::countr_zero(bits));
            if (markerWithColonAt(at)) return at - colonAt + 1;
        }
    }
    if (from <= lastColon && lastColon + 1 >= kStep) {
        const std::size_t start = lastColon + 1 - kStep;
        for (unsigned bits = colonBits(start) & (~0u << (from - start)); bits != 0; bits &= bits - 1) {
            const std::size_t at = start + static_cast<std::size_t>(std::countr_zero(bits));
            if (markerWithColonAt(at)) return at - colonAt + 1;
        }
        return 0;
    }
#endif
    for (; from <= lastColon; ++from)
        if (begin[from] == ':' && markerWithColonAt(from)) return from - colonAt + 1;
    return 0;
}

LogConverter::LogConverter(const TConvertOptions& options)
    : options_(options), separator_(options.TabSeparator ? '\t' : ' ') {
    if (options_.ShortenNames) width_ = static_cast<long long>(options_.WidthIndex) + 1;
}

void LogConverter::Start() {
    const long long blank = width_ + (options_.DropTime ? 0 : static_cast<long long>(kTimeFieldBytes));
    blankPrefix_.assign(static_cast<std::size_t>(std::max(blank, 0LL)), ' ');
    pendingName_.clear();
    pendingName_.reserve(static_cast<std::size_t>(std::max(width_, 0LL)) + kTimeFieldBytes + 1);
}

void LogConverter::TakeSpeakerLine(std::string_view line) {
    const std::size_t p = FindSpeechMarker(line);
    // Every speaker line replaces the pending name, so a line without the
    // marker (an empty one too) cancels a name still waiting for its text.
    pendingName_.assign(line.substr(0, p > 1 ? p - 1 : 0));
    if (p == 0) return;

    const std::size_t width = static_cast<std::size_t>(std::max(width_, 0LL));
    if (pendingName_.size() < width) {
        pendingName_.append(width - pendingName_.size(), ' ');
    } else if (width >= 1 && IsLeadByteAt(line, width)) {
        // Cutting at byte W would split a double-byte character: keep W - 1
        // bytes and fill the column with the separator itself.
        pendingName_.resize(width - 1);
        pendingName_.push_back(separator_);
    } else {
        pendingName_.resize(width);
    }
    if (!options_.DropTime)
        pendingName_.append(line.substr(line.size() - std::min(line.size(), kTimeFieldBytes)));
}

TConvertResult ConvertLog(const TLineList& input, const TConvertOptions& options) {
    TConvertResult result;
    if (input.empty()) {
        result.NoData = true;
        result.Lines.emplace_back(kNoDataNotice);
        return result;
    }
    LogConverter converter(options);
    if (converter.NeedsMeasure())
        for (const std::string& line : input) converter.Measure(line);
    converter.Start();
    // One output line per message line: sized once, the list never moves
    // its strings while it grows.
    result.Lines.reserve(static_cast<std::size_t>(
        std::count_if(input.begin(), input.end(), [](const std::string& line) { return IsMessageLine(line); })));
    for (const std::string& line : input) {
        converter.Feed(line, [&result](std::string_view prefix, char separator, std::string_view text) {
            std::string& out = result.Lines.emplace_back();
            out.reserve(prefix.size() + 1 + text.size());
            out.append(prefix).append(1, separator).append(text);
        });
    }
    return result;
}
