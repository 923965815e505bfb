// Byte-level conversion of a saved chat log into aligned two-column text.
//
// All text here is code page 932 (Shift-JIS) bytes held in std::string or
// std::string_view; every position and width counts bytes. Nothing in this
// library knows about windows, files or character sets beyond the lead-byte
// table of code page 932.
//
// ConvertLog() is the entry point for callers that hold a list of lines (the
// window). Callers that stream a large buffer (the command-line converter)
// use LogConverter directly, so that both run one implementation of the rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// An ordered list of byte-text lines, each without its line break.
using TLineList = std::vector<std::string>;

struct TConvertOptions {
    bool DropTime = true;      // leave the remark's time out of the name field
    bool ShortenNames = true;  // use the chosen width instead of measuring it
    int WidthIndex = 11;       // 0-based entry of "01".."20"; -1 = none chosen
    bool TabSeparator = true;  // TAB between the columns, else one space
};

struct TConvertResult {
    TLineList Lines;
    bool NoData = false;  // the input had no lines; Lines holds only the notice
};

// The speech marker "の発言:(" in code page 932.
inline constexpr std::string_view kSpeechMarker{"\x82\xCC\x94\xAD\x8C\xBE\x3A\x28", 8};
// The notice "変換するデータ無し" in code page 932, the only line of a result
// whose input had no lines.
inline constexpr std::string_view kNoDataNotice{
    "\x95\xCF\x8A\xB7\x82\xB7\x82\xE9\x83\x66\x81\x5B\x83\x5E\x96\xB3\x82\xB5", 18};
// How many trailing bytes of a speaker line make up its time field.
inline constexpr std::size_t kTimeFieldBytes = 10;

// True when byte k (1-based) of text is the first byte of a double-byte
// character. Looks backwards only over the run of lead-set bytes before k, so
// it never parses the text from its start. k must lie in 1..text.size().
bool IsLeadByteAt(std::string_view text, std::size_t k);

// 1-based position of the first speech marker in line, 0 when there is none.
// The marker is matched byte by byte, without regard to character boundaries.
std::size_t FindSpeechMarker(std::string_view line) noexcept;

// A message line starts with a space; every other line, the empty line
// included, is a speaker line.
inline bool IsMessageLine(std::string_view line) noexcept {
    return !line.empty() && line.front() == ' ';
}

// The conversion rules over a stream of lines. Use:
//   LogConverter c(options);
//   if (c.NeedsMeasure()) for (line : lines) c.Measure(line);
//   c.Start();
//   for (line : lines) c.Feed(line, sink);
// where sink(prefix, separator, line) receives each output line in three
// pieces, so a caller can write them straight into its own buffer.
class LogConverter {
public:
    explicit LogConverter(const TConvertOptions& options);

    // With ShortenNames off the width is one more than the longest name, so
    // every speaker line must be measured before any output is produced.
    bool NeedsMeasure() const noexcept { return !options_.ShortenNames; }
    void Measure(std::string_view line) noexcept {
        if (IsMessageLine(line)) return;
        const auto p = static_cast<long long>(FindSpeechMarker(line));
        if (p > width_) width_ = p;
    }
    // Measuring a whole text at once instead: width is what
    // MeasureNameWidth() or TNameWidthMeasure found in it (NameWidth.h), the
    // cheaper way for a caller that holds the text rather than its lines.
    void TakeMeasuredWidth(std::size_t width) noexcept {
        const auto w = static_cast<long long>(width);
        if (w > width_) width_ = w;
    }

    // Fixes the width and the continuation prefix; call once, after measuring.
    void Start();

    template <class Sink>
    void Feed(std::string_view line, Sink&& sink) {
        if (!IsMessageLine(line)) {
            TakeSpeakerLine(line);
            return;
        }
        if (!pendingName_.empty()) {
            sink(std::string_view(pendingName_), separator_, line);
            pendingName_.clear();
        } else {
            sink(std::string_view(blankPrefix_), separator_, line);
        }
    }

    char Separator() const noexcept { return separator_; }
    long long Width() const noexcept { return width_; }

private:
    void TakeSpeakerLine(std::string_view line);

    TConvertOptions options_;
    char separator_;
    long long width_ = 0;       // W; signed, as a width index of -1 gives 0
    std::string blankPrefix_;   // B: W spaces, plus the time field's width
    std::string pendingName_;   // N: waits for the remark's first text line
};

// Turns the input lines into the output lines under the given options.
// Pure: the same input and options always give the same result.
TConvertResult ConvertLog(const TLineList& input, const TConvertOptions& options);
