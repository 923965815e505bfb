#include "document/TextSearch.h"

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "document/DocumentText.h"

namespace {

constexpr char16_t Fold(char16_t unit) noexcept {
    if (unit >= u'A' && unit <= u'Z') return static_cast<char16_t>(unit + 0x20);
    if (unit >= u'\uFF21' && unit <= u'\uFF3A') return static_cast<char16_t>(unit + 0x20);  // Ａ-Ｚ
    return unit;
}

void FoldAll(std::u16string& text) {
    for (char16_t& unit : text) unit = Fold(unit);
}

// Matches of a needle (already folded when case is ignored) in a haystack
// (folded the same way): the first at or after `from`, or the last that
// ends at or before `to`.
class TNeedle {
public:
    explicit TNeedle(const TFindQuery& query) : text_(query.Text), fold_(!query.MatchCase) {
        if (fold_) FoldAll(text_);
    }
    bool Empty() const { return text_.empty(); }
    std::size_t Size() const { return text_.size(); }
    bool Folds() const { return fold_; }

    std::optional<std::size_t> First(std::u16string_view hay, std::size_t from) const {
        if (from > hay.size() || hay.size() - from < text_.size()) return std::nullopt;
        const std::size_t found = hay.find(text_, from);
        if (found == std::u16string_view::npos) return std::nullopt;
        return found;
    }
    std::optional<std::size_t> Last(std::u16string_view hay, std::size_t to) const {
        to = std::min(to, hay.size());
        if (to < text_.size()) return std::nullopt;
        const std::u16string_view part = hay.substr(0, to);
        const std::size_t found = part.rfind(text_);
        if (found == std::u16string_view::npos) return std::nullopt;
        return found;
    }

private:
    std::u16string text_;
    bool fold_;
};

// The view's text folded when case is ignored: the text pane's own text is
// copied only then.
std::u16string_view Haystack(std::u16string_view text, const TNeedle& needle, std::u16string& folded) {
    if (!needle.Folds()) return text;
    folded.assign(text);
    FoldAll(folded);
    return folded;
}

}  // namespace

std::optional<TTextMatch> FindInText(std::u16string_view text, std::size_t from, const TFindQuery& query,
                                     TFindDirection direction) {
    const TNeedle needle(query);
    if (needle.Empty()) return std::nullopt;
    std::u16string folded;
    const std::u16string_view hay = Haystack(text, needle, folded);
    from = std::min(from, hay.size());
    if (direction == TFindDirection::Forward) {
        if (const auto at = needle.First(hay, from)) return TTextMatch{*at, needle.Size(), false};
        if (const auto at = needle.First(hay, 0)) return TTextMatch{*at, needle.Size(), true};
    } else {
        if (const auto at = needle.Last(hay, from)) return TTextMatch{*at, needle.Size(), false};
        if (const auto at = needle.Last(hay, hay.size())) return TTextMatch{*at, needle.Size(), true};
    }
    return std::nullopt;
}

namespace {

// A line is decoded and searched in parts of about this many bytes, so that
// a line of a gigabyte costs no more memory than a short one; parts overlap
// by the most bytes a match can take.
constexpr std::size_t kPartBytes = std::size_t{1} << 20;
constexpr std::size_t kReach = std::size_t{4} << 10;

// Searches kept lines for one query, decoding each part of a line into a
// buffer it reuses.
class TLineSearcher {
public:
    // `stop` is read between lines and parts of a long line.
    TLineSearcher(const TTextLines& lines, const TFindQuery& query, std::function<bool()> stop,
                  std::atomic<std::size_t>* scanned)
        : lines_(lines), needle_(query), stop_(std::move(stop)), scanned_(scanned) {
        // A unit of the needle takes at most 3 bytes (UTF-8) or 2 (code page
        // 932); a pair of units at most 4.
        overlap_ = 3 * needle_.Size() + 8;
        part_ = std::max(kPartBytes, 2 * (overlap_ + kReach));
    }

    bool Empty() const { return needle_.Empty(); }
    bool Stopped() const { return stopped_; }

    // The first match in lines [first, last] that starts at or after `from`
    // in the first line.
    std::optional<TLinesMatch> Forward(std::size_t first, std::size_t last, std::size_t from) {
        std::optional<TLinesMatch> result;
        lines_.VisitLines(first, [&](std::size_t line, std::string_view bytes) {
            if (Stop()) return false;
            if (const auto match = FirstIn(line, bytes, line == first ? from : 0)) {
                result = match;
                return false;
            }
            return line < last;
        });
        return result;
    }

    // The last match in lines [first, last] that ends at or before `to` in
    // the last line. Walks blocks of lines backward, each forward.
    std::optional<TLinesMatch> Backward(std::size_t first, std::size_t last, std::size_t to) {
        constexpr std::size_t kBlock = TTextLines::kLinesPerMark;
        std::size_t end = last + 1;  // lines [begin, end) of the block
        while (end > first) {
            const std::size_t begin = std::max(first, end > kBlock ? end - kBlock : 0);
            std::optional<TLinesMatch> result;
            lines_.VisitLines(begin, [&](std::size_t line, std::string_view bytes) {
                if (Stop()) return false;
                const std::size_t limit = line == last ? to : bytes.size();
                if (const auto match = LastIn(line, bytes, limit)) result = match;
                return line + 1 < end;
            });
            if (stopped_) return std::nullopt;
            if (result) return result;
            end = begin;
        }
        return std::nullopt;
    }

private:
    bool Stop() {
        if (stop_()) stopped_ = true;
        return stopped_;
    }

    // The end of the part starting at `start`: the line's end, or a place
    // where a character starts about a part's length on.
    std::size_t PartEnd(std::string_view bytes, std::size_t start) const {
        if (bytes.size() - start <= part_) return bytes.size();
        return CharStartBefore(bytes, start + part_, lines_.Encoding(), kReach);
    }

    // Decodes a part into the buffer, folded when case is ignored.
    std::u16string_view Decode(std::string_view part) {
        buffer_.resize(MaxViewUnits(part.size()));
        char16_t* end = DecodeViewText(part, lines_.Encoding(), TViewBreaks::Lf, buffer_.data());
        buffer_.resize(static_cast<std::size_t>(end - buffer_.data()));
        if (needle_.Folds()) FoldAll(buffer_);
        if (scanned_ != nullptr) scanned_->fetch_add(part.size(), std::memory_order_relaxed);
        return buffer_;
    }

    // The bytes of a part where the units `unit` and `unit + length` of its
    // text start.
    std::pair<std::size_t, std::size_t> BytesOf(std::string_view bytes, std::size_t start, std::size_t unit,
                                                std::size_t length) const {
        std::size_t units = 0;
        std::size_t at = start;
        while (units < unit && at < bytes.size()) {
            const TCharStep step = StepChar(bytes, at, lines_.Encoding());
            units += step.Units;
            at += step.Bytes;
        }
        const std::size_t from = at;
        while (units < unit + length && at < bytes.size()) {
            const TCharStep step = StepChar(bytes, at, lines_.Encoding());
            units += step.Units;
            at += step.Bytes;
        }
        return {from, at};
    }

    std::optional<TLinesMatch> FirstIn(std::size_t line, std::string_view bytes, std::size_t from) {
        from = std::min(from, bytes.size());
        std::size_t start = CharStartBefore(bytes, from, lines_.Encoding(), kReach);
        for (;;) {
            const std::size_t end = PartEnd(bytes, start);
            const std::u16string_view text = Decode(bytes.substr(start, end - start));
            for (std::size_t unit = 0;;) {
                const auto found = needle_.First(text, unit);
                if (!found) break;
                const auto [matchStart, matchEnd] = BytesOf(bytes, start, *found, needle_.Size());
                if (matchStart >= from) return TLinesMatch{{line, matchStart}, {line, matchEnd}, false};
                unit = *found + 1;
            }
            if (end == bytes.size() || Stop()) return std::nullopt;
            start = CharStartBefore(bytes, end - overlap_, lines_.Encoding(), kReach);
        }
    }

    std::optional<TLinesMatch> LastIn(std::size_t line, std::string_view bytes, std::size_t to) {
        to = std::min(to, bytes.size());
        if (bytes.size() <= part_) {
            const std::u16string_view text = Decode(bytes.substr(0, to));
            const auto found = needle_.Last(text, text.size());
            if (!found) return std::nullopt;
            const auto [matchStart, matchEnd] = BytesOf(bytes, 0, *found, needle_.Size());
            return TLinesMatch{{line, matchStart}, {line, matchEnd}, false};
        }
        // A long line: parts from the end back, each searched for its last
        // match.
        std::size_t end = to;
        for (;;) {
            const std::size_t start = end > part_ ? CharStartBefore(bytes, end - part_, lines_.Encoding(), kReach) : 0;
            const std::u16string_view text = Decode(bytes.substr(start, end - start));
            if (const auto found = needle_.Last(text, text.size())) {
                const auto [matchStart, matchEnd] = BytesOf(bytes, start, *found, needle_.Size());
                return TLinesMatch{{line, matchStart}, {line, matchEnd}, false};
            }
            if (start == 0 || Stop()) return std::nullopt;
            // The next part ends where a match that crosses this part's
            // start would end at the latest.
            end = start;
            while (end < to && end < start + overlap_) end += StepChar(bytes, end, lines_.Encoding()).Bytes;
        }
    }

    const TTextLines& lines_;
    TNeedle needle_;
    std::function<bool()> stop_;
    std::atomic<std::size_t>* scanned_;
    std::size_t overlap_ = 0;
    std::size_t part_ = kPartBytes;
    std::u16string buffer_;
    bool stopped_ = false;
};

// A search over many lines runs in parts on several threads, each part
// lines [a, b] with a searcher of its own: decoding is most of the work, and
// a gigabyte takes seconds on one core. Forward, the first part that has a
// match answers, and the parts after it stop; backward, the last.
constexpr std::size_t kLinesPerThread = std::size_t{1} << 16;
constexpr std::size_t kMostThreads = 8;

std::optional<TLinesMatch> SearchLines(const TTextLines& lines, const TFindQuery& query, std::size_t first,
                                       std::size_t last, std::size_t edge, TFindDirection direction,
                                       const std::atomic<bool>* stop, std::atomic<std::size_t>* scanned,
                                       bool& stopped) {
    const bool forward = direction == TFindDirection::Forward;
    const std::size_t count = last - first + 1;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts = std::clamp(count / kLinesPerThread, std::size_t{1}, std::min(cores, kMostThreads));
    // Forward: the lowest part found so far (parts above it stop);
    // backward: one past the highest (parts below it stop).
    std::atomic<std::size_t> settled{forward ? parts : 0};
    const auto userStop = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
    std::vector<std::optional<TLinesMatch>> found(parts);
    const auto run = [&](std::size_t part) {
        const std::size_t a = first + count * part / parts;
        const std::size_t b = first + count * (part + 1) / parts - 1;
        TLineSearcher searcher(
            lines, query,
            [&, part] {
                const std::size_t now = settled.load(std::memory_order_relaxed);
                return userStop() || (forward ? now < part : now > part + 1);
            },
            scanned);
        found[part] = forward ? searcher.Forward(a, b, a == first ? edge : 0)
                              : searcher.Backward(a, b, b == last ? edge : lines.LineBytes(b).size());
        if (!found[part]) return;
        if (forward) {
            for (std::size_t now = settled.load(); part < now && !settled.compare_exchange_weak(now, part);) {}
        } else {
            for (std::size_t now = settled.load(); part + 1 > now && !settled.compare_exchange_weak(now, part + 1);) {}
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t part = 1; part < parts; ++part) threads.emplace_back(run, part);
    run(0);
    for (std::thread& thread : threads) thread.join();
    if (userStop()) {
        stopped = true;
        return std::nullopt;
    }
    if (forward) {
        for (const auto& match : found)
            if (match) return match;
    } else {
        for (auto match = found.rbegin(); match != found.rend(); ++match)
            if (*match) return *match;
    }
    return std::nullopt;
}

}  // namespace

TLinesFind FindInLines(const TTextLines& lines, TTextPlace from, const TFindQuery& query, TFindDirection direction,
                       const std::atomic<bool>* stop, std::atomic<std::size_t>* scanned) {
    if (query.Text.empty()) return {};
    const std::size_t lastLine = lines.Count() - 1;
    from.Line = std::min(from.Line, lastLine);
    bool stopped = false;
    bool wrapped = false;
    std::optional<TLinesMatch> match;
    if (direction == TFindDirection::Forward) {
        match = SearchLines(lines, query, from.Line, lastLine, from.Byte, direction, stop, scanned, stopped);
        if (!match && !stopped) {
            wrapped = true;
            match = SearchLines(lines, query, 0, from.Line, 0, direction, stop, scanned, stopped);
        }
    } else {
        match = SearchLines(lines, query, 0, from.Line, from.Byte, direction, stop, scanned, stopped);
        if (!match && !stopped) {
            wrapped = true;
            match = SearchLines(lines, query, from.Line, lastLine, lines.LineBytes(lastLine).size(), direction, stop,
                                scanned, stopped);
        }
    }
    if (stopped) return {TFindOutcome::Stopped, {}};
    if (!match) return {};
    match->Wrapped = wrapped;
    return {TFindOutcome::Found, *match};
}

std::optional<std::size_t> LineToGoTo(std::u16string_view typed, std::size_t count) {
    while (!typed.empty() && (typed.front() == u' ' || typed.front() == u'\u3000')) typed.remove_prefix(1);
    while (!typed.empty() && (typed.back() == u' ' || typed.back() == u'\u3000')) typed.remove_suffix(1);
    if (typed.empty() || typed.size() > 20) return std::nullopt;
    std::size_t number = 0;
    for (const char16_t unit : typed) {
        int digit = -1;
        if (unit >= u'0' && unit <= u'9') digit = unit - u'0';
        if (unit >= u'\uFF10' && unit <= u'\uFF19') digit = unit - u'\uFF10';
        if (digit < 0) return std::nullopt;
        if (number > (SIZE_MAX - 9) / 10) return std::nullopt;
        number = number * 10 + static_cast<std::size_t>(digit);
    }
    if (number < 1 || number > count) return std::nullopt;
    return number - 1;
}

namespace {
std::u16string Digits(std::size_t number) {
    const std::string ascii = std::to_string(number);
    return {ascii.begin(), ascii.end()};
}
}  // namespace

std::u16string LineOutOfRangeText(std::size_t count) {
    return u"1 から " + Digits(count) + u" までの行番号を入れてください";
}

std::u16string CaretPlaceText(std::size_t line, std::size_t column) {
    return Digits(line + 1) + u" 行 " + Digits(column + 1) + u" 桁";
}

std::size_t ColumnOfUnit(std::u16string_view line, std::size_t unit) {
    unit = std::min(unit, line.size());
    std::size_t column = 0;
    for (std::size_t i = 0; i < unit; ++i)
        if (!(line[i] >= 0xDC00 && line[i] <= 0xDFFF && i > 0 && line[i - 1] >= 0xD800 && line[i - 1] <= 0xDBFF))
            ++column;
    return column;
}

std::size_t ColumnOfByte(std::string_view line, std::size_t byte, TEncoding encoding) {
    byte = std::min(byte, line.size());
    if (line.size() > kCountedLineBytes) return byte;
    std::size_t column = 0;
    for (std::size_t at = 0; at < byte; ++column) at += StepChar(line, at, encoding).Bytes;
    return column;
}
