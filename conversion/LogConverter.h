// The rules of the byte-level conversion of a saved chat log into aligned
// two-column text.
//
// A line is cut at CR LF, LF or CR. A line whose first byte is a space is a
// message line; every other line, the empty one included, is a speaker line
// (SpeakerMarker.h). A speaker line's name is every byte before the first
// speech marker "の発言:(" in it, and its time field is its last 10 bytes (the
// whole line when shorter). The name width W is the chosen width (shortened
// names), or one more than the longest name in the whole log (NameWidth.h). A
// speaker line makes the pending name field N (NameField.h): no marker gives
// an empty N; otherwise the name padded with spaces to W bytes, or cut to W
// bytes, or to W - 1 bytes followed by the separator S when byte W starts a
// double-byte character; then the time field unless the time is dropped. A
// message line is written as N (or, when N is empty, the blank prefix B: W
// spaces, plus 10 when the time is written), then S, then the line itself; N
// becomes empty. A log with no line at all gives the one line
// "変換するデータ無し".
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
// (ConvertLog.h) for a list of lines, ConvertText() for the panes' text, the
// command line for a stream of any size.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "conversion/NameField.h"
#include "conversion/SetAside.h"
#include "conversion/SpeakerMarker.h"
#include "conversion/Utf8NameWalk.h"
#include "encoding/Columns.h"
#include "encoding/Encoding.h"

struct TConvertOptions {
    bool DropTime = true;      // leave the remark's time out of the name field
    bool ShortenNames = true;  // use the chosen width instead of measuring it
    int WidthIndex = 11;       // 0-based entry of "01".."20"; -1 = none chosen
    bool TabSeparator = true;  // TAB between the columns, else one space
    // The log's encoding, which the output keeps. Callers take a UTF-8
    // byte-order mark off before the text and put it back before the output.
    TEncoding Encoding = TEncoding::Cp932;
};

// The notice "変換するデータ無し" in code page 932, the only line of a result
// whose input had no lines.
inline constexpr std::string_view kNoDataNotice{
    "\x95\xCF\x8A\xB7\x82\xB7\x82\xE9\x83\x66\x81\x5B\x83\x5E\x96\xB3\x82\xB5", 18};
// The same notice in UTF-8.
inline constexpr std::string_view kNoDataNoticeUtf8{
    "\xE5\xA4\x89\xE6\x8F\x9B\xE3\x81\x99\xE3\x82\x8B\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF\xE7\x84\xA1"
    "\xE3\x81\x97",
    27};
constexpr std::string_view NoDataNotice(TEncoding encoding) noexcept {
    return encoding == TEncoding::Utf8 ? kNoDataNoticeUtf8 : kNoDataNotice;
}

// The rules of one conversion: the name width, the pending name field N and
// the blank prefix B. The width is fixed when the converter is made, so a
// converter is ready to convert at once. TLogStream drives it; a caller
// with lines in hand can use TLogStream::TakeLine.
//
// A name field is held as bytes while it is narrow. With names not
// shortened one name may be as long as the log itself, and every field is
// padded to the longest; such a wide field is held as what it is made of (the
// name's first bytes, or where the name lies in the input when a TReadBack is
// given, then the spaces as a count, then the time field) and written out in
// parts.
class TLogConverter {
public:
    // measuredWidth: with names not shortened, W as measured over the whole
    // input (MeasureNameWidth, TNameWidthMeasure; NameWidth.h); ignored when
    // names are shortened.
    // setAside: where a stream without readBack sets aside the bytes of a
    // UTF-8 speaker line that are too many to hold.
    TLogConverter(const TConvertOptions& options, std::size_t measuredWidth, TReadBack readBack = {},
                  TSetAsideMaker setAside = {});

    // With ShortenNames off the width is one more than the longest name, so
    // every speaker line must be measured before any output is produced.
    static bool NeedsMeasure(const TConvertOptions& options) noexcept { return !options.ShortenNames; }

    std::size_t Width() const noexcept { return width_; }
    char Separator() const noexcept { return separator_; }

    // A whole speaker line.
    void TakeSpeakerLine(std::string_view line);
    // The same, for a line that can be read for `readable` bytes from its
    // start: a short one is then searched 64 bytes at a time.
    void TakeSpeakerLine(std::string_view line, std::size_t readable);

    // A speaker line that arrives in parts: its first part and where that
    // starts in the input, each further part, and its end. Only what the
    // rules need is held: the first W bytes, the last 10, and the marker's
    // position.
    void BeginSpeakerLine(std::string_view part, std::uint64_t offset);
    void MoreSpeakerLine(std::string_view part);
    void EndSpeakerLine();

    // The start of a message line's output: N, or B when N is empty, then S.
    // N becomes empty.
    template <class Out>
    void WritePrefix(Out& out) {
        if (wide_ || wideField_.Set) {
            WriteWidePrefix(out);
            return;
        }
        // One piece: the narrow fields hold their separator, and lie in
        // room that can be read further (see pendingField_).
        const std::string& room = pendingSize_ == 0 ? blankPrefix_ : pendingField_;
        const std::string_view field(room.data(), pendingSize_ == 0 ? blankSize_ : pendingSize_);
        if constexpr (requires { out.AppendPiece(field, std::size_t{}); })
            out.AppendPiece(field, room.size());
        else
            out.Append(field);
        pendingSize_ = 0;
    }

    // A narrow prefix as it lies in the converter's room: Size bytes at Bytes,
    // which can be read for Readable bytes (at least 64), so that an output
    // may copy it in one fixed-size move.
    struct TNarrowPrefix {
        const char* Bytes;
        std::size_t Size;
        std::size_t Readable;
    };
    // Whether every prefix this converter writes is held as bytes; when not,
    // only WritePrefix writes them.
    bool HoldsNarrowFields() const noexcept { return !wide_; }
    // Whether the pending field is one written in parts (see WritePrefix).
    bool HoldsWideField() const noexcept { return wideField_.Set; }
    // B then S, when HoldsNarrowFields().
    TNarrowPrefix BlankPrefix() const noexcept { return {blankPrefix_.data(), blankSize_, blankPrefix_.size()}; }
    // What WritePrefix would write now, when HoldsNarrowFields() and not
    // HoldsWideField(); N becomes empty, as after WritePrefix.
    TNarrowPrefix TakeNarrowPrefix() noexcept {
        if (pendingSize_ == 0) return BlankPrefix();
        const TNarrowPrefix field{pendingField_.data(), pendingSize_, pendingField_.size()};
        pendingSize_ = 0;
        return field;
    }

    // How many bytes WritePrefix would write now.
    std::uint64_t PrefixSize() const noexcept {
        if (!wide_ && !wideField_.Set) return pendingSize_ == 0 ? blankSize_ : pendingSize_;
        if (!wideField_.Set) return width_ + (options_.DropTime ? 0 : kTimeFieldBytes) + 1;
        return wideField_.NameHeld.size() + wideField_.NameStored.Size + (wideField_.Separator ? 1 : 0) +
               wideField_.Spaces + wideField_.TimeHeld.size() + wideField_.TimeStored.Size + 1;
    }

    // The errno of the first failed TReadBack, 0 when none failed. A field
    // that could not be read again is written without the name's bytes.
    int ReadBackError() const noexcept { return readBackError_; }

private:
    // The size of the fixed copies that make a narrow code page 932 field.
    static constexpr std::size_t kFieldStep = 16;
    // Bytes of a field that are not held: in the input (readBack) or in one
    // of the two TSetAside.
    enum class TStore { Input, NameSetAside, TimeSetAside };
    struct TStored {
        TStore Where = TStore::Input;
        std::uint64_t At = 0;
        std::uint64_t Size = 0;
    };
    // N, when wide (or, in UTF-8, when a field has more bytes than are held):
    // the name's first bytes (held) and the rest of them (stored), then the
    // separator after a cut, then spaces, then the time field (held, or
    // stored).
    struct TWideField {
        bool Set = false;  // a marker was found: the field is not B
        std::string NameHeld;
        TStored NameStored;
        bool Separator = false;
        std::uint64_t Spaces = 0;
        std::string TimeHeld;
        TStored TimeStored;
    };

    // The cuts of the names seen last: a log's speakers come back again and
    // again, and a cut in UTF-8 must decode the name.
    struct TCachedCut {
        std::string Name;
        TColumnCut Cut;  // the empty name's, until the entry is used
        // With the time dropped, the narrow field N then S that the name
        // makes, which depends on nothing else; empty until it is made.
        std::string Field;
    };

    template <class LeadAtW>
    void SetName(std::size_t p, std::string_view head, std::size_t headReadable, LeadAtW&& leadAtW,
                 std::string_view time, std::uint64_t offset);
    void SetPendingField(std::string_view field);
    void SetUtf8Name(std::size_t p, std::string_view head, const TColumnCut& cut, std::string_view timeText,
                     std::uint64_t offset);
    void SetWideName(bool set, const TNameFit& fit, std::string_view head, std::uint64_t offset);
    void EndUtf8SpeakerLine();
    void HoldTail(std::string_view part);
    int SetAside(std::unique_ptr<TSetAside>& setAside, std::string_view bytes);
    // readable: how many bytes can be read from line.data(), 0 when not known.
    void TakeUtf8SpeakerLine(std::string_view line, std::size_t readable = 0);
    TCachedCut& CachedUtf8Name(std::string_view name);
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
    // The narrow fields, each in room of its own whose bytes are all set:
    // the field is its first bytes, and the rest may be read along with it
    // (an output copies 64 bytes at once) or written over while a field is
    // made a fixed kFieldStep bytes at a time.
    std::string blankPrefix_;  // B then S, when narrow
    std::size_t blankSize_ = 0;
    std::string pendingField_;     // N then S, when narrow
    std::size_t pendingSize_ = 0;  // 0 when there is no N
    std::string utf8Field_;        // a UTF-8 N while it is made
    TWideField wideField_;         // N, when wide
    TReadBack readBack_;
    int readBackError_ = 0;
    TSetAsideMaker setAsideMaker_;
    std::unique_ptr<TSetAside> nameSetAside_, timeSetAside_;

    // A speaker line arriving in parts.
    std::size_t lineHeadLimit_ = 0;  // how many of its first bytes are held
    std::string lineHead_;           // its first bytes, up to lineHeadLimit_
    std::string markerCarry_;        // its last bytes that may start a marker
    std::string lineTail_;           // its last bytes, from where its time field may start
    std::uint64_t lineLength_ = 0;
    std::uint64_t lineOffset_ = 0;  // where it starts in the input
    std::uint64_t markerAt_ = 0;    // 1-based; 0 while none has been found
    std::uint64_t leadRun_ = 0;     // lead-set bytes just before the last one seen (up to W)
    bool leadAtW_ = false;          // byte W starts a double-byte character
    // In UTF-8: the name's columns and cut, followed while the line arrives.
    TUtf8NameWalk nameWalk_;
    bool walking_ = false;  // the name has not ended yet
    // In UTF-8 with the time written: where the line's last 10 columns start,
    // followed over the whole line, and the bytes from there on (held up to
    // a bound, then stored).
    TUtf8ColumnWalk lineWalk_;
    std::uint64_t tailAt_ = 0;          // where lineTail_ starts in the line
    bool tailStored_ = false;           // the tail is in the input or timeSetAside_
    std::uint64_t tailSetAsideAt_ = 0;  // where timeSetAside_ starts in the line
    std::array<TCachedCut, 64> cutCache_;
};

// Inlined into the whole-line path, which runs once per speaker line.
template <class LeadAtW>
// headReadable: how many bytes can be read from head.data(), at least the
// name's.
[[gnu::always_inline]] inline void TLogConverter::SetName(std::size_t p, std::string_view head,
                                                          std::size_t headReadable, LeadAtW&& leadAtW,
                                                          std::string_view time, std::uint64_t offset) {
    if (wide_) {
        const TNameFit fit = p == 0 ? TNameFit{} : FitCp932Name(p - 1, width_, leadAtW);
        SetWideName(p != 0, fit, head, offset);
        if (p != 0 && !options_.DropTime) wideField_.TimeHeld.assign(time);
        return;
    }
    // Every speaker line replaces the pending name, so a line without the
    // marker (an empty one too) cancels a name still waiting for its text.
    pendingSize_ = 0;
    if (p == 0) return;
    const TNameFit fit = FitCp932Name(p - 1, width_, leadAtW);
    // Fixed 16-byte copies, each written over by the next part: the room
    // holds what they write past the field. A name of up to 16 bytes then
    // takes one copy, and its spaces at most one.
    char* const field = pendingField_.data();
    constexpr std::size_t kStep = kFieldStep;
    if (fit.Keep + kStep <= headReadable) {
        for (std::size_t i = 0; i < fit.Keep; i += kStep) std::memcpy(field + i, head.data() + i, kStep);
    } else {
        std::memcpy(field, head.data(), fit.Keep);
    }
    std::size_t size = fit.Keep;
    if (fit.Split) field[size++] = separator_;
    for (std::size_t i = 0; i < fit.Spaces; i += kStep) std::memcpy(field + size + i, "                ", kStep);
    size += fit.Spaces;
    if (!options_.DropTime) {
        if (time.size() == kTimeFieldBytes)
            std::memcpy(field + size, time.data(), kTimeFieldBytes);
        else
            std::memcpy(field + size, time.data(), time.size());
        size += time.size();
    }
    field[size++] = separator_;
    pendingSize_ = size;
}

inline void TLogConverter::TakeSpeakerLine(std::string_view line, std::size_t readable) {
    if (utf8_) {
        TakeUtf8SpeakerLine(line, readable);
        return;
    }
    if (line.size() > 64 || readable < 64) {
        TakeSpeakerLine(line);
        return;
    }
    // Short, and readable past its end: the marker, and the lead byte at W
    // when the name is cut there, each come from 64-byte loads.
    SetName(
        FindSpeechMarkerIn64<kSpeechMarker>(line.data(), line.size()), line, readable,
        [&] { return width_ <= 64 ? IsLeadByteAtIn64(line.data(), width_) : IsLeadByteAt(line, width_); },
        line.substr(line.size() - std::min(line.size(), kTimeFieldBytes)), 0);
}

inline void TLogConverter::TakeSpeakerLine(std::string_view line) {
    if (utf8_) {
        TakeUtf8SpeakerLine(line);
        return;
    }
    // The marker follows the name in the line: the name can be read on for
    // the marker's bytes.
    SetName(
        FindSpeechMarker(line), line, line.size(), [&] { return IsLeadByteAt(line, width_); },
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
    TSetAside* const setAside = stored.Where == TStore::NameSetAside   ? nameSetAside_.get()
                                : stored.Where == TStore::TimeSetAside ? timeSetAside_.get()
                                                                       : nullptr;
    while (size > 0 && readBackError_ == 0) {
        const std::size_t n = size < kBuffer ? static_cast<std::size_t>(size) : kBuffer;
        readBackError_ =
            setAside != nullptr ? setAside->Read(offset, buffer.get(), n) : readBack_(offset, buffer.get(), n);
        if (readBackError_ == 0) out.Append(std::string_view(buffer.get(), n));
        offset += n;
        size -= n;
    }
}

template <class Out>
void TLogConverter::WriteWidePrefix(Out& out) {
    if (!wideField_.Set) {
        WriteSpaces(out, width_ + (options_.DropTime ? 0 : kTimeFieldBytes));
    } else {
        out.Append(std::string_view(wideField_.NameHeld));
        WriteStored(out, wideField_.NameStored);
        if (wideField_.Separator) out.Append(separator_);
        WriteSpaces(out, wideField_.Spaces);
        out.Append(std::string_view(wideField_.TimeHeld));
        WriteStored(out, wideField_.TimeStored);
    }
    out.Append(separator_);
    wideField_.Set = false;
}
