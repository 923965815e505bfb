#include "conversion/LogConverter.h"

#include <cstring>
#include <limits>
#include <utility>

#include "cp932/Cp932Bytes.h"

namespace {

// Longest name held as bytes while its line arrives in parts, when it can be
// read again from the input or set aside instead.
constexpr std::size_t kHeldNameBytes = std::size_t{64} << 10;
// Widest field held as bytes; wider ones are written out in parts.
constexpr std::size_t kHeldFieldBytes = std::size_t{1} << 20;
// Longest time field held as bytes while its line arrives in parts (in UTF-8
// the last 10 columns may hold any number of characters of no width).
constexpr std::size_t kHeldTailBytes = std::size_t{64} << 10;

}  // namespace

TLogConverter::TLogConverter(const TConvertOptions& options, std::size_t measuredWidth, TReadBack readBack,
                             TSetAsideMaker setAside)
    : options_(options),
      utf8_(options.Encoding == TEncoding::Utf8),
      marker_(SpeechMarker(options.Encoding)),
      separator_(options.TabSeparator ? '\t' : ' '),
      readBack_(std::move(readBack)),
      setAsideMaker_(readBack_ ? TSetAsideMaker{} : std::move(setAside)) {
    // Signed: no entry chosen (-1) gives 0.
    width_ = options.ShortenNames ? static_cast<std::size_t>(std::max(options.WidthIndex + 1, 0)) : measuredWidth;
    wide_ = width_ > kHeldFieldBytes - kTimeFieldBytes - 1;
    if (!wide_) {
        // Room for the longest code page 932 field, what its fixed copies
        // write past it, and 64 bytes at least (see pendingField_).
        const std::size_t room = std::max<std::size_t>(width_ + kTimeFieldBytes + 2 + kFieldStep, 64);
        blankSize_ = width_ + (options.DropTime ? 0 : kTimeFieldBytes) + 1;
        blankPrefix_.assign(room, ' ');
        blankPrefix_[blankSize_ - 1] = separator_;
        pendingField_.assign(room, ' ');
    }
    // A name past this is read again from the input when it is written. In
    // UTF-8 a name's bytes are held until its cut is known, however narrow
    // the width: a character takes up to 4 bytes, and any number of
    // characters of no width may follow it; past this they are read again
    // from the input or set aside.
    if (utf8_)
        lineHeadLimit_ = readBack_ || setAsideMaker_ ? kHeldNameBytes : std::numeric_limits<std::size_t>::max();
    else
        lineHeadLimit_ = wide_ && readBack_ ? std::min(width_, kHeldNameBytes) : width_;
}

void TLogConverter::SetPendingField(std::string_view field) {
    if (field.size() + 64 > pendingField_.size()) pendingField_.resize(field.size() + 64, ' ');
    std::memcpy(pendingField_.data(), field.data(), field.size());
    pendingSize_ = field.size();
}

void TLogConverter::SetWideName(bool set, const TNameFit& fit, std::string_view head, std::uint64_t offset) {
    wideField_.Set = set;
    wideField_.NameHeld.clear();
    wideField_.NameStored = {};
    wideField_.Separator = fit.Split;
    wideField_.Spaces = fit.Spaces;
    wideField_.TimeHeld.clear();
    wideField_.TimeStored = {};
    pendingSize_ = 0;
    if (!set) return;
    // The name's first bytes are held; the rest are read again from the
    // input, or from where they were set aside.
    wideField_.NameHeld.assign(head.substr(0, std::min(fit.Keep, head.size())));
    if (fit.Keep > head.size()) {
        const std::uint64_t rest = fit.Keep - head.size();
        wideField_.NameStored =
            readBack_ ? TStored{TStore::Input, offset + head.size(), rest} : TStored{TStore::NameSetAside, 0, rest};
    }
}

void TLogConverter::SetUtf8Name(std::size_t p, std::string_view head, const TColumnCut& cut, std::string_view timeText,
                                std::uint64_t offset) {
    const TNameFit fit = p == 0 ? TNameFit{} : FitUtf8Name(p - 1, cut, width_);
    if (wide_ || fit.Keep > head.size()) {
        SetWideName(p != 0, fit, head, offset);
        if (p != 0 && !options_.DropTime) AppendUtf8TimeField(wideField_.TimeHeld, timeText);
        return;
    }
    wideField_.Set = false;
    pendingSize_ = 0;
    if (p == 0) return;
    utf8Field_.clear();
    AppendFittedName(utf8Field_, head, fit, separator_);
    if (!options_.DropTime) AppendUtf8TimeField(utf8Field_, timeText);
    utf8Field_.push_back(separator_);
    SetPendingField(utf8Field_);
}

int TLogConverter::SetAside(std::unique_ptr<TSetAside>& setAside, std::string_view bytes) {
    if (bytes.empty() || readBackError_ != 0) return readBackError_;
    if (!setAside) setAside = setAsideMaker_();
    readBackError_ = setAside->Append(bytes);
    return readBackError_;
}

void TLogConverter::EndUtf8SpeakerLine() {
    walking_ = false;
    const auto p = static_cast<std::size_t>(markerAt_);
    const std::string_view head = lineHead_;
    const TNameFit fit = p == 0 ? TNameFit{} : FitUtf8Name(p - 1, nameWalk_.Walk().Cut(), width_);
    std::string_view timeHeld;
    TStored timeStored;
    bool timeSplit = false;
    if (p != 0 && !options_.DropTime) {
        lineWalk_.Finish();
        const TUtf8ColumnWalk::TTail tail = lineWalk_.Tail();
        timeSplit = tail.Split;
        if (!tailStored_)
            timeHeld = std::string_view(lineTail_).substr(static_cast<std::size_t>(tail.From - tailAt_));
        else if (readBack_)
            timeStored = {TStore::Input, lineOffset_ + tail.From, lineLength_ - tail.From};
        else
            timeStored = {TStore::TimeSetAside, tail.From - tailSetAsideAt_, lineLength_ - tail.From};
    }
    if (wide_ || fit.Keep > head.size() || timeStored.Size > 0) {
        SetWideName(p != 0, fit, head, lineOffset_);
        if (p != 0 && !options_.DropTime) {
            if (timeSplit) wideField_.TimeHeld.push_back(' ');
            wideField_.TimeHeld.append(timeHeld);
            wideField_.TimeStored = timeStored;
        }
        return;
    }
    wideField_.Set = false;
    pendingSize_ = 0;
    if (p == 0) return;
    utf8Field_.clear();
    AppendFittedName(utf8Field_, head, fit, separator_);
    if (!options_.DropTime) {
        if (timeSplit) utf8Field_.push_back(' ');
        utf8Field_.append(timeHeld);
    }
    utf8Field_.push_back(separator_);
    SetPendingField(utf8Field_);
}

void TLogConverter::HoldTail(std::string_view part) {
    lineWalk_.Take(part);
    if (tailStored_) {
        if (!readBack_) SetAside(timeSetAside_, part);
        return;
    }
    lineTail_.append(part);
    const std::uint64_t from = lineWalk_.Tail().From;
    const auto dead = static_cast<std::size_t>(from - tailAt_);
    if (lineTail_.size() - dead > kHeldTailBytes && (readBack_ || setAsideMaker_)) {
        // Too many bytes for the last 10 columns (characters of no width):
        // from here on the tail is read from the input or set aside.
        tailStored_ = true;
        if (!readBack_) {
            if (timeSetAside_) timeSetAside_->Clear();
            tailSetAsideAt_ = from;
            SetAside(timeSetAside_, std::string_view(lineTail_).substr(dead));
        }
        lineTail_.clear();
        lineTail_.shrink_to_fit();
        return;
    }
    // Bytes before the tail's start are dropped a half at a time, so that
    // each is moved at most once on average.
    if (dead > 0 && dead * 2 >= lineTail_.size()) {
        lineTail_.erase(0, dead);
        tailAt_ = from;
    }
}

TLogConverter::TCachedCut& TLogConverter::CachedUtf8Name(std::string_view name) {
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
        entry.Field.clear();
    }
    return entry;
}

void TLogConverter::TakeUtf8SpeakerLine(std::string_view line, std::size_t readable) {
    const std::size_t p = line.size() <= 64 && readable >= 64
                              ? FindSpeechMarkerIn64<kSpeechMarkerUtf8>(line.data(), line.size())
                              : FindSpeechMarker(line, kSpeechMarkerUtf8);
    if (p == 0) {
        SetUtf8Name(0, line, {}, line, 0);
        return;
    }
    const std::string_view name = line.substr(0, p - 1);
    // Names held as bytes are short; a long one is cut once, not cached.
    if (name.size() > 256) {
        SetUtf8Name(p, line, CutToColumns(name, width_), line, 0);
        return;
    }
    TCachedCut& entry = CachedUtf8Name(name);
    if (!options_.DropTime || wide_) {
        SetUtf8Name(p, line, entry.Cut, line, 0);
        return;
    }
    // A log's speakers come back again and again: with the time dropped,
    // the field is made once for each name seen last.
    if (entry.Field.empty()) {
        SetUtf8Name(p, line, entry.Cut, line, 0);
        entry.Field.assign(pendingField_, 0, pendingSize_);
        return;
    }
    wideField_.Set = false;
    SetPendingField(entry.Field);
}

void TLogConverter::BeginSpeakerLine(std::string_view part, std::uint64_t offset) {
    lineHead_.clear();
    markerCarry_.clear();
    lineTail_.clear();
    lineLength_ = 0;
    lineOffset_ = offset;
    markerAt_ = 0;
    leadRun_ = 0;
    leadAtW_ = false;
    if (utf8_) {
        nameWalk_.Begin(width_);
        walking_ = true;
        if (nameSetAside_) nameSetAside_->Clear();
        lineWalk_ = TUtf8ColumnWalk(0);
        lineWalk_.FollowTail();
        tailAt_ = 0;
        tailStored_ = false;
    }
    MoreSpeakerLine(part);
}

void TLogConverter::FindMarkerInPart(std::string_view part) {
    const std::size_t carry = marker_.size() - 1;
    // A marker that starts in the bytes carried from the parts before.
    if (!markerCarry_.empty()) {
        const std::string joint = markerCarry_ + std::string(part.substr(0, carry));
        const std::size_t q = FindSpeechMarker(joint, marker_);
        if (q != 0) markerAt_ = lineLength_ - markerCarry_.size() + q;
    }
    if (markerAt_ == 0) {
        if (const std::size_t q = FindSpeechMarker(part, marker_); q != 0) markerAt_ = lineLength_ + q;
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
    if (lineHead_.size() < lineHeadLimit_) lineHead_.append(part.substr(0, lineHeadLimit_ - lineHead_.size()));
    if (markerAt_ == 0) FindMarkerInPart(part);
    // Byte W lies past what is held: follow the run of lead-set bytes up to it.
    if (width_ > lineHeadLimit_ && lineLength_ < width_) {
        const std::size_t upTo = static_cast<std::size_t>(std::min<std::uint64_t>(part.size(), width_ - lineLength_));
        // Only the run that ends just before byte W counts, so each run is
        // read backwards from its end rather than every byte followed: a
        // name of any size costs the lead-set bytes at the ends of its parts.
        const auto runBefore = [&](std::size_t end) {
            std::size_t from = end;
            while (from > 0 && cp932::IsLeadByte(static_cast<unsigned char>(part[from - 1]))) --from;
            return (end - from) + (from == 0 ? leadRun_ : 0);
        };
        if (lineLength_ + upTo == width_)
            leadAtW_ = runBefore(upTo - 1) % 2 == 0 && cp932::IsLeadByte(static_cast<unsigned char>(part[upTo - 1]));
        leadRun_ = runBefore(upTo);
    }
    lineTail_.append(part.substr(part.size() - std::min(part.size(), kTimeFieldBytes)));
    if (lineTail_.size() > kTimeFieldBytes) lineTail_.erase(0, lineTail_.size() - kTimeFieldBytes);
    lineLength_ += part.size();
}

void TLogConverter::MoreUtf8SpeakerLine(std::string_view part) {
    if (markerAt_ == 0) FindMarkerInPart(part);
    if (walking_) {
        // The name ends where the marker starts; only bytes that may still
        // be in the field are held, the first lineHeadLimit_ of them, and the
        // rest set aside when they cannot be read again.
        walking_ = !nameWalk_.Take(part, markerAt_, [this](std::string_view run, bool decided) {
            if (decided) return;
            const std::size_t held = std::min(run.size(), lineHeadLimit_ - lineHead_.size());
            lineHead_.append(run.substr(0, held));
            if (held < run.size() && setAsideMaker_) SetAside(nameSetAside_, run.substr(held));
        });
    }
    if (!options_.DropTime) HoldTail(part);
    lineLength_ += part.size();
}

void TLogConverter::EndSpeakerLine() {
    const auto p = static_cast<std::size_t>(markerAt_);
    const std::string_view head = lineHead_;
    if (utf8_) {
        EndUtf8SpeakerLine();
        return;
    }
    SetName(
        p, head, head.size(), [&] { return width_ <= lineHeadLimit_ ? IsLeadByteAt(head, width_) : leadAtW_; },
        lineTail_, lineOffset_);
}
