// The measured name width W of a whole text: with names not shortened the
// name column is one byte wider than the longest name, that is, W is the
// largest 1-based position of the first speech marker of a speaker line
// (0 when no speaker line has one).
//
// Measuring line by line (MeasureLine over ForEachLine) must cut every line
// of the text just to look into the few that hold a marker. This searches the
// whole text for the marker instead and looks back from each hit to the break
// before it: a line holds no CR or LF, so its start is the byte after the
// last CR or LF before the hit, whichever kind of break that was. No line is
// cut, and each byte is looked at about once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/LineSplit.h"
#include "conversion/SpeakerMarker.h"
#include "conversion/Utf8NameWalk.h"
#include "encoding/Encoding.h"

// What a line adds to the measured width: the position of its first marker
// when it is a speaker line, else 0. W is the largest of these over the log.
inline std::size_t MeasureLine(std::string_view line) noexcept {
    return IsMessageLine(line) ? 0 : FindSpeechMarker(line);
}
// The same for a line of a log in `encoding`: in UTF-8, one more than the
// columns of the name.
std::size_t MeasureLine(std::string_view line, TEncoding encoding) noexcept;

// W of a complete text. In UTF-8 the columns of the longest name count
// instead of its bytes.
std::size_t MeasureNameWidth(std::string_view text, TEncoding encoding = TEncoding::Cp932) noexcept;

// Measures a text that arrives in pieces of any size, holding none of it:
// the complete lines of each piece are searched as a whole text, and of a
// line that crosses pieces only its first byte, its length so far and its
// last few bytes (a marker may straddle two pieces) are kept.
class TNameWidthMeasure {
public:
    explicit TNameWidthMeasure(TEncoding encoding = TEncoding::Cp932) : encoding_(encoding) {}
    void Take(std::string_view piece);
    // Call once, after the last piece; returns W.
    [[nodiscard]] std::size_t Finish();

private:
    friend class TPieceCutter;
    void Lines(std::string_view run) noexcept;
    void Begin(std::string_view part);
    void More(std::string_view part);
    void End() noexcept {}

    TEncoding encoding_;
    TPieceCutter cutter_;
    std::size_t width_ = 0;
    // The line that crosses pieces.
    bool openCounts_ = false;  // a speaker line whose marker has not been found yet
    std::uint64_t openLength_ = 0;
    std::string openCarry_;   // its last bytes that may start a marker
    TUtf8NameWalk nameWalk_;  // in UTF-8: the columns of its name so far
};
