// Byte-level conversion of a saved chat log into aligned two-column text.
//
// The rules. A line is cut at CR LF, LF or CR. A line whose first byte is a
// space is a message line; every other line, the empty one included, is a
// speaker line. A speaker line's name is every byte before the first speech
// marker "の発言:(" in it, and its time field is its last 10 bytes (the whole
// line when shorter). The name width W is the chosen width (shortened names),
// or one more than the longest name in the whole log. A speaker line makes the
// pending name field N: no marker gives an empty N; otherwise the name padded
// with spaces to W bytes, or cut to W bytes, or to W - 1 bytes followed by
// the separator S when byte W starts a double-byte character; then the time
// field unless the time is dropped. A message line is written as N (or, when
// N is empty, the blank prefix B: W spaces, plus 10 when the time is kept),
// then S, then the line itself; N becomes empty. A log with no line at all
// gives the one line "変換するデータ無し".
//
// A log is code page 932 (Shift-JIS) or UTF-8 bytes, held in std::string or
// std::string_view, and its output is in the same encoding. In code page 932
// every position and width counts bytes, as above. In UTF-8 the same rules
// count columns (Columns.h), so that a code page 932 log and its UTF-8 form
// give the same result in their own encodings: the marker is "の発言:(" in
// UTF-8; W is one more than the columns of the longest name; a name is cut
// between characters (a combining mark stays with its base), and where a
// double-width character would cross W it keeps W - 1 columns and S fills the
// last; the time field is the line's last 10 columns, a double-width
// character that its start would cut becoming one space. Nothing in this
// library knows about windows or files.
//
// TLogConverter holds the rules for one conversion; TLogStream (LogStream.h)
// drives it over a text, in pieces or whole, for every caller: ConvertLog()
// below for a list of lines, ConvertText() for the panes' text, the command
// line for a stream of any size.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cp932/Cp932Bytes.h"
#include "encoding/Columns.h"
#include "encoding/Encoding.h"

// An ordered list of byte-text lines, each without its line break.
using TLineList = std::vector<std::string>;

struct TConvertOptions {
    bool DropTime = true;      // leave the remark's time out of the name field
    bool ShortenNames = true;  // use the chosen width instead of measuring it
    int WidthIndex = 11;       // 0-based entry of "01".."20"; -1 = none chosen
    bool TabSeparator = true;  // TAB between the columns, else one space
    // The log's encoding, which the output keeps. Callers take a UTF-8
    // byte-order mark off before the text and put it back before the output.
    TEncoding Encoding = TEncoding::Cp932;
};

struct [[nodiscard]] TConvertResult {
    TLineList Lines;
    bool NoData = false;  // the input had no lines; Lines holds only the notice
};

// The speech marker "の発言:(" in code page 932.
inline constexpr std::string_view kSpeechMarker{"\x82\xCC\x94\xAD\x8C\xBE\x3A\x28", 8};
// Where the marker's ':' lies in it. The marker ends in ":(", a pair that real
// text hardly ever holds, while its first byte 0x82 starts every hiragana:
// the searches look for the colon and compare around it.
inline constexpr std::size_t kSpeechMarkerColonAt = 6;
static_assert(kSpeechMarker[kSpeechMarkerColonAt] == ':' && kSpeechMarker[kSpeechMarkerColonAt + 1] == '(' &&
              kSpeechMarkerColonAt + 2 == kSpeechMarker.size());
// The notice "変換するデータ無し" in code page 932, the only line of a result
// whose input had no lines.
inline constexpr std::string_view kNoDataNotice{
    "\x95\xCF\x8A\xB7\x82\xB7\x82\xE9\x83\x66\x81\x5B\x83\x5E\x96\xB3\x82\xB5", 18};
// The same two texts in UTF-8.
inline constexpr std::string_view kSpeechMarkerUtf8{"\xE3\x81\xAE\xE7\x99\xBA\xE8\xA8\x80\x3A\x28", 11};
inline constexpr std::string_view kNoDataNoticeUtf8{
    "\xE5\xA4\x89\xE6\x8F\x9B\xE3\x81\x99\xE3\x82\x8B\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF\xE7\x84\xA1"
    "\xE3\x81\x97",
    27};
constexpr std::string_view SpeechMarker(TEncoding encoding) noexcept {
    return encoding == TEncoding::Utf8 ? kSpeechMarkerUtf8 : kSpeechMarker;
}
constexpr std::string_view NoDataNotice(TEncoding encoding) noexcept {
    return encoding == TEncoding::Utf8 ? kNoDataNoticeUtf8 : kNoDataNotice;
}
static_assert(kSpeechMarkerUtf8.ends_with(":(") && kSpeechMarker.ends_with(":("));
// How many trailing bytes of a speaker line make up its time field.
inline constexpr std::size_t kTimeFieldBytes = 10;

// True when byte k (1-based) of text is the first byte of a double-byte
// character. Looks backwards only over the run of lead-set bytes before k, so
// it never parses the text from its start. k must lie in 1..text.size().
bool IsLeadByteAt(std::string_view text, std::size_t k);

// 1-based position of the first `marker` (kSpeechMarker or
// kSpeechMarkerUtf8) in line, 0 when there is none. The marker is matched
// byte by byte, without regard to character boundaries.
std::size_t FindSpeechMarker(std::string_view line, std::string_view marker) noexcept;
inline std::size_t FindSpeechMarker(std::string_view line) noexcept { return FindSpeechMarker(line, kSpeechMarker); }

// A message line starts with a space; every other line, the empty line
// included, is a speaker line.
inline bool IsMessageLine(std::string_view line) noexcept { return !line.empty() && line.front() == ' '; }

// What a line adds to the measured width: the position of its first marker
// when it is a speaker line, else 0. W is the largest of these over the log.
inline std::size_t MeasureLine(std::string_view line) noexcept {
    return IsMessageLine(line) ? 0 : FindSpeechMarker(line);
}
// The same for a line of a log in `encoding`: in UTF-8, one more than the
// columns of the name.
std::size_t MeasureLine(std::string_view line, TEncoding encoding) noexcept;

// Follows the name of a UTF-8 speaker line that arrives in parts: every byte
// before the line's first speech marker goes to a column walk, in order;
// the last bytes seen wait while they may still start the marker.
class TUtf8NameWalk {
public:
    void Begin(std::size_t width) {
        walk_ = TUtf8ColumnWalk(width);
        wait_.clear();
        walked_ = 0;
    }

    // The next part of the line; markerAt is the 1-based position of the
    // line's first marker once it is found, 0 before. Each run of name bytes
    // walked is also given to take(run, decidedBefore), decidedBefore telling
    // whether the cut was settled before the run. True once the name is
    // complete (the marker found); then Walk() holds it all.
    template <class Runs>
    bool Take(std::string_view part, std::uint64_t markerAt, Runs&& take) {
        constexpr std::size_t kWait = kSpeechMarkerUtf8.size() - 1;
        const auto walk = [&](std::string_view run) {
            if (run.empty()) return;
            const bool decided = walk_.Decided();
            walk_.Take(run);
            walked_ += run.size();
            take(run, decided);
        };
        if (markerAt != 0) {
            const auto give = static_cast<std::size_t>(markerAt - 1 - walked_);
            const std::size_t fromWait = std::min(give, wait_.size());
            walk(std::string_view(wait_).substr(0, fromWait));
            walk(part.substr(0, give - fromWait));
            wait_.clear();
            walk_.Finish();
            return true;
        }
        if (wait_.size() + part.size() > kWait) {
            const std::size_t give = wait_.size() + part.size() - kWait;
            const std::size_t fromWait = std::min(give, wait_.size());
            walk(std::string_view(wait_).substr(0, fromWait));
            walk(part.substr(0, give - fromWait));
            wait_.erase(0, fromWait);
            wait_.append(part.substr(give - fromWait));
        } else {
            wait_.append(part);
        }
        return false;
    }

    const TUtf8ColumnWalk& Walk() const noexcept { return walk_; }

private:
    TUtf8ColumnWalk walk_;
    std::string wait_;
    std::uint64_t walked_ = 0;
};

// Reads `size` bytes of the input again, from `offset` bytes after its
// start, into `into`; returns 0, or the errno of the failure. A stream whose
// names can be wider than it likes to hold gives one, so that a name is
// written from the input instead of being kept (see TLogConverter).
using TReadBack = std::function<int(std::uint64_t offset, char* into, std::size_t size)>;

// Bytes put aside for a stream that cannot be read again: the parts of a
// UTF-8 speaker line that its name field needs but that are too many to hold
// (a name of characters of no width, U+200B or combining marks, is cut only
// where its columns reach the width, so all of it may be kept). Each call
// returns 0 or an errno.
class TSetAside {
public:
    virtual ~TSetAside() = default;
    virtual int Append(std::string_view bytes) = 0;
    virtual int Read(std::uint64_t at, char* into, std::size_t size) = 0;
    // Forgets what was put aside; what comes next starts at 0 again.
    virtual int Clear() = 0;
};
// Makes a spill when the first one is needed.
using TSetAsideMaker = std::function<std::unique_ptr<TSetAside>()>;

// The rules of one conversion: the name width, the pending name field N and
// the blank prefix B. The width is fixed when the converter is made, so a
// converter is ready to convert at once. TLogStream drives it; a caller
// with lines in hand can use TLogStream::TakeLine.
//
// A name field is held as bytes while it is narrow. With names not
// shortened one name may be as long as the log itself, and every field is
// padded to the longest; such a wide field is kept as what it is made of (the
// name's first bytes, or where the name lies in the input when a TReadBack is
// given, then the spaces as a count, then the time field) and written out in
// parts.
class TLogConverter {
public:
    // measuredWidth: with names not shortened, W as measured over the whole
    // input (MeasureNameWidth, TNameWidthMeasure; NameWidth.h); ignored when
    // names are shortened.
    // spill: where a stream without readBack puts aside the bytes of a UTF-8
    // speaker line that are too many to hold.
    TLogConverter(const TConvertOptions& options, std::size_t measuredWidth, TReadBack readBack = {},
                 TSetAsideMaker spill = {});

    // With ShortenNames off the width is one more than the longest name, so
    // every speaker line must be measured before any output is produced.
    static bool NeedsMeasure(const TConvertOptions& options) noexcept { return !options.ShortenNames; }

    std::size_t Width() const noexcept { return width_; }
    char Separator() const noexcept { return separator_; }

    // A whole speaker line.
    void TakeSpeakerLine(std::string_view line);

    // A speaker line that arrives in parts: its first part and where that
    // starts in the input, each further part, and its end. Only what the
    // rules need is kept: the first W bytes, the last 10, and the marker's
    // position.
    void BeginSpeakerLine(std::string_view part, std::uint64_t offset);
    void MoreSpeakerLine(std::string_view part);
    void EndSpeakerLine();

    // The start of a message line's output: N, or B when N is empty, then S.
    // N becomes empty.
    template <class Out>
    void WritePrefix(Out& out) {
        if (wide_ || wideSet_) {
            WriteWidePrefix(out);
            return;
        }
        out.Append(std::string_view(pending_.empty() ? blank_ : pending_));
        out.Append(separator_);
        pending_.clear();
    }

    // How many bytes WritePrefix would write now.
    std::uint64_t PrefixSize() const noexcept {
        if (!wide_ && !wideSet_) return (pending_.empty() ? blank_.size() : pending_.size()) + 1;
        if (!wideSet_) return width_ + (options_.DropTime ? 0 : kTimeFieldBytes) + 1;
        return wideHeld_.size() + wideName_.Size + (wideSeparator_ ? 1 : 0) + wideSpaces_ + wideTime_.size() +
               wideTimeStored_.Size + 1;
    }

    // The errno of the first failed TReadBack, 0 when none failed. A field
    // that could not be read again is written without the name's bytes.
    int ReadBackError() const noexcept { return readBackError_; }

private:
    // Bytes of a field that are not held: in the input (readBack) or put
    // aside in one of the spills.
    enum class TStore { Input, NameSpill, TimeSpill };
    struct TStored {
        TStore Where = TStore::Input;
        std::uint64_t At = 0;
        std::uint64_t Size = 0;
    };

    template <class LeadAtW>
    void SetName(std::size_t p, std::string_view head, LeadAtW&& leadAtW, std::string_view time, std::uint64_t offset);
    void SetUtf8Name(std::size_t p, std::string_view head, const TColumnCut& cut, std::string_view timeText,
                     std::uint64_t offset);
    void SetWideName(bool set, const TNameFit& fit, std::string_view head, std::uint64_t offset);
    void EndUtf8SpeakerLine();
    void KeepTail(std::string_view part);
    int Spill(std::unique_ptr<TSetAside>& spill, std::string_view bytes);
    void TakeUtf8SpeakerLine(std::string_view line);
    const TColumnCut& CutUtf8Name(std::string_view name);
    void FindMarkerInPart(std::string_view part);
    void MoreUtf8SpeakerLine(std::string_view part);
    template <class Out>
    void WriteWidePrefix(Out& out);
    template <class Out>
    void WriteSpaces(Out& out, std::uint64_t count);
    template <class Out>
    void WriteStored(Out& out, const TStored& stored);

    TConvertOptions options_;
    bool utf8_;
    std::string_view marker_;  // the speech marker in the log's encoding
    char separator_;
    std::size_t width_ = 0;  // W
    bool wide_ = false;      // W too wide for the fields to be held as bytes
    std::string blank_;      // B, when narrow
    std::string pending_;    // N, when narrow
    TReadBack readBack_;
    int readBackError_ = 0;
    TSetAsideMaker spillMaker_;
    std::unique_ptr<TSetAside> nameSpill_, timeSpill_;

    // N, when wide (or, in UTF-8, when a field has more bytes than are held):
    // the name's first bytes (held) and the rest of them (stored), then the
    // separator after a cut, then spaces, then the time field (held, or
    // stored).
    bool wideSet_ = false;
    std::string wideHeld_;
    TStored wideName_;
    bool wideSeparator_ = false;
    std::uint64_t wideSpaces_ = 0;
    std::string wideTime_;
    TStored wideTimeStored_;

    // A speaker line arriving in parts.
    std::size_t headLimit_ = 0;  // how many of its first bytes are kept
    std::string head_;           // its first bytes, up to headLimit_
    std::string markerCarry_;    // its last bytes that may start a marker
    std::string tail_;           // its last kTimeFieldBytes bytes
    std::uint64_t length_ = 0;
    std::uint64_t offset_ = 0;
    std::uint64_t markerAt_ = 0;  // 1-based; 0 while none has been found
    std::uint64_t leadRun_ = 0;   // lead-set bytes just before the last one seen (up to W)
    bool leadAtW_ = false;        // byte W starts a double-byte character
    // In UTF-8: the name's columns and cut, followed while the line arrives.
    TUtf8NameWalk nameWalk_;
    bool walking_ = false;  // the name has not ended yet
    // In UTF-8 with the time kept: where the line's last 10 columns start,
    // followed over the whole line, and the bytes from there on (held up to
    // a bound, then stored).
    TUtf8ColumnWalk lineWalk_;
    std::uint64_t tailAt_ = 0;       // where tail_ starts in the line
    bool tailStored_ = false;        // the tail is in the input or timeSpill_
    std::uint64_t tailSpillAt_ = 0;  // where timeSpill_ starts in the line
    // The cuts of the names seen last: a log's speakers come back again and
    // again, and a cut in UTF-8 must decode the name.
    struct TCachedCut {
        std::string Name;
        TColumnCut Cut;  // the empty name's, until the entry is used
    };
    std::array<TCachedCut, 64> cutCache_;
};

// Inlined into the whole-line path, which runs once per speaker line.
template <class LeadAtW>
[[gnu::always_inline]] inline void TLogConverter::SetName(std::size_t p, std::string_view head, LeadAtW&& leadAtW,
                                                         std::string_view time, std::uint64_t offset) {
    if (wide_) {
        TNameFit fit;
        if (p != 0) {
            const std::size_t nameLength = p - 1;
            if (nameLength < width_)
                fit = {nameLength, false, width_ - nameLength};
            else if (width_ >= 1 && leadAtW())
                fit = {width_ - 1, true, 0};
            else
                fit = {width_, false, 0};
        }
        SetWideName(p != 0, fit, head, offset);
        if (p != 0 && !options_.DropTime) wideTime_.assign(time);
        return;
    }
    // Every speaker line replaces the pending name, so a line without the
    // marker (an empty one too) cancels a name still waiting for its text.
    pending_.assign(head.substr(0, p > 1 ? p - 1 : 0));
    if (p == 0) return;
    if (pending_.size() < width_) {
        pending_.append(width_ - pending_.size(), ' ');
    } else if (width_ >= 1 && leadAtW()) {
        // Cutting at byte W would split a double-byte character: keep W - 1
        // bytes and fill the column with the separator itself.
        pending_.resize(width_ - 1);
        pending_.push_back(separator_);
    } else {
        pending_.resize(width_);
    }
    if (!options_.DropTime) pending_.append(time);
}

inline void TLogConverter::TakeSpeakerLine(std::string_view line) {
    if (utf8_) {
        TakeUtf8SpeakerLine(line);
        return;
    }
    SetName(
        FindSpeechMarker(line), line, [&] { return IsLeadByteAt(line, width_); },
        line.substr(line.size() - std::min(line.size(), kTimeFieldBytes)), 0);
}

template <class Out>
void TLogConverter::WriteSpaces(Out& out, std::uint64_t count) {
    static constexpr char kSpaces[] =
        "                                                                "
        "                                                                ";
    constexpr std::size_t kRun = sizeof kSpaces - 1;
    for (; count > kRun; count -= kRun) out.Append(std::string_view(kSpaces, kRun));
    out.Append(std::string_view(kSpaces, static_cast<std::size_t>(count)));
}

template <class Out>
void TLogConverter::WriteStored(Out& out, const TStored& stored) {
    if (stored.Size == 0) return;
    constexpr std::size_t kBuffer = std::size_t{64} << 10;
    const std::unique_ptr<char[]> buffer(new char[kBuffer]);
    std::uint64_t offset = stored.At;
    std::uint64_t size = stored.Size;
    TSetAside* const spill = stored.Where == TStore::NameSpill   ? nameSpill_.get()
                          : stored.Where == TStore::TimeSpill ? timeSpill_.get()
                                                              : nullptr;
    while (size > 0 && readBackError_ == 0) {
        const std::size_t n = size < kBuffer ? static_cast<std::size_t>(size) : kBuffer;
        readBackError_ = spill != nullptr ? spill->Read(offset, buffer.get(), n) : readBack_(offset, buffer.get(), n);
        if (readBackError_ == 0) out.Append(std::string_view(buffer.get(), n));
        offset += n;
        size -= n;
    }
}

template <class Out>
void TLogConverter::WriteWidePrefix(Out& out) {
    if (!wideSet_) {
        WriteSpaces(out, width_ + (options_.DropTime ? 0 : kTimeFieldBytes));
    } else {
        out.Append(std::string_view(wideHeld_));
        WriteStored(out, wideName_);
        if (wideSeparator_) out.Append(separator_);
        WriteSpaces(out, wideSpaces_);
        out.Append(std::string_view(wideTime_));
        WriteStored(out, wideTimeStored_);
    }
    out.Append(separator_);
    wideSet_ = false;
}

// The conversion of a whole list of lines under the given options.
// Pure: the same input and options always give the same result.
TConvertResult ConvertLog(const TLineList& input, const TConvertOptions& options);
