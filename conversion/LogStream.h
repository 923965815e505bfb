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
// An output with AppendPiece and neither StartLine nor EndLine gets the
// lines of a run gathered in the driver's buffer (WriteRun) and handed on in
// Appends of up to 64 KiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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
        if constexpr (kWritesRuns) {
            if (lineEndIs_ != TLineEnd::Other && converter_.HoldsNarrowFields()) {
                WriteRun(run);
                return;
            }
        }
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

    // The outputs that copy pieces by fixed-size moves (AppendPiece) get
    // runs of lines written by WriteRun into a buffer of the stream's, handed
    // on in one Append; an output that counts its lines (EndLine) or sizes
    // them (StartLine) gets every line through Line.
    static constexpr bool kCountsLines = requires(Out & o) { o.EndLine(std::string_view{}); };
    static constexpr bool kSizesLines = requires(Out & o) { o.StartLine(std::size_t{}); };
    static constexpr bool kCopiesPieces = requires(Out & o) { o.AppendPiece(std::string_view{}, std::size_t{}); };
    static constexpr bool kWritesRuns = kCopiesPieces && !kCountsLines && !kSizesLines;

    // Where WriteRun writes: its buffer, the place in it and its end.
    struct TRoom {
        char* Begin;
        char* At;
        char* End;
    };
    static constexpr std::size_t kBufferBytes = std::size_t{64} << 10;
    // What a message line may write past its bytes: its fixed moves of 64
    // bytes (the prefix) and 128 (the line).
    static constexpr std::size_t kSlack = 128;

    TRoom OpenRoom() {
        if (!buffer_) buffer_.reset(new char[kBufferBytes]);
        return {buffer_.get(), buffer_.get(), buffer_.get() + kBufferBytes};
    }
    void CloseRoom(const TRoom& room) {
        if (room.At != room.Begin)
            out_.Append(std::string_view(room.Begin, static_cast<std::size_t>(room.At - room.Begin)));
    }

    // Copies size bytes from `from`, which can be read for `readable` bytes,
    // to `to`, which can take 64 bytes: a short piece as one fixed 64-byte
    // move, which costs no branch on its length.
    [[gnu::always_inline]] static void CopyPiece(char* to, const char* from, std::size_t size, std::size_t readable) {
        if (size <= 64 && readable >= 64)
            std::memcpy(to, from, 64);
        else
            std::memcpy(to, from, size);
    }

    // Copies a line of size bytes from `from`, which can be read for
    // `readable` bytes, to `to`, which can take kSlack bytes past the line:
    // one fixed move of 128 bytes for the lines of up to 128, so that a
    // log's lines a little longer or shorter than 64 bytes, which come in any
    // order, cost no branch between the two.
    [[gnu::always_inline]] static void CopyLine(char* to, const char* from, std::size_t size, std::size_t readable) {
        if (size <= kSlack && readable >= kSlack)
            std::memcpy(to, from, kSlack);
        else
            std::memcpy(to, from, size);
    }

    // The lines of a run, as Lines would write them, with what the lines
    // need held in locals and the output written through a pointer: the
    // blank prefix, the room and the place in it. Cut as
    // TLineCutter::CutOnceEmpty cuts (a run of empty lines does what its
    // first does); speaker lines go to the converter.
    void WriteRun(std::string_view run) {
        const char* const begin = run.data();
        const std::size_t size = run.size();
        const char* const runEnd = begin + size;
        const char* const readableEnd = pieceEnd_;
        const TLineEnd lineEndIs = lineEndIs_;
        const bool crLf = lineEndIs == TLineEnd::CrLf;
        const std::size_t lineEndSize = crLf ? 2 : 1;
        // Two bytes, written whole: an LF's second is written over.
        const char lineEnd[2] = {crLf ? '\r' : '\n', '\n'};
        const TLogConverter::TNarrowPrefix blank = converter_.BlankPrefix();
        // A speaker line came last: the next message line takes N, if any,
        // from the converter; otherwise it takes B.
        bool named = true;
        TRoom room = OpenRoom();
        std::size_t lineStart = 0;
        bool inEmptyRun = false;
        for (std::size_t block = 0; block < size; block += 64) {
            const bool afterCr = block > 0 && begin[block - 1] == '\r';
            line_split_detail::TBreakMasks masks;
            if (block + 64 <= size) {
                masks = line_split_detail::BreakMasks64(begin + block, afterCr);
            } else {
                char tail[64] = {};
                std::memcpy(tail, begin + block, size - block);
                masks = line_split_detail::BreakMasks64(tail, afterCr);
                masks.Breaks &= (std::uint64_t{1} << (size - block)) - 1;
            }
            std::uint64_t mask = masks.Breaks;
            if (inEmptyRun) {
                // The run of bare breaks goes on from the last block.
                const std::uint64_t notBreaks = ~masks.Any;
                if (notBreaks == 0) continue;
                const auto from = static_cast<unsigned>(std::countr_zero(notBreaks));
                lineStart = block + from;
                mask &= ~std::uint64_t{0} << from;
                inEmptyRun = false;
            }
            while (mask != 0) {
                const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(mask));
                mask &= mask - 1;
                const char* const line = begin + lineStart;
                const std::size_t length = at - lineStart;
                // Without branches, as in TLineCutter: a break at the run's
                // end is taken to be followed by itself, never an LF.
                const char after = begin[at + 1 < size ? at + 1 : at];
                const bool crLfHere = (begin[at] == '\r') & (after == '\n');
                lineStart = at + 1 + static_cast<std::size_t>(crLfHere);
                if (length == 0) {
                    // An empty line is a speaker line without the marker;
                    // the lines up to the next byte that is not a break are
                    // empty too and do the same.
                    converter_.TakeSpeakerLine(std::string_view(line, 0));
                    named = true;
                    const std::uint64_t notBreaks = ~masks.Any & (~std::uint64_t{0} << (at - block));
                    if (notBreaks == 0) {
                        inEmptyRun = true;
                        break;
                    }
                    const auto from = static_cast<unsigned>(std::countr_zero(notBreaks));
                    lineStart = block + from;
                    mask &= ~std::uint64_t{0} << from;
                    continue;
                }
                if (line[0] != ' ') {
                    converter_.TakeSpeakerLine(std::string_view(line, length),
                                               static_cast<std::size_t>(readableEnd - line));
                    named = true;
                    continue;
                }
                TLogConverter::TNarrowPrefix prefix = blank;
                if (named) {
                    named = false;
                    if (converter_.HoldsWideField()) {
                        // A field written in parts goes out through the output.
                        CloseRoom(room);
                        RunLine(std::string_view(line, length), runEnd, readableEnd, lineEndIs);
                        room = OpenRoom();
                        continue;
                    }
                    prefix = converter_.TakeNarrowPrefix();
                }
                // The line end is written over the line's own break whatever
                // that is, rather than after a test of it: the same bytes when
                // it is the one written, and no branch on a log whose breaks
                // are mixed.
                const std::size_t need = prefix.Size + length + lineEndSize + kSlack;
                if (static_cast<std::size_t>(room.End - room.At) < need) {
                    CloseRoom(room);
                    if (need > kBufferBytes) {
                        // Longer than the buffer: straight to the output.
                        out_.Append(std::string_view(prefix.Bytes, prefix.Size));
                        out_.Append(std::string_view(line, length));
                        out_.Append(lineEnd_);
                        room = OpenRoom();
                        continue;
                    }
                    room = OpenRoom();
                }
                char* to = room.At;
                CopyPiece(to, prefix.Bytes, prefix.Size, prefix.Readable);
                to += prefix.Size;
                CopyLine(to, line, length, static_cast<std::size_t>(readableEnd - line));
                to += length;
                std::memcpy(to, lineEnd, 2);
                room.At = to + lineEndSize;
            }
        }
        CloseRoom(room);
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
    std::unique_ptr<char[]> buffer_;  // WriteRun's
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
