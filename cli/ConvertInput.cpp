#include "cli/ConvertInput.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/OutputTranscoder.h"
#include "cli/ParallelScan.h"
#include "cli/ParallelStream.h"
#include "cli/TranscodingWriter.h"
#include "conversion/LogStream.h"
#include "conversion/NameWidth.h"
#include "encoding/LogEncoding.h"
#include "encoding/Utf16Bytes.h"

namespace {

// Whether a UTF-8 byte-order mark at the start of the UTF-8 text is the
// file's mark (taken off and written again) or text: the UTF-8 form of a
// UTF-16 log, whose own mark is taken off already, starts with U+FEFF only
// when that is the text's first character.
enum class TUtf8Start : unsigned char { MayBeMark, Text };

TConvertInputResult ConvertFrom(TInputFile& input, const TCommandLine& command, TBlockWriter& out, TUtf8Start start,
                                const TOutputRestart& restart = {});

// What the first reading leaves for the conversion.
struct TFirstReading {
    std::string_view Piece;  // a first piece that settled the encoding, read once
    bool Again = false;      // the bytes read so far are read again
    bool AtEnd = false;      // the input has been read to its end
    std::size_t Width = 0;   // the measured name width
};

// The detector's answer after piece, given it in small parts: a code page
// 932 log settles in its first line, and the rest of the piece is then
// not looked at (the answer is the same whatever the parts).
std::optional<TLogEncoding> Detect(TLogEncodingDetector& detector, std::string_view piece) {
    constexpr std::size_t kPart = std::size_t{4} << 10;
    std::optional<TLogEncoding> found;
    do {
        found = detector.Take(piece.substr(0, kPart));
        piece.remove_prefix(std::min(kPart, piece.size()));
    } while (!found && !piece.empty());
    return found;
}

// A UTF-16 text made UTF-8 on its way into a stream: for a stream on one
// thread (a parallel stream takes the UTF-16 bytes itself).
template <class Stream>
class TFromUtf16 {
public:
    TFromUtf16(Stream& stream, TEncoding encoding) : stream_(stream), toUtf8_(encoding == TEncoding::Utf16Be) {}
    void Take(std::string_view bytes) {
        utf8_.clear();
        toUtf8_.Take(bytes, utf8_);
        stream_.Take(utf8_);
    }
    TStreamResult Finish() {
        utf8_.clear();
        toUtf8_.Finish(utf8_);
        stream_.Take(utf8_);
        return stream_.Finish();
    }

private:
    Stream& stream_;
    TUtf16ToUtf8 toUtf8_;
    std::string utf8_;
};

// Feeds the input into stream (a TLogStream or a TParallelStream), the
// byte-order mark of its own encoding taken off by `mark`. markBack: what is
// written into out when the input has a UTF-8 byte-order mark (empty when
// the output is in code page 932).
template <class Stream>
TFileResult Feed(TInputFile& input, const TFirstReading& first, Stream& stream, TByteOrderMarkCut& mark,
                 TBlockWriter& out, std::string_view markBack, bool setsAside, const TMappedFile* mapping = nullptr,
                 std::string_view whole = {}) {
    bool markWritten = false;
    const auto writeMark = [&] {
        if (markBack.empty() || markWritten || !mark.Found()) return;
        out.Append(markBack);
        markWritten = true;
    };
    const auto text = [&](std::string_view bytes) {
        writeMark();
        stream.Take(bytes);
    };
    const auto convert = [&](std::string_view piece) { mark.Take(piece, text); };

    if constexpr (requires { stream.TakeLasting(whole, mapping); }) {
        if (mapping != nullptr) {
            // The whole input at once, where it is mapped; what was read of
            // it before is in the mapping too.
            const auto lasting = [&](std::string_view bytes) {
                writeMark();
                stream.TakeLasting(bytes, mapping);
            };
            mark.Take(whole, lasting);
            mark.Finish(lasting);
            writeMark();
            if (const int error = stream.Finish().ReadBackError)
                return setsAside ? TInputFile::TemporaryFailure(error) : TFileResult{TFileStatus::CannotOpen, error};
            return {};
        }
    }
    if (!first.Piece.empty()) convert(first.Piece);
    if (first.Again)
        if (const TFileResult read = input.ReadAgain(convert); !read.Ok()) return read;
    if (!first.AtEnd)
        if (const TFileResult read = input.ReadRest(convert); !read.Ok()) return read;
    mark.Finish(text);
    writeMark();  // a log that is only the mark keeps it too
    // Without reading back, what failed is the temporary file put aside.
    if (const int error = stream.Finish().ReadBackError)
        return setsAside ? TInputFile::TemporaryFailure(error) : TFileResult{TFileStatus::CannotOpen, error};
    return {};
}

// How much text a piece of the parallel conversion holds: enough that a
// piece's work outweighs handing it over, small enough that a piece per
// core in flight stays within about a MiB and a half with its output. A file of two
// pieces or more takes the parallel path. MIRELO_PIECE_BYTES sets it, so
// that tests can take that path with small logs.
std::size_t PieceBytes(bool utf16 = false) {
    // UTF-16 pieces are made UTF-8 and back on their core: three buffers of
    // about their size each, so half the text.
    const std::size_t kPieceBytes = std::size_t{1} << (utf16 ? 18 : 19);
    const char* const set = std::getenv("MIRELO_PIECE_BYTES");
    if (set == nullptr) return kPieceBytes;
    const std::size_t bytes = std::strtoull(set, nullptr, 10);
    return bytes > 0 ? bytes : kPieceBytes;
}

// Threads unless --jobs says: one per core, up to 16. Each thread holds its
// pieces and their outputs, so the cap keeps the peak within 64 MiB on a
// machine of any size; and a big log is bound by memory long before that
// (on 15 cores a 100 MB log is no faster on 15 threads than on 8).
constexpr unsigned kMostDefaultThreads = 16;

unsigned Threads(const TCommandLine& command) {
    if (command.Jobs != 0) return command.Jobs;
    return std::clamp(std::thread::hardware_concurrency(), 1U, kMostDefaultThreads);
}

// Whether the input is converted on every core: a regular file of two
// pieces or more; a pipe and a small file take one stream.
bool TakesCores(const TInputFile& input, const TCommandLine& command) {
    return Threads(command) > 1 && input.SizeHint() >= 2 * static_cast<std::uint64_t>(PieceBytes());
}

// What a conversion gives besides its bytes.
struct TConverted {
    TFileResult Result;
    std::size_t Replaced = 0;
    bool InputShrank = false;
};

// A mapped input, when the caller mapped it already.
struct TMapped {
    TMappedFile& Mapping;
    std::string_view Whole;
};

// What the guess that a log is UTF-8 (see ConvertGuessingUtf8) found.
struct TGuess {
    bool Failed = false;
    std::uint64_t NotUtf8 = 0;
    std::uint64_t Characters = 0;
};

// Converts the input, whose bytes are in `form` (options.Encoding, or UTF-16
// for the UTF-8 rules), into out in the encoding `output`. given: the input
// mapped already, converted on every core; guess: the text is checked as
// UTF-8 as it is converted, and what was found put there.
TConverted Convert(TInputFile& input, const TCommandLine& command, const TConvertOptions& options,
                   const TFirstReading& first, TBlockWriter& out, TEncoding form, TEncoding output, TUtf8Start start,
                   const TMapped* given = nullptr, TGuess* guess = nullptr) {
    const bool utf8 = options.Encoding == TEncoding::Utf8;
    const bool utf16In = IsUtf16(form);
    // A UTF-16 output starts with its mark. A UTF-8 input's mark comes back
    // as the output's form of U+FEFF: the mark itself in UTF-8, and after
    // the mark in UTF-16; code page 932 holds none. A UTF-16 input's mark
    // is its own and does not come back.
    if (IsUtf16(output)) out.Append(ByteOrderMarkOf(output));
    const std::string_view markBack =
        output == TEncoding::Cp932 || utf16In ? std::string_view() : ByteOrderMarkOf(output);
    // A UTF-16 input loses its own mark; code page 932 has none, and the
    // UTF-8 form of a UTF-16 text none either.
    TByteOrderMarkCut mark(utf16In ? form : start == TUtf8Start::MayBeMark ? TEncoding::Utf8 : TEncoding::Cp932);
    // A big regular file is mapped where it can be.
    const bool cores = given != nullptr || TakesCores(input, command);
    TMappedFile own;
    TMappedFile& mapping = given != nullptr ? given->Mapping : own;
    std::string_view whole = given != nullptr ? given->Whole : std::string_view();
    const bool mapped = given != nullptr || (cores && input.MapWhole(mapping, whole));
    TReadBack readBack;
    // The converter counts offsets from the first byte it is given, which
    // is after the mark. A UTF-16 file cannot be read back as the UTF-8
    // text the converter counts in (see TParallelStream).
    if (TLogConverter::NeedsMeasure(options) && !utf16In) {
        if (mapped)
            // What is read back is let go of again: a name as long as the
            // log is read back in parts.
            readBack = [whole, &mark, &mapping](std::uint64_t offset, char* into, std::size_t size) {
                offset += mark.Size();
                if (offset > whole.size() || size > whole.size() - offset) return EIO;
                const std::string_view part = whole.substr(static_cast<std::size_t>(offset), size);
                std::memcpy(into, part.data(), size);
                mapping.Release(part);
                return 0;
            };
        else
            readBack = [&input, &mark](std::uint64_t offset, char* into, std::size_t size) {
                return input.ReadAt(offset + mark.Size(), into, size);
            };
    }
    // A UTF-8 stream read once puts aside what a name or time field of
    // characters of no width needs beyond what is held.
    TSetAsideMaker setAside;
    const bool setsAside = (!readBack && utf8) || utf16In;
    if (!readBack && utf8) setAside = [] { return std::make_unique<TSetAsideFile>(); };
    // A regular file of several pieces on every core; a pipe and a small
    // file as one stream.
    TConverted converted;
    if (cores) {
        TParallelStream stream(options, first.Width, kCrLf, out, Threads(command),
                               PieceBytes(utf16In || IsUtf16(output)), std::move(readBack), std::move(setAside), form,
                               output);
        if (guess != nullptr) stream.CheckUtf8();
        converted.Result =
            Feed(input, first, stream, mark, out, markBack, setsAside, mapped ? &mapping : nullptr, whole);
        converted.Replaced = stream.Replaced();
        if (guess != nullptr) *guess = {stream.GuessFailed(), stream.NotUtf8(), stream.Utf8Characters()};
        if (stream.Shrank()) {
            converted.InputShrank = true;
            converted.Result = {TFileStatus::CannotOpen, EIO};
        }
        return converted;
    }
    const auto feed = [&](auto& stream) {
        if (!utf16In) return Feed(input, first, stream, mark, out, markBack, setsAside);
        TFromUtf16 fromUtf16(stream, form);
        return Feed(input, first, fromUtf16, mark, out, markBack, setsAside);
    };
    if (TOutputTranscoder::Passes(options.Encoding, output)) {
        TLogStream<TBlockWriter> stream(options, first.Width, kCrLf, out, std::move(readBack), std::move(setAside));
        converted.Result = feed(stream);
        return converted;
    }
    TTranscodingWriter transcoding(out, options.Encoding, output);
    TLogStream<TTranscodingWriter> stream(options, first.Width, kCrLf, transcoding, std::move(readBack),
                                          std::move(setAside));
    converted.Result = feed(stream);
    transcoding.Finish();
    converted.Replaced = transcoding.Replaced();
    return converted;
}

// A new temporary file; the failure to make it, said as the folder's.
TFileResult MakeTemporary(TTemporaryFile& file) {
    TMadeTemporaryFile made = MakeTemporaryFile();
    if (!made.File.IsOpen()) return TInputFile::TemporaryFailure(made.Errno, made.SystemError);
    file = std::move(made.File);
    return {};
}

// A UTF-16 input whose names are measured, as one stream: its UTF-8 form in
// a temporary file, measured and converted from there, where the converter
// reads its names back. first: what was read of it already (its first
// piece), or nothing; again: what was read is kept and read again instead.
TConvertInputResult ConvertFromUtf16Copy(TInputFile& input, const TCommandLine& command, TEncoding encoding,
                                         std::string_view first, bool again, TBlockWriter& out) {
    TTemporaryFile file;
    if (const TFileResult made = MakeTemporary(file); !made.Ok()) return {made};
    TUtf16ToUtf8 toUtf8(encoding == TEncoding::Utf16Be);
    // The byte-order mark is not text, wherever the reads cut it.
    TByteOrderMarkCut mark(encoding);
    std::string converted;
    TBlockWriter copy(file.Descriptor());
    const auto transcode = [&](std::string_view text) {
        converted.clear();
        toUtf8.Take(text, converted);
        copy.Append(std::string_view(converted));
    };
    const auto take = [&](std::string_view piece) { mark.Take(piece, transcode); };
    if (again) {
        if (const TFileResult read = input.ReadAgain(take); !read.Ok()) return {read};
        input.StopKeeping();
    } else if (!first.empty()) {
        take(first);
    }
    if (const TFileResult read = input.ReadRest(take); !read.Ok()) return {read};
    mark.Finish(transcode);
    converted.clear();
    toUtf8.Finish(converted);
    copy.Append(std::string_view(converted));
    if (const int error = copy.Flush()) return {TInputFile::TemporaryFailure(error, copy.Failure().SystemError)};
    if (const int error = file.Rewind()) return {TInputFile::TemporaryFailure(error)};
    TInputFile utf8;
    utf8.ReadTemporaryFile(std::move(file));

    TCommandLine utf8Command = command;
    utf8Command.Encoding = TEncoding::Utf8;
    utf8Command.OutputEncoding = command.OutputEncoding.value_or(encoding);
    return ConvertFrom(utf8, utf8Command, out, TUtf8Start::Text);
}

// A UTF-16 input, converted by the UTF-8 rules as it is read: each piece
// made UTF-8 on its way in, on every core for a big file. Names measured
// are measured first, in a reading of their own. first and again: as for
// ConvertFromUtf16Copy.
TConvertInputResult ConvertFromUtf16(TInputFile& input, const TCommandLine& command, TEncoding encoding,
                                     std::string_view first, bool again, TBlockWriter& out) {
    const bool measure = TLogConverter::NeedsMeasure(command.Options);
    // One stream reads its names back from a copy of the UTF-8 text.
    if (measure && !TakesCores(input, command))
        return ConvertFromUtf16Copy(input, command, encoding, first, again, out);
    TFirstReading reading;
    TMappedFile mapping;
    std::string_view whole;
    const bool big = encoding == TEncoding::Utf16Be;
    if (measure && input.MapWhole(mapping, whole)) {
        // Measured on every core, a part each made UTF-8 slice by slice.
        std::string_view text = whole;
        if (text.starts_with(ByteOrderMarkOf(encoding))) text.remove_prefix(2);
        const std::vector<std::size_t> widths =
            ScanByLines<std::size_t>(text, mapping, Threads(command), 2, big, [big](const TSlices& slices) {
                TUtf16ToUtf8 toUtf8(big);
                TNameWidthMeasure width(TEncoding::Utf8);
                std::string utf8;
                slices.ForEach(
                    [&](std::string_view slice) {
                        utf8.clear();
                        toUtf8.Take(slice, utf8);
                        width.Take(utf8);
                    },
                    2);
                utf8.clear();
                toUtf8.Finish(utf8);
                width.Take(utf8);
                return width.Finish();
            });
        reading.Width = *std::max_element(widths.begin(), widths.end());
        TConvertOptions options = command.Options;
        options.Encoding = TEncoding::Utf8;
        TConvertInputResult result;
        result.Output = command.OutputEncoding.value_or(encoding);
        const TMapped mapped{mapping, whole};
        const TConverted converted =
            Convert(input, command, options, reading, out, encoding, result.Output, TUtf8Start::Text, &mapped);
        result.Result = converted.Result;
        result.Replaced = converted.Replaced;
        result.InputShrank = converted.InputShrank;
        return result;
    }
    if (measure) {
        if (!again)
            if (const TFileResult kept = input.Keep(); !kept.Ok()) return {kept};
        TByteOrderMarkCut mark(encoding);
        TUtf16ToUtf8 toUtf8(encoding == TEncoding::Utf16Be);
        TNameWidthMeasure width(TEncoding::Utf8);
        std::string utf8;
        const auto measureText = [&](std::string_view text) {
            utf8.clear();
            toUtf8.Take(text, utf8);
            width.Take(utf8);
        };
        const auto take = [&](std::string_view piece) { mark.Take(piece, measureText); };
        if (again) {
            if (const TFileResult read = input.ReadAgain(take); !read.Ok()) return {read};
        } else {
            take(first);
        }
        if (const TFileResult read = input.ReadRest(take); !read.Ok()) return {read};
        mark.Finish(measureText);
        utf8.clear();
        toUtf8.Finish(utf8);
        width.Take(utf8);
        reading.Width = width.Finish();
        reading.Again = true;
        reading.AtEnd = true;
    } else if (again) {
        reading.Again = true;
        input.StopKeeping();
    } else {
        reading.Piece = first;
    }
    TConvertOptions options = command.Options;
    options.Encoding = TEncoding::Utf8;
    TConvertInputResult result;
    result.Output = command.OutputEncoding.value_or(encoding);
    const TConverted converted =
        Convert(input, command, options, reading, out, encoding, result.Output, TUtf8Start::Text);
    result.Result = converted.Result;
    result.Replaced = converted.Replaced;
    result.InputShrank = converted.InputShrank;
    return result;
}

// The rule that decides a log without a byte-order mark is UTF-8 by its
// content (the one TLogEncodingDetector::Finish applies), from its counts.
bool Utf8ByContent(std::uint64_t notUtf8, std::uint64_t characters) {
    return characters > 0 &&
           (notUtf8 == 0 || (notUtf8 <= kDamagedUtf8MaxBytes && characters >= kDamagedUtf8CharactersPerByte * notUtf8));
}

// What one part of a log holds, measured on its own core.
struct TPartMeasure {
    std::size_t Cp932Width = 0;
    std::size_t Utf8Width = 0;
    std::uint64_t NotUtf8 = 0;
    std::uint64_t Characters = 0;
};

// A big log whose names are measured, mapped: measured (and, when its first
// piece did not settle its encoding, checked as UTF-8) on every core, a
// part each, then converted from the mapping. encoding: as far as it is
// known.
TConvertInputResult ConvertMeasuredOnCores(TInputFile& input, const TCommandLine& command, TBlockWriter& out,
                                           TUtf8Start start, std::optional<TEncoding> encoding, const TMapped& mapped) {
    std::string_view text = mapped.Whole;
    // The UTF-8 names are measured after the mark, as they are converted.
    if (encoding == TEncoding::Utf8 && start == TUtf8Start::MayBeMark && text.starts_with(kUtf8ByteOrderMark))
        text.remove_prefix(kUtf8ByteOrderMark.size());
    const std::vector<TPartMeasure> parts =
        ScanByLines<TPartMeasure>(text, mapped.Mapping, Threads(command), 1, false, [encoding](const TSlices& slices) {
            TNameWidthMeasure cp932(TEncoding::Cp932), utf8(TEncoding::Utf8);
            TUtf8Validator check;
            slices.ForEach([&](std::string_view slice) {
                if (encoding != TEncoding::Utf8) cp932.Take(slice);
                if (encoding != TEncoding::Cp932) utf8.Take(slice);
                if (!encoding) check.Take(slice);
            });
            return TPartMeasure{cp932.Finish(), utf8.Finish(), check.InvalidAtEnd(), check.MultiByteCharacters()};
        });
    TPartMeasure whole;
    for (const TPartMeasure& part : parts) {
        whole.Cp932Width = std::max(whole.Cp932Width, part.Cp932Width);
        whole.Utf8Width = std::max(whole.Utf8Width, part.Utf8Width);
        whole.NotUtf8 += part.NotUtf8;
        whole.Characters += part.Characters;
    }
    TConvertInputResult result;
    if (!encoding) {
        encoding = Utf8ByContent(whole.NotUtf8, whole.Characters) ? TEncoding::Utf8 : TEncoding::Cp932;
        if (encoding == TEncoding::Utf8) result.KeptBytes = whole.NotUtf8;
    }
    TFirstReading first;
    first.Width = encoding == TEncoding::Utf8 ? whole.Utf8Width : whole.Cp932Width;
    TConvertOptions options = command.Options;
    options.Encoding = *encoding;
    result.Output = command.OutputEncoding.value_or(*encoding);
    const TConverted converted = Convert(input, command, options, first, out, *encoding, result.Output, start, &mapped);
    result.Result = converted.Result;
    result.Replaced = converted.Replaced;
    result.InputShrank = converted.InputShrank;
    return result;
}

// A big log whose first piece did not settle its encoding (no mark, and
// not enough bytes that are not UTF-8 to be code page 932: so far it may be
// UTF-8), mapped: converted as UTF-8 at once, on every core, each piece
// checked as UTF-8 as it is converted, so that a UTF-8 log is read once.
// When the counts of the whole say code page 932 after all (plain ASCII, or
// more bytes that are not UTF-8 than the rule allows, however late), the
// output is taken back and the log converted again as code page 932: the
// bytes are always those the detection of the whole log would give.
TConvertInputResult ConvertGuessingUtf8(TInputFile& input, const TCommandLine& command, TBlockWriter& out,
                                        const TMapped& mapped, const TOutputRestart& restart) {
    TConvertOptions options = command.Options;
    options.Encoding = TEncoding::Utf8;
    TConvertInputResult result;
    result.Output = command.OutputEncoding.value_or(TEncoding::Utf8);
    TGuess guess;
    TConverted converted = Convert(input, command, options, {}, out, TEncoding::Utf8, result.Output,
                                   TUtf8Start::MayBeMark, &mapped, &guess);
    // Every piece was converted and counted, even when the output then
    // failed: the counts decide as the detection would have, before
    // anything else is said.
    if (converted.InputShrank || (!guess.Failed && Utf8ByContent(guess.NotUtf8, guess.Characters))) {
        result.Result = converted.Result;
        result.Replaced = converted.Replaced;
        result.InputShrank = converted.InputShrank;
        result.KeptBytes = guess.NotUtf8;
        return result;
    }
    // Code page 932: from nothing again.
    out.Discard();
    if (const int error = restart()) return {TFileResult{TFileStatus::WriteFailed, error}};
    options.Encoding = TEncoding::Cp932;
    result.Output = command.OutputEncoding.value_or(TEncoding::Cp932);
    converted =
        Convert(input, command, options, {}, out, TEncoding::Cp932, result.Output, TUtf8Start::MayBeMark, &mapped);
    result.Result = converted.Result;
    result.Replaced = converted.Replaced;
    result.InputShrank = converted.InputShrank;
    return result;
}

TConvertInputResult ConvertFrom(TInputFile& input, const TCommandLine& command, TBlockWriter& out, TUtf8Start start,
                                const TOutputRestart& restart) {
    if (command.Encoding && IsUtf16(*command.Encoding))
        return ConvertFromUtf16(input, command, *command.Encoding, {}, false, out);
    const bool measure = TLogConverter::NeedsMeasure(command.Options);
    std::optional<TEncoding> encoding = command.Encoding;
    std::optional<TLogEncoding> found;  // what detection found, when it ran
    TFirstReading first;
    if (measure || !encoding) {
        // The names are measured in every encoding the input may still be
        // in, so that one reading does for both detection and measuring.
        TLogEncodingDetector detector;
        TNameWidthMeasure cp932Width(TEncoding::Cp932), utf8Width(TEncoding::Utf8);
        TByteOrderMarkCut utf8Mark(start == TUtf8Start::MayBeMark ? TEncoding::Utf8 : TEncoding::Cp932);
        const auto measureUtf8 = [&utf8Width](std::string_view text) { utf8Width.Take(text); };
        if (measure) {
            if (const TFileResult kept = input.Keep(); !kept.Ok()) return {kept};
            first.Again = true;
        }
        for (bool firstPiece = true;; firstPiece = false) {
            std::string_view piece;
            if (const TFileResult read = input.Next(piece); !read.Ok()) return {read};
            if (piece.empty()) {
                first.AtEnd = true;
                break;
            }
            if (!encoding) {
                found = Detect(detector, piece);
                if (found) encoding = found->Encoding;
            }
            // UTF-16 by its mark, which may have come in two reads: the
            // bytes read so far are then read again.
            if (encoding && IsUtf16(*encoding))
                return ConvertFromUtf16(input, command, *encoding, piece, first.Again, out);
            if (firstPiece && measure && TakesCores(input, command)) {
                TMappedFile mapping;
                std::string_view whole;
                if (input.MapWhole(mapping, whole))
                    return ConvertMeasuredOnCores(input, command, out, start, encoding, TMapped{mapping, whole});
            }
            if (measure) {
                if (encoding != TEncoding::Utf8) cp932Width.Take(piece);
                if (encoding != TEncoding::Cp932) utf8Mark.Take(piece, measureUtf8);
                continue;
            }
            if (encoding) {
                // Settled: a first piece is converted as it is; otherwise
                // what was kept is read again, and no more is kept.
                if (firstPiece)
                    first.Piece = piece;
                else
                    input.StopKeeping();
                break;
            }
            if (firstPiece && restart && TakesCores(input, command)) {
                TMappedFile mapping;
                std::string_view whole;
                if (input.MapWhole(mapping, whole))
                    return ConvertGuessingUtf8(input, command, out, TMapped{mapping, whole}, restart);
            }
            if (firstPiece) {
                if (const TFileResult kept = input.Keep(); !kept.Ok()) return {kept};
                first.Again = true;
            }
        }
        if (!encoding) {
            found = detector.Finish();
            encoding = found->Encoding;
        }
        if (measure) {
            utf8Mark.Finish(measureUtf8);
            first.Width = *encoding == TEncoding::Utf8 ? utf8Width.Finish() : cp932Width.Finish();
        }
    }

    TConvertOptions options = command.Options;
    options.Encoding = *encoding;
    TConvertInputResult result;
    result.Output = command.OutputEncoding.value_or(*encoding);
    if (found) result.KeptBytes = found->KeptBytes;
    const TConverted converted = Convert(input, command, options, first, out, *encoding, result.Output, start);
    result.Result = converted.Result;
    result.Replaced = converted.Replaced;
    result.InputShrank = converted.InputShrank;
    return result;
}

}  // namespace

TConvertInputResult ConvertInput(TInputFile& input, const TCommandLine& command, TBlockWriter& out,
                                 const TOutputRestart& restart) {
    return ConvertFrom(input, command, out, TUtf8Start::MayBeMark, restart);
}
