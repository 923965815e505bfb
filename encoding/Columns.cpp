#include "Columns.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "Cp932Tables.h"
#include "Utf8.h"

namespace {

#include "UnicodeWidthTable.inc"

// The columns of one unit of UTF-8 text.
unsigned UnitColumns(const TUtf8Unit& unit) noexcept { return unit.Valid ? CharColumns(unit.Char) : 1; }

}  // namespace

const char* UnicodeWidthVersion() noexcept { return kUnicodeWidthVersion; }

unsigned CharColumns(char32_t c) noexcept {
    if (c < 0x80) return 1;  // ASCII, controls and NUL included: one byte in code page 932
    if (const unsigned bytes = Cp932Size(c)) return bytes;
    const auto* const end = std::end(kUnicodeWidthRanges);
    const auto* const range = std::upper_bound(std::begin(kUnicodeWidthRanges), end, c,
                                               [](char32_t x, const TColumnRange& r) { return x < r.First; });
    if (range == std::begin(kUnicodeWidthRanges)) return 1;
    const TColumnRange& found = *(range - 1);
    return c <= found.Last ? found.Columns : 1;
}

std::size_t Utf8Columns(std::string_view text) noexcept {
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto b = static_cast<unsigned char>(text[at]);
        if (b < 0x80) {
            ++columns;
            ++at;
            continue;
        }
        const TUtf8Unit unit = DecodeUtf8Unit(text, at);
        columns += UnitColumns(unit);
        at += unit.Size;
    }
    return columns;
}

TColumnCut CutToColumns(std::string_view text, std::size_t width) noexcept {
    TColumnCut cut;
    if (width == 0) return cut;
    std::size_t at = 0;
    while (at < text.size()) {
        // One cluster: a unit and the units of no width after it.
        const TUtf8Unit first = DecodeUtf8Unit(text, at);
        const unsigned columns = UnitColumns(first);
        std::size_t end = at + first.Size;
        while (end < text.size()) {
            const TUtf8Unit next = DecodeUtf8Unit(text, end);
            if (UnitColumns(next) != 0) break;
            end += next.Size;
        }
        if (cut.Columns + columns > width) {
            cut.Split = columns == 2 && cut.Columns + 1 == width;
            return cut;
        }
        cut.Columns += columns;
        cut.Bytes = end;
        at = end;
    }
    return cut;
}

TColumnTail LastColumns(std::string_view text, std::size_t columns) noexcept {
    TColumnTail tail{text.size(), false};
    std::size_t taken = 0;
    while (tail.From > 0) {
        // One cluster, read backwards: units of no width, then the unit they
        // belong to (none when the text starts with them).
        std::size_t start = tail.From;
        unsigned width = 0;
        while (start > 0) {
            const TUtf8Unit unit = DecodeUtf8UnitBefore(text, start);
            start -= unit.Size;
            width = UnitColumns(unit);
            if (width != 0) break;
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

void AppendUtf8NameField(std::string& out, std::string_view name, std::size_t width, char separator) {
    const TColumnCut cut = CutToColumns(name, width);
    out.append(name.substr(0, cut.Bytes));
    if (cut.Bytes == name.size() && cut.Columns < width)
        out.append(width - cut.Columns, ' ');
    else if (cut.Split)
        out.push_back(separator);
}

void AppendUtf8TimeField(std::string& out, std::string_view line) {
    const TColumnTail tail = LastColumns(line, kTimeFieldColumns);
    if (tail.Split) out.push_back(' ');
    out.append(line.substr(tail.From));
}

void TUtf8ColumnWalk::Unit(std::size_t size, unsigned columns) noexcept {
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
            Unit(1, 1);
            ++at;
            continue;
        }
        const std::string_view rest = part.substr(at);
        if (rest.size() < 4 && IsIncompleteUtf8(rest)) {
            std::copy(rest.begin(), rest.end(), held_);
            heldSize_ = rest.size();
            return;
        }
        const TUtf8Unit unit = DecodeUtf8Unit(part, at);
        Unit(unit.Size, UnitColumns(unit));
        at += unit.Size;
    }
}

void TUtf8ColumnWalk::Finish() noexcept {
    for (std::size_t i = 0; i < heldSize_; ++i) Unit(1, 1);
    heldSize_ = 0;
}
