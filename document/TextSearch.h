// Find in a pane's text, for both windows: over a text pane's UTF-16 text,
// and over kept lines (TTextLines) decoded line by line as the big pane
// decodes them, never the whole text at once. Characters match as they are
// shown: full- and half-width forms are different characters, and only the
// case of Latin letters can be ignored (A-Z with a-z, and the full-width
// Ａ-Ｚ with ａ-ｚ, each within its own width). A match never crosses a line
// break: the find field holds one line.
//
// The rules of the find bar's words and of going to a line are here too,
// so that a Win32 window says the same.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "document/TextLines.h"

struct TFindQuery {
    std::u16string Text;
    bool MatchCase = false;
};

enum class TFindDirection { Forward, Backward };

// A match in a UTF-16 text: where it starts and how many units it has, and
// whether the search went past the text's end (or start) to find it.
struct TTextMatch {
    std::size_t Start = 0;
    std::size_t Length = 0;
    bool Wrapped = false;
    friend bool operator==(const TTextMatch&, const TTextMatch&) = default;
};

// Forward: the first match that starts at or after `from`, else (wrapping)
// the first in the text. Backward: the last match that ends at or before
// `from`, else (wrapping) the last in the text. Nothing for an empty query
// or no match at all.
std::optional<TTextMatch> FindInText(std::u16string_view text, std::size_t from, const TFindQuery& query,
                                     TFindDirection direction);

// A match in kept lines, in bytes of its line.
struct TLinesMatch {
    TTextPlace Start;
    TTextPlace End;
    bool Wrapped = false;
    friend bool operator==(const TLinesMatch&, const TLinesMatch&) = default;
};

// How a search over kept lines went.
enum class TFindOutcome { Found, NotFound, Stopped };
struct TLinesFind {
    TFindOutcome Outcome = TFindOutcome::NotFound;
    TLinesMatch Match;
};

// The same over kept lines, `from` a place in bytes. `stop`, when given, is
// read between pieces of work (Esc in the window): once set the search ends
// with Stopped. `scanned`, when given, counts the bytes looked at, for a
// progress line.
TLinesFind FindInLines(const TTextLines& lines, TTextPlace from, const TFindQuery& query, TFindDirection direction,
                       const std::atomic<bool>* stop = nullptr, std::atomic<std::size_t>* scanned = nullptr);

// The words of the find bar.
inline constexpr std::u16string_view kFindWrappedForward = u"末尾まで検索しました。先頭から続けます";
inline constexpr std::u16string_view kFindWrappedBackward = u"先頭まで検索しました。末尾から続けます";
inline constexpr std::u16string_view kFindNotFound = u"見つかりません";

// Go to a line: the typed number (1-based, half- or full-width digits,
// spaces around it allowed) as a line index, or nothing when it is not a
// number of a line of a text of `count` lines.
std::optional<std::size_t> LineToGoTo(std::u16string_view typed, std::size_t count);
// What the bar says for a refused number.
std::u16string LineOutOfRangeText(std::size_t count);

// The caret's place as a label under the pane says it: "12 行 5 桁", both
// counted from 1, the column in characters as shown (a surrogate pair is
// one).
std::u16string CaretPlaceText(std::size_t line, std::size_t column);
// The column (from 0) of a unit in a UTF-16 line: characters before it.
std::size_t ColumnOfUnit(std::u16string_view line, std::size_t unit);
// The same at a byte of a kept line. In a line of more than
// kCountedLineBytes the byte itself, as the big pane's horizontal position
// counts there: counting a line of a gigabyte at every key is too slow.
inline constexpr std::size_t kCountedLineBytes = std::size_t{4} << 10;
std::size_t ColumnOfByte(std::string_view line, std::size_t byte, TEncoding encoding);
