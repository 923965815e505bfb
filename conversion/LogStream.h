// The one driver of the conversion: cuts a text into lines, runs the rules
// over them and writes the output lines, each followed by the caller's line
// end, into the caller's output. The text may come whole or in pieces of any
// size; in pieces, nothing of it is held beyond the parts of one line that
// the rules need (see TLogConverter), so a stream of any size converts in
// bounded memory.
//
//   ConvertText(bytes, options, "\n", out)     a whole text (the panes)
//   TLogStream s(options, width, "\r\n", out);  a stream (the command line):
//   s.Take(piece) ...; s.Finish();
//
// The output `out` is anything with Append(std::string_view) and
// Append(char). It may also have
//   AppendPiece(bytes, readable): bytes lies in a buffer that can be read for
//       `readable` bytes from bytes.data(), so it may copy more than it keeps;
//   StartLine(size): called before each line with its size (line end not
//       counted), so that a line can be made at its size at once;
//   EndLine(lineEnd): called at the end of every line instead of
//       Append(lineEnd).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/LineSplit.h"
#include "conversion/LogConverter.h"
#include "conversion/NameWidth.h"

inline constexpr std::string_view kCrLf{"\r\n", 2};  // after each line of a file
inline constexpr std::string_view kLf{"\n", 1};      // after each line of a pane

struct [[nodiscard]] TStreamResult {
    bool NoData = false;    // the input had no lines: the notice was written
    int ReadBackError = 0;  // the errno of a failed TReadBack; the output is then incomplete
};

template <class Out>
class TLogStream {
public:
    // measuredWidth: with names not shortened, W as measured over the whole
    // input beforehand; ignored when names are shortened. readBack: see
    // TReadBack; offsets count from the first byte given to Take().
    // setAside: see TSetAside, for a stream without readBack.
    TLogStream(const TConvertOptions& options, std::size_t measuredWidth, std::string_view lineEnd, Out& out,
               TReadBack readBack = {}, TSetAsideMaker setAside = {})
        : converter_(options, measuredWidth, std::move(readBack), std::move(setAside)),
          encoding_(options.Encoding),
          lineEnd_(lineEnd),
          lineEndIs_(lineEnd == kCrLf ? TLineEnd::CrLf
                     : lineEnd == kLf ? TLineEnd::Lf
                                      : TLineEnd::Other),
          out_(out) {}
    TLogStream(const TLogStream&) = delete;
    TLogStream& operator=(const TLogStream&) = delete;

    // The next piece of the text; it need not be kept after the call.
    void Take(std::string_view piece) {
        if (piece.empty()) return;
        anyLine_ = true;
        pieceBegin_ = piece.data();
        pieceEnd_ = piece.data() + piece.size();
        pieceOffset_ = taken_;
        taken_ += piece.size();
        cutter_.Take(piece, *this);
    }

    // One whole line, for a caller that holds lines rather than text.
    void TakeLine(std::string_view line) {
        anyLine_ = true;
        pieceEnd_ = line.data() + line.size();
        Line(line);
    }

    // Call once, after the last piece or line.
    TStreamResult Finish() {
        cutter_.Finish(*this);
        TStreamResult result;
        if (!anyLine_) {
            const std::string_view notice = NoDataNotice(encoding_);
            if constexpr (requires { out_.StartLine(std::size_t{}); }) out_.StartLine(notice.size());
            out_.Append(notice);
            EndLine();
            result.NoData = true;
        }
        result.ReadBackError = converter_.ReadBackError();
        return result;
    }

private:
    friend class TPieceCutter;

    enum class TLineEnd { CrLf, Lf, Other };

    // Every line of a run is followed by its break within the run. An empty
    // line is a speaker line without the marker: it leaves no pending name,
    // whatever came before, so a run of them is taken as one.
    void Lines(std::string_view run) {
        // Locals: the output writes bytes through char pointers, which could
        // alias the members, so the members would be reloaded every line.
        const char* const runEnd = run.data() + run.size();
        const char* const readableEnd = pieceEnd_;
        const TLineEnd lineEndIs = lineEndIs_;
        // A function object rather than a lambda, so that its call can be
        // marked always inline in the standard attribute syntax.
        struct TRunLine {
            TLogStream* Stream;
            const char* RunEnd;
            const char* ReadableEnd;
            TLineEnd LineEndIs;
            [[gnu::always_inline]] void operator()(std::string_view line) const {
                Stream->RunLine(line, RunEnd, ReadableEnd, LineEndIs);
            }
        };
        ForEachLineOnceEmpty(run, TRunLine{this, runEnd, readableEnd, lineEndIs});
    }

    [[gnu::always_inline]] void RunLine(std::string_view line, const char* runEnd, const char* readableEnd,
                                        TLineEnd lineEndIs) {
        if constexpr (requires { out_.EndLine(lineEnd_); }) {
            Line(line);
        } else {
            if (!IsMessageLine(line)) {
                converter_.TakeSpeakerLine(line);
                return;
            }
            // Where the line's own break is the line end written, the line
            // goes out with its break in one piece.
            const char* const brk = line.data() + line.size();
            const bool sameEnd = lineEndIs == TLineEnd::CrLf ? brk[0] == '\r' && brk + 1 < runEnd && brk[1] == '\n'
                                 : lineEndIs == TLineEnd::Lf ? brk[0] == '\n'
                                                             : false;
            if constexpr (requires { out_.StartLine(std::size_t{}); })
                out_.StartLine(static_cast<std::size_t>(converter_.PrefixSize()) + line.size());
            converter_.WritePrefix(out_);
            const std::string_view bytes(line.data(),
                                         line.size() + (sameEnd ? (lineEndIs == TLineEnd::CrLf ? 2 : 1) : 0));
            if constexpr (requires { out_.AppendPiece(bytes, std::size_t{}); })
                out_.AppendPiece(bytes, static_cast<std::size_t>(readableEnd - line.data()));
            else
                out_.Append(bytes);
            if (!sameEnd) out_.Append(lineEnd_);
        }
    }

    void Line(std::string_view line) {
        if (!IsMessageLine(line)) {
            converter_.TakeSpeakerLine(line);
            return;
        }
        if constexpr (requires { out_.StartLine(std::size_t{}); })
            out_.StartLine(static_cast<std::size_t>(converter_.PrefixSize()) + line.size());
        converter_.WritePrefix(out_);
        if constexpr (requires { out_.AppendPiece(line, std::size_t{}); })
            out_.AppendPiece(line, static_cast<std::size_t>(pieceEnd_ - line.data()));
        else
            out_.Append(line);
        EndLine();
    }

    // A line that crosses pieces: a message line streams straight through;
    // of a speaker line the converter keeps what the rules need.
    void Begin(std::string_view part) {
        openIsMessage_ = part.front() == ' ';
        if (openIsMessage_) {
            if constexpr (requires { out_.StartLine(std::size_t{}); })
                out_.StartLine(static_cast<std::size_t>(converter_.PrefixSize()) + part.size());
            converter_.WritePrefix(out_);
            out_.Append(part);
        } else {
            converter_.BeginSpeakerLine(part, pieceOffset_ + static_cast<std::uint64_t>(part.data() - pieceBegin_));
        }
    }
    void More(std::string_view part) {
        if (openIsMessage_)
            out_.Append(part);
        else
            converter_.MoreSpeakerLine(part);
    }
    void End() {
        if (openIsMessage_)
            EndLine();
        else
            converter_.EndSpeakerLine();
    }

    void EndLine() {
        if constexpr (requires { out_.EndLine(lineEnd_); })
            out_.EndLine(lineEnd_);
        else
            out_.Append(lineEnd_);
    }

    TLogConverter converter_;
    TEncoding encoding_;
    TPieceCutter cutter_;
    std::string_view lineEnd_;
    TLineEnd lineEndIs_;
    Out& out_;
    bool anyLine_ = false;
    bool openIsMessage_ = false;
    const char* pieceBegin_ = nullptr;
    const char* pieceEnd_ = nullptr;  // how far the current lines' bytes can be read
    std::uint64_t pieceOffset_ = 0;   // where the current piece starts in the input
    std::uint64_t taken_ = 0;
};

// Converts a whole text in memory: measures it when names are not shortened,
// then converts it. A pane: ConvertText(bytes, options, kLf, out).
template <class Out>
TStreamResult ConvertText(std::string_view text, const TConvertOptions& options, std::string_view lineEnd, Out& out) {
    const std::size_t width = TLogConverter::NeedsMeasure(options) ? MeasureNameWidth(text, options.Encoding) : 0;
    TLogStream<Out> stream(options, width, lineEnd, out);
    stream.Take(text);
    return stream.Finish();
}

// Appends the output to a string.
struct TStringOut {
    std::string& Bytes;
    void Append(std::string_view bytes) { Bytes.append(bytes); }
    void Append(char byte) { Bytes.push_back(byte); }
};

// Counts the output without keeping it, so that a caller can learn its size
// before it builds it: bytes (line ends included) and lines.
struct TCountOut {
    std::uint64_t Bytes = 0;
    std::uint64_t Lines = 0;
    void Append(std::string_view bytes) { Bytes += bytes.size(); }
    void Append(char) { ++Bytes; }
    void EndLine(std::string_view lineEnd) {
        Bytes += lineEnd.size();
        ++Lines;
    }
};
