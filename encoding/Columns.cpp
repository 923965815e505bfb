#include "encoding/Columns.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

#include "encoding/ByteBlocks.h"
#include "encoding/Cp932Tables.h"
#include "encoding/Utf8.h"

namespace {

#include "encoding/UnicodeWidthTable.inc"

// The columns of one unit of UTF-8 text.
unsigned UnitColumns(const TUtf8Unit& unit) noexcept { return unit.Valid ? CharColumns(unit.Char) : 1; }

// A unit's size and columns.
struct TSizedColumns {
    std::size_t Size;
    unsigned Columns;
};

// A three-byte character with a lead byte of E1..EC, EE or EF, which needs no
// check for overlong forms or surrogates: most of Japanese text.
constexpr bool IsPlainLead3(unsigned b) noexcept { return (b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF; }
constexpr bool IsContinuation(unsigned b) noexcept { return (b & 0xC0u) == 0x80u; }
constexpr char32_t Char3(unsigned b0, unsigned b1, unsigned b2) noexcept {
    return (b0 & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
}
// Kana and the common ideographs take 2 either way: two bytes in code page
// 932, or East Asian Width W.
constexpr bool IsCommonWide(char32_t c) noexcept {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA);
}
// Half-width katakana: one byte in code page 932.
constexpr bool IsHalfWidthKatakana(char32_t c) noexcept { return c >= 0xFF61 && c <= 0xFF9F; }

// The columns of every character of the Basic Multilingual Plane, made once
// from CharColumns (about half a millisecond, after the code page 932
// tables it reads): a character's columns are then one look-up, where
// CharColumns searches the code page 932 table and the ranges of widths, so
// that text of any characters, a run of mixed characters of no width
// included, is counted at the same speed as kana.
const std::uint8_t* BmpColumns() {
    static const std::unique_ptr<std::uint8_t[]> table = [] {
        auto columns = std::make_unique<std::uint8_t[]>(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c) columns[c] = static_cast<std::uint8_t>(CharColumns(c));
        return columns;
    }();
    return table.get();
}

inline unsigned Columns3(char32_t c) noexcept {
    return IsCommonWide(c) ? 2 : IsHalfWidthKatakana(c) ? 1 : BmpColumns()[c];
}

// The columns of a unit found by the general decoder.
inline unsigned DecodedColumns(const TUtf8Unit& unit) noexcept {
    if (!unit.Valid) return 1;
    return unit.Char < 0x10000 ? BmpColumns()[unit.Char] : CharColumns(unit.Char);
}

// The unit that starts at byte `at`, ASCII and plain three-byte characters
// without a call.
inline TSizedColumns UnitAt(std::string_view text, std::size_t at) noexcept {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) return {1, 1};
    if (IsPlainLead3(b) && text.size() - at >= 3) {
        const auto b1 = static_cast<unsigned char>(text[at + 1]);
        const auto b2 = static_cast<unsigned char>(text[at + 2]);
        if (IsContinuation(b1) && IsContinuation(b2)) return {3, Columns3(Char3(b, b1, b2))};
    }
    // Two bytes (combining marks, Latin, Greek, Cyrillic): C2..DF need no
    // narrower range for their second byte.
    if (b >= 0xC2 && b <= 0xDF && text.size() - at >= 2) {
        const auto b1 = static_cast<unsigned char>(text[at + 1]);
        if (IsContinuation(b1)) return {2, BmpColumns()[(b & 0x1Fu) << 6 | (b1 & 0x3Fu)]};
    }
    const TUtf8Unit unit = DecodeUtf8Unit(text, at);
    return {unit.Size, DecodedColumns(unit)};
}

// The unit that ends just before byte `end`, likewise.
inline TSizedColumns UnitBefore(std::string_view text, std::size_t end) noexcept {
    const auto b = static_cast<unsigned char>(text[end - 1]);
    if (b < 0x80) return {1, 1};
    if (end >= 3 && IsContinuation(b)) {
        const auto b0 = static_cast<unsigned char>(text[end - 3]);
        const auto b1 = static_cast<unsigned char>(text[end - 2]);
        if (IsPlainLead3(b0) && IsContinuation(b1)) return {3, Columns3(Char3(b0, b1, b))};
    }
    const TUtf8Unit unit = DecodeUtf8UnitBefore(text, end);
    return {unit.Size, DecodedColumns(unit)};
}

// Characters whose East Asian Width says one column but which the panes'
// font, IPAGothic, draws two columns wide: the ones code page 932 holds one
// way only (¢ £ ¥ ¬ — ‖ ‾; they read back as ￠ ￡, a backslash, ￢ ― ∥ and ~). Measured
// against IPAGothic's own advances (tests/ui/FontWidthTest.cpp).
constexpr char32_t kWideInPaneFont[] = {0x00A2, 0x00A3, 0x00A5, 0x00AC, 0x2014, 0x2016, 0x203E};

}  // namespace

const char* UnicodeWidthVersion() noexcept { return kUnicodeWidthVersion; }

unsigned CharColumns(char32_t c) noexcept {
    if (c < 0x80) return 1;  // ASCII, controls and NUL included: one byte in code page 932
    if (IsCommonWide(c)) return 2;
    if (const unsigned bytes = Cp932HeldSize(c)) return bytes;
    if (std::find(std::begin(kWideInPaneFont), std::end(kWideInPaneFont), c) != std::end(kWideInPaneFont)) return 2;
    const auto* const end = std::end(kUnicodeWidthRanges);
    const auto* const range = std::upper_bound(std::begin(kUnicodeWidthRanges), end, c,
                                               [](char32_t x, const TColumnRange& r) { return x < r.First; });
    if (range == std::begin(kUnicodeWidthRanges)) return 1;
    const TColumnRange& found = *(range - 1);
    return c <= found.Last ? found.Columns : 1;
}

namespace {

const unsigned char* BytesOf(std::string_view text) noexcept {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// The bytes after a unit of no width of `size` bytes that ends at `end`
// which repeat it: a run of one such character (a name of U+200B, a pile of
// one combining mark) is taken at once, each repeat having no width either.
// Only a valid character of two bytes or more is repeated so: a byte that is
// not valid UTF-8 may start a valid character when it is the last of its run.
inline std::size_t RepeatsAfter(std::string_view text, std::size_t end, std::size_t size) noexcept {
    // Marks that differ from one to the next are common too (a letter with
    // two accents): no call for them.
    if (text.size() - end < size || std::memcmp(text.data() + end, text.data() + end - size, size) != 0) return 0;
    return RepeatedBytes(BytesOf(text) + end - size, text.size() - end + size, size);
}

// The same before a unit of no width that starts at end - size: the units
// before it that repeat it, read backwards as LastColumns reads (the unit
// before a valid character is found the same way from either side).
inline std::size_t RepeatsBefore(std::string_view text, std::size_t end, std::size_t size) noexcept {
    if (end < 2 * size || std::memcmp(text.data() + end - 2 * size, text.data() + end - size, size) != 0) return 0;
    return RepeatedBytesBefore(BytesOf(text), end, size);
}

}  // namespace

std::size_t Utf8Columns(std::string_view text) noexcept {
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {  // one column a byte
            const std::size_t run = AsciiRunLength(BytesOf(text) + at, text.size() - at);
            columns += run;
            at += run;
            continue;
        }
        const TSizedColumns unit = UnitAt(text, at);
        columns += unit.Columns;
        at += unit.Size;
        if (unit.Columns == 0) at += RepeatsAfter(text, at, unit.Size);
    }
    return columns;
}

TColumnCut CutToColumns(std::string_view text, std::size_t width) noexcept {
    if (width == 0) return {};
    // Unit by unit: a unit of no width always fits, and so stays with the
    // character before it. Locals, not the result, are updated in the loop.
    std::size_t columns = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {  // a run of ASCII, as much of it as fits
            const std::size_t run = AsciiRunLength(BytesOf(text) + at, text.size() - at);
            if (run > width - columns) return {at + (width - columns), width, false};
            columns += run;
            at += run;
            continue;
        }
        const TSizedColumns unit = UnitAt(text, at);
        if (columns + unit.Columns > width) return {at, columns, unit.Columns == 2 && columns + 1 == width};
        columns += unit.Columns;
        at += unit.Size;
        if (unit.Columns == 0) at += RepeatsAfter(text, at, unit.Size);
    }
    return {at, columns, false};
}

TColumnTail LastColumns(std::string_view text, std::size_t columns) noexcept {
    // Mostly the time field: ASCII, with ASCII before it, which is the answer
    // as it stands (an ASCII character takes one column and has no marks).
    std::size_t ascii = 0;
    while (ascii <= columns && ascii < text.size() && static_cast<unsigned char>(text[text.size() - 1 - ascii]) < 0x80)
        ++ascii;
    if (ascii == text.size() || ascii > columns) return {text.size() - std::min(columns, ascii), false};

    TColumnTail tail{text.size(), false};
    std::size_t taken = 0;
    while (tail.From > 0) {
        // One cluster, read backwards: units of no width, then the unit they
        // belong to (none when the text starts with them).
        std::size_t start = tail.From;
        unsigned width = 0;
        while (start > 0) {
            const TSizedColumns unit = UnitBefore(text, start);
            start -= unit.Size;
            width = unit.Columns;
            if (width != 0) break;
            start -= RepeatsBefore(text, start + unit.Size, unit.Size);
        }
        if (taken + width > columns) {
            tail.Split = width == 2 && taken + 1 == columns;
            return tail;
        }
        taken += width;
        tail.From = start;
    }
    return tail;
}

TNameFit FitUtf8Name(std::size_t nameBytes, const TColumnCut& cut, std::size_t width) noexcept {
    if (cut.Bytes == nameBytes && cut.Columns < width) return {nameBytes, false, width - cut.Columns};
    return {cut.Bytes, cut.Split, 0};
}

void AppendUtf8NameField(std::string& out, std::string_view name, std::size_t width, char separator) {
    const TNameFit fit = FitUtf8Name(name.size(), CutToColumns(name, width), width);
    out.append(name.substr(0, fit.Keep));
    if (fit.Split) out.push_back(separator);
    out.append(fit.Spaces, ' ');
}

void AppendUtf8TimeField(std::string& out, std::string_view line) {
    const TColumnTail tail = LastColumns(line, kTimeFieldColumns);
    if (tail.Split) out.push_back(' ');
    out.append(line.substr(tail.From));
}

void TUtf8ColumnWalk::TailUnit(unsigned columns) noexcept {
    // A unit of no width joins the cluster before it; one at the very start
    // makes a cluster of its own, as LastColumns reads it.
    if (columns == 0 && clusterCount_ != 0) return;
    clusters_[(clusterFirst_ + clusterCount_) % std::size(clusters_)] = {bytes_, columns};
    ++clusterCount_;
    clusterColumns_ += columns;
    // The oldest cluster cannot be in the tail once the clusters after it
    // and it take more than the tail's columns.
    while (clusterColumns_ > kTimeFieldColumns) {
        const TCluster& first = clusters_[clusterFirst_];
        clusterColumns_ -= first.Columns;
        droppedColumns_ = first.Columns;
        dropped_ = true;
        clusterFirst_ = (clusterFirst_ + 1) % std::size(clusters_);
        --clusterCount_;
    }
}

TUtf8ColumnWalk::TTail TUtf8ColumnWalk::Tail() const noexcept {
    TTail tail;
    tail.From = clusterCount_ == 0 ? bytes_ : clusters_[clusterFirst_].From;
    tail.Split = dropped_ && droppedColumns_ == 2 && clusterColumns_ + 1 == kTimeFieldColumns;
    return tail;
}

void TUtf8ColumnWalk::Unit(std::size_t size, unsigned columns) noexcept {
    if (followTail_) TailUnit(columns);
    // As CutToColumns: a unit of no width joins the cluster before it.
    if (!decided_) {
        if (columns != 0 && cut_.Columns + columns > width_) {
            decided_ = true;
            cut_.Split = columns == 2 && cut_.Columns + 1 == width_;
        } else {
            cut_.Columns += columns;
            cut_.Bytes = static_cast<std::size_t>(bytes_ + size);
        }
    }
    columns_ += columns;
    bytes_ += size;
}

void TUtf8ColumnWalk::AsciiUnits(std::size_t count) noexcept {
    if (followTail_) {
        // Only the last kTimeFieldColumns + 1 can change the tail: after
        // them it is the last kTimeFieldColumns, the one before them just
        // dropped, whatever came before.
        std::size_t first = 0;
        if (count > kTimeFieldColumns + 1) {
            first = count - (kTimeFieldColumns + 1);
            clusterFirst_ = clusterCount_ = clusterColumns_ = 0;
        }
        const std::uint64_t start = bytes_;
        for (std::size_t i = first; i < count; ++i) {
            bytes_ = start + i;
            TailUnit(1);
        }
        bytes_ = start;
    }
    if (!decided_) {
        const std::size_t fit = std::min(count, width_ - cut_.Columns);
        cut_.Columns += fit;
        cut_.Bytes = static_cast<std::size_t>(bytes_ + fit);
        decided_ = fit < count;
    }
    columns_ += count;
    bytes_ += count;
}

void TUtf8ColumnWalk::ZeroWidthUnits(std::size_t bytes) noexcept {
    // Units of no width after one: the tail's cluster and the cut already
    // hold the first, and the rest join it.
    if (!decided_) cut_.Bytes = static_cast<std::size_t>(bytes_ + bytes);
    bytes_ += bytes;
}

void TUtf8ColumnWalk::Take(std::string_view part) noexcept {
    std::size_t at = 0;
    // A character held from the part before: complete it with this part's
    // first bytes.
    while (heldSize_ > 0) {
        char joint[8];
        const std::size_t more = std::min<std::size_t>(4, part.size() - at);
        std::copy(held_, held_ + heldSize_, joint);
        std::copy(part.data() + at, part.data() + at + more, joint + heldSize_);
        const std::string_view bytes(joint, heldSize_ + more);
        if (IsIncompleteUtf8(bytes)) {
            std::copy(bytes.begin(), bytes.end(), held_);
            heldSize_ = bytes.size();
            return;
        }
        const TUtf8Unit unit = DecodeUtf8Unit(bytes, 0);
        Unit(unit.Size, UnitColumns(unit));
        if (unit.Size >= heldSize_) {
            at += unit.Size - heldSize_;
            heldSize_ = 0;
        } else {
            std::copy(held_ + unit.Size, held_ + heldSize_, held_);
            heldSize_ -= unit.Size;
        }
    }
    while (at < part.size()) {
        const auto b = static_cast<unsigned char>(part[at]);
        if (b < 0x80) {
            const std::size_t run = AsciiRunLength(BytesOf(part) + at, part.size() - at);
            AsciiUnits(run);
            at += run;
            continue;
        }
        const std::string_view rest = part.substr(at);
        if (rest.size() < 4 && IsIncompleteUtf8(rest)) {
            std::copy(rest.begin(), rest.end(), held_);
            heldSize_ = rest.size();
            return;
        }
        const TSizedColumns unit = UnitAt(part, at);
        Unit(unit.Size, unit.Columns);
        at += unit.Size;
        if (unit.Columns == 0) {
            const std::size_t repeats = RepeatsAfter(part, at, unit.Size);
            ZeroWidthUnits(repeats);
            at += repeats;
        }
    }
}

void TUtf8ColumnWalk::Finish() noexcept {
    for (std::size_t i = 0; i < heldSize_; ++i) Unit(1, 1);
    heldSize_ = 0;
}
