#include "conversion/ConvertLog.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "conversion/LogStream.h"
#include "conversion/Simd.h"

namespace {

// Longest name kept as bytes while its line arrives in parts, when it can be
// read again from the input instead.
constexpr std::size_t kHeldNameBytes = std::size_t{64} << 10;
// Widest field held as bytes; wider ones are written out in parts.
constexpr std::size_t kHeldFieldBytes = std::size_t{1} << 20;
// Longest time field held as bytes while its line arrives in parts (in UTF-8
// the last 10 columns may hold any number of characters of no width).
constexpr std::size_t kHeldTailBytes = std::size_t{64} << 10;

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

namespace {

// The search for a marker of N bytes; N is fixed so that the comparison is
// made in place rather than by a call.
template <std::size_t N>
std::size_t FindMarker(std::string_view line, const char* marker) noexcept {
    // ':' is rare before the marker in real names, while the marker's first
    // byte starts every hiragana: look for ':' and compare around it.
    constexpr std::size_t colonAt = N - 2;
    const char* const begin = line.data();
    const std::size_t size = line.size();
    if (size < N) return 0;
    const std::size_t lastColon = size - 2;
    const auto markerWithColonAt = [begin, marker](std::size_t at) {
        return std::memcmp(begin + at - colonAt, marker, N) == 0;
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

}  // namespace

std::size_t FindSpeechMarker(std::string_view line, std::string_view marker) noexcept {
    if (marker.size() == kSpeechMarker.size()) return FindMarker<kSpeechMarker.size()>(line, marker.data());
    return FindMarker<kSpeechMarkerUtf8.size()>(line, marker.data());
}

std::size_t MeasureLine(std::string_view line, TEncoding encoding) noexcept {
    if (encoding == TEncoding::Cp932) return MeasureLine(line);
    if (IsMessageLine(line)) return 0;
    const std::size_t p = FindSpeechMarker(line, kSpeechMarkerUtf8);
    return p == 0 ? 0 : Utf8Columns(line.substr(0, p - 1)) + 1;
}

TLogConverter::TLogConverter(const TConvertOptions& options, std::size_t measuredWidth, TReadBack readBack,
                           TSetAsideMaker spill)
    : options_(options),
      utf8_(options.Encoding == TEncoding::Utf8),
      marker_(SpeechMarker(options.Encoding)),
      separator_(options.TabSeparator ? '\t' : ' '),
      readBack_(std::move(readBack)),
      spillMaker_(readBack_ ? TSetAsideMaker{} : std::move(spill)) {
    // Signed: no entry chosen (-1) gives 0.
    width_ = options.ShortenNames ? static_cast<std::size_t>(std::max(options.WidthIndex + 1, 0)) : measuredWidth;
    wide_ = width_ > kHeldFieldBytes - kTimeFieldBytes - 1;
    if (!wide_) {
        blank_.assign(width_ + (options.DropTime ? 0 : kTimeFieldBytes), ' ');
        pending_.reserve(width_ + kTimeFieldBytes + 1);
    }
    // A name past this is read again from the input when it is written. In
    // UTF-8 a name's bytes are kept until its cut is known, however narrow
    // the width: a character takes up to 4 bytes, and any number of
    // characters of no width may follow it; past this they are read again
    // from the input or put aside.
    if (utf8_)
        headLimit_ = readBack_ || spillMaker_ ? kHeldNameBytes : std::numeric_limits<std::size_t>::max();
    else
        headLimit_ = wide_ && readBack_ ? std::min(width_, kHeldNameBytes) : width_;
}

void TLogConverter::SetWideName(bool set, const TNameFit& fit, std::string_view head, std::uint64_t offset) {
    wideSet_ = set;
    wideHeld_.clear();
    wideName_ = {};
    wideSeparator_ = fit.Split;
    wideSpaces_ = fit.Spaces;
    wideTime_.clear();
    wideTimeStored_ = {};
    pending_.clear();
    if (!set) return;
    // The name's first bytes are held; the rest are read again from the
    // input, or from where they were put aside.
    wideHeld_.assign(head.substr(0, std::min(fit.Keep, head.size())));
    if (fit.Keep > head.size()) {
        const std::uint64_t rest = fit.Keep - head.size();
        wideName_ =
            readBack_ ? TStored{TStore::Input, offset + head.size(), rest} : TStored{TStore::NameSpill, 0, rest};
    }
}

void TLogConverter::SetUtf8Name(std::size_t p, std::string_view head, const TColumnCut& cut, std::string_view timeText,
                               std::uint64_t offset) {
    const TNameFit fit = p == 0 ? TNameFit{} : FitUtf8Name(p - 1, cut, width_);
    if (wide_ || fit.Keep > head.size()) {
        SetWideName(p != 0, fit, head, offset);
        if (p != 0 && !options_.DropTime) AppendUtf8TimeField(wideTime_, timeText);
        return;
    }
    wideSet_ = false;
    pending_.assign(head.substr(0, fit.Keep));
    if (p == 0) return;
    if (fit.Split) pending_.push_back(separator_);
    pending_.append(fit.Spaces, ' ');
    if (!options_.DropTime) AppendUtf8TimeField(pending_, timeText);
}

int TLogConverter::Spill(std::unique_ptr<TSetAside>& spill, std::string_view bytes) {
    if (bytes.empty() || readBackError_ != 0) return readBackError_;
    if (!spill) spill = spillMaker_();
    readBackError_ = spill->Append(bytes);
    return readBackError_;
}

void TLogConverter::EndUtf8SpeakerLine() {
    walking_ = false;
    const auto p = static_cast<std::size_t>(markerAt_);
    const std::string_view head = head_;
    const TNameFit fit = p == 0 ? TNameFit{} : FitUtf8Name(p - 1, nameWalk_.Walk().Cut(), width_);
    std::string_view timeHeld;
    TStored timeStored;
    bool timeSplit = false;
    if (p != 0 && !options_.DropTime) {
        lineWalk_.Finish();
        const TUtf8ColumnWalk::TTail tail = lineWalk_.Tail();
        timeSplit = tail.Split;
        if (!tailStored_)
            timeHeld = std::string_view(tail_).substr(static_cast<std::size_t>(tail.From - tailAt_));
        else if (readBack_)
            timeStored = {TStore::Input, offset_ + tail.From, length_ - tail.From};
        else
            timeStored = {TStore::TimeSpill, tail.From - tailSpillAt_, length_ - tail.From};
    }
    if (wide_ || fit.Keep > head.size() || timeStored.Size > 0) {
        SetWideName(p != 0, fit, head, offset_);
        if (p != 0 && !options_.DropTime) {
            if (timeSplit) wideTime_.push_back(' ');
            wideTime_.append(timeHeld);
            wideTimeStored_ = timeStored;
        }
        return;
    }
    wideSet_ = false;
    pending_.assign(head.substr(0, fit.Keep));
    if (p == 0) return;
    if (fit.Split) pending_.push_back(separator_);
    pending_.append(fit.Spaces, ' ');
    if (!options_.DropTime) {
        if (timeSplit) pending_.push_back(' ');
        pending_.append(timeHeld);
    }
}

void TLogConverter::KeepTail(std::string_view part) {
    lineWalk_.Take(part);
    if (tailStored_) {
        if (!readBack_) Spill(timeSpill_, part);
        return;
    }
    tail_.append(part);
    const std::uint64_t from = lineWalk_.Tail().From;
    const auto dead = static_cast<std::size_t>(from - tailAt_);
    if (tail_.size() - dead > kHeldTailBytes && (readBack_ || spillMaker_)) {
        // Too many bytes for the last 10 columns (characters of no width):
        // from here on the tail is read from the input or put aside.
        tailStored_ = true;
        if (!readBack_) {
            if (timeSpill_) timeSpill_->Clear();
            tailSpillAt_ = from;
            Spill(timeSpill_, std::string_view(tail_).substr(dead));
        }
        tail_.clear();
        tail_.shrink_to_fit();
        return;
    }
    // Bytes before the tail's start are dropped a half at a time, so that
    // each is moved at most once on average.
    if (dead > 0 && dead * 2 >= tail_.size()) {
        tail_.erase(0, dead);
        tailAt_ = from;
    }
}

const TColumnCut& TLogConverter::CutUtf8Name(std::string_view name) {
    // The slot from the name's length and its first and last bytes.
    std::uint64_t first = 0, last = 0;
    const std::size_t n = std::min<std::size_t>(name.size(), 8);
    std::memcpy(&first, name.data(), n);
    std::memcpy(&last, name.data() + name.size() - n, n);
    const std::uint64_t hash = (first * 0x9E3779B97F4A7C15u) ^ (last * 0xC2B2AE3D27D4EB4Fu) ^ name.size();
    TCachedCut& entry = cutCache_[static_cast<std::size_t>(hash >> 58)];
    if (entry.Name != name) {
        entry.Name.assign(name);
        entry.Cut = CutToColumns(name, width_);
    }
    return entry.Cut;
}

void TLogConverter::TakeUtf8SpeakerLine(std::string_view line) {
    const std::size_t p = FindSpeechMarker(line, kSpeechMarkerUtf8);
    if (p == 0) {
        SetUtf8Name(0, line, {}, line, 0);
        return;
    }
    const std::string_view name = line.substr(0, p - 1);
    // Names held as bytes are short; a long one is cut once, not kept.
    SetUtf8Name(p, line, name.size() <= 256 ? CutUtf8Name(name) : CutToColumns(name, width_), line, 0);
}

void TLogConverter::BeginSpeakerLine(std::string_view part, std::uint64_t offset) {
    head_.clear();
    markerCarry_.clear();
    tail_.clear();
    length_ = 0;
    offset_ = offset;
    markerAt_ = 0;
    leadRun_ = 0;
    leadAtW_ = false;
    if (utf8_) {
        nameWalk_.Begin(width_);
        walking_ = true;
        if (nameSpill_) nameSpill_->Clear();
        lineWalk_ = TUtf8ColumnWalk(0);
        lineWalk_.FollowTail();
        tailAt_ = 0;
        tailStored_ = false;
    }
    MoreSpeakerLine(part);
}

void TLogConverter::FindMarkerInPart(std::string_view part) {
    const std::size_t carry = marker_.size() - 1;
    // A marker that starts in the bytes kept from the parts before.
    if (!markerCarry_.empty()) {
        const std::string joint = markerCarry_ + std::string(part.substr(0, carry));
        const std::size_t q = FindSpeechMarker(joint, marker_);
        if (q != 0) markerAt_ = length_ - markerCarry_.size() + q;
    }
    if (markerAt_ == 0) {
        if (const std::size_t q = FindSpeechMarker(part, marker_); q != 0) markerAt_ = length_ + q;
    }
    if (markerAt_ == 0) {
        markerCarry_.append(part.substr(part.size() - std::min(part.size(), carry)));
        if (markerCarry_.size() > carry) markerCarry_.erase(0, markerCarry_.size() - carry);
    }
}

void TLogConverter::MoreSpeakerLine(std::string_view part) {
    if (utf8_) {
        MoreUtf8SpeakerLine(part);
        return;
    }
    if (head_.size() < headLimit_) head_.append(part.substr(0, headLimit_ - head_.size()));
    if (markerAt_ == 0) FindMarkerInPart(part);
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

void TLogConverter::MoreUtf8SpeakerLine(std::string_view part) {
    if (markerAt_ == 0) FindMarkerInPart(part);
    if (walking_) {
        // The name ends where the marker starts; only bytes that may still
        // be kept are held, the first headLimit_ of them, and the rest put
        // aside when they cannot be read again.
        walking_ = !nameWalk_.Take(part, markerAt_, [this](std::string_view run, bool decided) {
            if (decided) return;
            const std::size_t held = std::min(run.size(), headLimit_ - head_.size());
            head_.append(run.substr(0, held));
            if (held < run.size() && spillMaker_) Spill(nameSpill_, run.substr(held));
        });
    }
    if (!options_.DropTime) KeepTail(part);
    length_ += part.size();
}

void TLogConverter::EndSpeakerLine() {
    const auto p = static_cast<std::size_t>(markerAt_);
    const std::string_view head = head_;
    if (utf8_) {
        EndUtf8SpeakerLine();
        return;
    }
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
    if (TLogConverter::NeedsMeasure(options))
        for (const std::string& line : input) width = std::max(width, MeasureLine(line, options.Encoding));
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
