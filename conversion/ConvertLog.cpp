#include "ConvertLog.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "LogStream.h"
#include "Simd.h"

namespace {

// Longest name kept as bytes while its line arrives in parts, when it can be
// read again from the input instead.
constexpr std::size_t kHeldNameBytes = std::size_t{64} << 10;
// Widest field held as bytes; wider ones are written out in parts.
constexpr std::size_t kHeldFieldBytes = std::size_t{1} << 20;

}  // namespace

bool IsLeadByteAt(std::string_view text, std::size_t k) {
    if (k < 1 || k > text.size()) return false;
    const std::size_t at = k - 1;
    // A run of lead-set bytes alternates lead and trail from its start; an odd
    // run right before byte k means byte k completes the last pair.
    std::size_t run = 0;
    while (run < at && cp932::IsLeadByte(static_cast<unsigned char>(text[at - run - 1]))) ++run;
    if (run % 2 == 1) return false;
    return cp932::IsLeadByte(static_cast<unsigned char>(text[at]));
}

std::size_t FindSpeechMarker(std::string_view line) noexcept {
    // ':' is rare before the marker in real names, while the marker's first
    // byte 0x82 starts every hiragana: look for ':' and compare around it.
    constexpr std::size_t colonAt = kSpeechMarkerColonAt;
    const char* const begin = line.data();
    const std::size_t size = line.size();
    if (size < kSpeechMarker.size()) return 0;
    const std::size_t lastColon = size - (kSpeechMarker.size() - colonAt);
    const auto markerWithColonAt = [begin](std::size_t at) {
        return std::memcmp(begin + at - colonAt, kSpeechMarker.data(), kSpeechMarker.size()) == 0;
    };
    std::size_t from = colonAt;
#if MIRELO_SSE2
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

LogConverter::LogConverter(const TConvertOptions& options, std::size_t measuredWidth, TReadBack readBack)
    : options_(options), separator_(options.TabSeparator ? '\t' : ' '), readBack_(std::move(readBack)) {
    // Signed: no entry chosen (-1) gives 0.
    width_ = options.ShortenNames ? static_cast<std::size_t>(std::max(options.WidthIndex + 1, 0)) : measuredWidth;
    wide_ = width_ > kHeldFieldBytes - kTimeFieldBytes - 1;
    if (!wide_) {
        blank_.assign(width_ + (options.DropTime ? 0 : kTimeFieldBytes), ' ');
        pending_.reserve(width_ + kTimeFieldBytes + 1);
    }
    // A name past this is read again from the input when it is written.
    headLimit_ = wide_ && readBack_ ? std::min(width_, kHeldNameBytes) : width_;
}

void LogConverter::SetWideName(std::size_t p, std::string_view head, bool leadAtW, std::string_view time,
                               std::uint64_t offset) {
    wideSet_ = p != 0;
    wideHeld_.clear();
    wideFromInput_ = 0;
    wideSeparator_ = false;
    wideSpaces_ = 0;
    wideTime_.clear();
    if (p == 0) return;
    const std::size_t nameLength = p - 1;
    std::size_t keep = width_;
    if (nameLength < width_) {
        keep = nameLength;
        wideSpaces_ = width_ - nameLength;
    } else if (leadAtW) {
        keep = width_ - 1;
        wideSeparator_ = true;
    }
    if (keep <= head.size()) {
        wideHeld_.assign(head.substr(0, keep));
    } else {
        wideAt_ = offset;
        wideFromInput_ = keep;
    }
    if (!options_.DropTime) wideTime_.assign(time);
}

void LogConverter::BeginSpeakerLine(std::string_view part, std::uint64_t offset) {
    head_.clear();
    markerCarry_.clear();
    tail_.clear();
    length_ = 0;
    offset_ = offset;
    markerAt_ = 0;
    leadRun_ = 0;
    leadAtW_ = false;
    MoreSpeakerLine(part);
}

void LogConverter::MoreSpeakerLine(std::string_view part) {
    if (head_.size() < headLimit_) head_.append(part.substr(0, headLimit_ - head_.size()));
    if (markerAt_ == 0) {
        // A marker that starts in the bytes kept from the parts before.
        if (!markerCarry_.empty()) {
            const std::string joint = markerCarry_ + std::string(part.substr(0, kSpeechMarker.size() - 1));
            const std::size_t q = FindSpeechMarker(joint);
            if (q != 0) markerAt_ = length_ - markerCarry_.size() + q;
        }
        if (markerAt_ == 0) {
            if (const std::size_t q = FindSpeechMarker(part); q != 0) markerAt_ = length_ + q;
        }
        if (markerAt_ == 0) {
            markerCarry_.append(part.substr(part.size() - std::min(part.size(), kSpeechMarker.size() - 1)));
            if (markerCarry_.size() > kSpeechMarker.size() - 1)
                markerCarry_.erase(0, markerCarry_.size() - (kSpeechMarker.size() - 1));
        }
    }
    // Byte W lies past what is kept: follow the run of lead-set bytes up to it.
    if (width_ > headLimit_ && length_ < width_) {
        const std::size_t upTo = static_cast<std::size_t>(std::min<std::uint64_t>(part.size(), width_ - length_));
        for (std::size_t i = 0; i < upTo; ++i) {
            const bool lead = cp932::IsLeadByte(static_cast<unsigned char>(part[i]));
            if (length_ + i + 1 == width_) leadAtW_ = leadRun_ % 2 == 0 && lead;
            leadRun_ = lead ? leadRun_ + 1 : 0;
        }
    }
    tail_.append(part.substr(part.size() - std::min(part.size(), kTimeFieldBytes)));
    if (tail_.size() > kTimeFieldBytes) tail_.erase(0, tail_.size() - kTimeFieldBytes);
    length_ += part.size();
}

void LogConverter::EndSpeakerLine() {
    const auto p = static_cast<std::size_t>(markerAt_);
    const std::string_view head = head_;
    SetName(
        p, head, [&] { return width_ <= headLimit_ ? IsLeadByteAt(head, width_) : leadAtW_; }, tail_, offset_);
}

namespace {

// Collects output lines into a list, each made at its exact size.
struct TLineListOut {
    TLineList& lines;
    void StartLine(std::size_t size) { lines.emplace_back().reserve(size); }
    void Append(std::string_view bytes) { lines.back().append(bytes); }
    void Append(char byte) { lines.back().push_back(byte); }
    void EndLine(std::string_view) {}
};

}  // namespace

TConvertResult ConvertLog(const TLineList& input, const TConvertOptions& options) {
    std::size_t width = 0;
    if (LogConverter::NeedsMeasure(options))
        for (const std::string& line : input) width = std::max(width, MeasureLine(line));
    TConvertResult result;
    // One output line per message line: sized once, the list never moves
    // its strings while it grows.
    result.Lines.reserve(static_cast<std::size_t>(
        std::count_if(input.begin(), input.end(), [](const std::string& line) { return IsMessageLine(line); })));
    TLineListOut out{result.Lines};
    TLogStream stream(options, width, {}, out);
    for (const std::string& line : input) stream.TakeLine(line);
    result.NoData = stream.Finish().NoData;
    return result;
}
