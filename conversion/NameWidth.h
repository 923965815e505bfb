// The measured name width W of a whole text: with names not shortened the
// name column is one byte wider than the longest name, that is, W is the
// largest 1-based position of the first speech marker of a speaker line
// (0 when no speaker line has one).
//
// Measuring line by line (LogConverter::Measure over ForEachLine) must cut
// every line of the text just to look into the few that hold a marker. This
// searches the whole text for the marker instead and looks back from each
// hit to the break before it: a line holds no CR or LF, so its start is the
// byte after the last CR or LF before the hit, whichever kind of break that
// was. No line is cut, and each byte is looked at about once.
#pragma once

#include <cstddef>
#include <string_view>

// Measures a text while it is still arriving, so that each piece is
// searched while it is in the processor's cache.
class TNameWidthMeasure {
public:
    // Call whenever the text has grown; textSoFar starts with the same bytes
    // as the last call's (it may have moved).
    void Take(std::string_view textSoFar) noexcept;
    // Call once, with the whole text; returns W.
    std::size_t Finish(std::string_view text) noexcept;

private:
    void Scan(std::string_view text, bool complete) noexcept;
    void Count(std::string_view text, std::size_t markerAt) noexcept;

    std::size_t scanned_ = 0;     // every ':' before this has been looked at
    std::size_t markerEnd_ = 0;   // just past the last marker found; 0: none yet
    std::size_t width_ = 0;
};

// W of a complete text.
std::size_t MeasureNameWidth(std::string_view text) noexcept;
