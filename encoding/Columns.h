// Columns: how wide text is in the panes' fixed-pitch font and in a
// terminal, one rule for code page 932 and UTF-8 logs.
//
// A character that code page 932 holds, its code reading back as the same
// character, takes as many columns as that code has bytes, so a code page 932
// log lines up exactly as its bytes count, ○, ① and half-width katakana
// included. Any other character takes 2 columns when its East Asian Width is W
// or F, none when it is a combining mark (Mn, Me) or another character of no
// width (Cf such as U+200B..U+200F and U+2060.., the Hangul medial vowels and
// final consonants), and 1 otherwise; except the characters code page 932
// holds one way only that the panes' font draws two columns wide (¢ £ ¥ ¬ —
// ‖ ‾). So U+2212 MINUS SIGN, written as 0x817C (－) but drawn one column
// wide, takes 1. A byte that is not valid UTF-8 takes 1 column and is kept as it
// is.
//
// Names and time fields are cut at whole characters only: a combining mark
// stays with the character before it (a character and the marks after it
// make one cluster).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One range of characters that do not take one column.
struct TColumnRange {
    char32_t First;
    char32_t Last;
    std::uint8_t Columns;
};

// The version of the Unicode Character Database the widths come from.
const char* UnicodeWidthVersion() noexcept;

// Columns of one character (a valid code point): 0, 1 or 2.
unsigned CharColumns(char32_t c) noexcept;

// Columns of UTF-8 text; a byte that is not valid UTF-8 counts 1.
std::size_t Utf8Columns(std::string_view text) noexcept;

// The longest start of a UTF-8 text that takes at most `width` columns,
// cut between clusters.
struct TColumnCut {
    std::size_t Bytes = 0;    // the bytes of the start
    std::size_t Columns = 0;  // the columns they take
    // A 2-column character would have crossed the width: Columns is
    // width - 1, and the caller fills the last column (with the separator,
    // as for a double-byte character in code page 932).
    bool Split = false;
};
// At width 0 the start is empty.
TColumnCut CutToColumns(std::string_view text, std::size_t width) noexcept;

// The end of a UTF-8 text that takes its last `columns` columns (the whole
// text when it is narrower), starting at a cluster.
struct TColumnTail {
    std::size_t From = 0;  // the tail is text.substr(From)
    // A 2-column character straddled the tail's start: the tail takes one
    // column less, and one space stands for the half of the character.
    bool Split = false;
};
TColumnTail LastColumns(std::string_view text, std::size_t columns) noexcept;

// How many columns the time field of a speaker line takes: the last 10, as
// code page 932 takes its last 10 bytes.
inline constexpr std::size_t kTimeFieldColumns = 10;

// Follows a UTF-8 text given in parts of any size, counting its columns and
// finding the cut at `width` columns that CutToColumns would find in the
// whole text, without holding the text: a character cut off by the end of a
// part is held until the next part completes it.
class TUtf8ColumnWalk {
public:
    explicit TUtf8ColumnWalk(std::size_t width = SIZE_MAX) noexcept : width_(width), decided_(width == 0) {}

    void Take(std::string_view part) noexcept;
    // The text is complete: the bytes of a character it cut off count as
    // bytes that are not valid.
    void Finish() noexcept;

    // Columns and bytes of the text taken so far (a character still held
    // not counted).
    std::size_t Columns() const noexcept { return columns_; }
    std::uint64_t Bytes() const noexcept { return bytes_; }
    // The cut at the width; final once Decided().
    const TColumnCut& Cut() const noexcept { return cut_; }
    bool Decided() const noexcept { return decided_; }

    // Also follows where the last kTimeFieldColumns columns of the text
    // taken so far start, as LastColumns would find them in the whole text,
    // holding only the few clusters they may begin at: the time field of a
    // line of any length. Call before the first Take.
    void FollowTail() noexcept { followTail_ = true; }
    struct TTail {
        std::uint64_t From = 0;  // the tail is the text from this byte on
        bool Split = false;      // as TColumnTail::Split
    };
    TTail Tail() const noexcept;

private:
    void Unit(std::size_t size, unsigned columns) noexcept;
    // `count` ASCII units at once, as `count` calls of Unit(1, 1).
    void AsciiUnits(std::size_t count) noexcept;
    // Units of no width that repeat the one just taken, `bytes` of them.
    void ZeroWidthUnits(std::size_t bytes) noexcept;
    void TailUnit(unsigned columns) noexcept;

    std::size_t width_;
    bool decided_;
    TColumnCut cut_;
    std::size_t columns_ = 0;
    std::uint64_t bytes_ = 0;
    char held_[4] = {};
    std::size_t heldSize_ = 0;

    // The clusters the tail may start at, oldest first, in a ring: their
    // columns add up to at most kTimeFieldColumns.
    struct TCluster {
        std::uint64_t From;
        unsigned Columns;
    };
    bool followTail_ = false;
    TCluster clusters_[16] = {};
    std::size_t clusterFirst_ = 0, clusterCount_ = 0;
    std::size_t clusterColumns_ = 0;
    unsigned droppedColumns_ = 0;  // of the last cluster dropped; it did not fit
    bool dropped_ = false;
};

// How a name is made to fit its column: its first `Keep` bytes, the separator
// when a double-width character was cut at the width, then `Spaces` spaces.
struct TNameFit {
    std::size_t Keep = 0;
    bool Split = false;
    std::size_t Spaces = 0;
};

// The fit of a UTF-8 name of nameBytes bytes whose cut at `width` columns
// (CutToColumns) is `cut`: a narrower name is padded with spaces to the width;
// a wider one is cut to the width, and where a 2-column character would cross
// it, to one column less followed by the separator.
TNameFit FitUtf8Name(std::size_t nameBytes, const TColumnCut& cut, std::size_t width) noexcept;

// The name field of a UTF-8 speaker line whose name (the bytes before the
// speech marker) is `name`, for a name column of `width` columns, as the
// code page 932 rule makes it: a narrower name is padded with spaces to the
// width; a wider one is cut to the width, and where a 2-column character
// would cross it, to one column less followed by the separator.
void AppendUtf8NameField(std::string& out, std::string_view name, std::size_t width, char separator);

// The time field of a UTF-8 speaker line: its last 10 columns, a 2-column
// character that the field's start would cut becoming one space.
void AppendUtf8TimeField(std::string& out, std::string_view line);
