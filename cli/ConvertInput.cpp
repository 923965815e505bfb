#include "cli/ConvertInput.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <type_traits>
#include <memory>
#include <optional>
#include <string_view>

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

TConvertInputResult ConvertFrom(TInputFile& input, const TCommandLine& command, TBlockWriter& out, TUtf8Start start);

// What the first reading leaves for the conversion.
struct TFirstReading {
    std::string_view Piece;  // a first piece that settled the encoding, read once
    bool Again = false;      // the bytes read so far are read again
    bool AtEnd = false;      // the input has been read to its end
    std::size_t Width = 0;   // the measured name width
};

// Feeds the input into stream (a TLogStream or a TParallelStream), the
// UTF-8 byte-order mark taken off by `mark`. markOut: where a byte-order
// mark is written back when the input has one (null when the output is in
// another encoding).
template <class Stream>
TFileResult Feed(TInputFile& input, bool utf8, const TFirstReading& first, Stream& stream, TByteOrderMarkCut& mark,
                 TBlockWriter* markOut, bool setsAside) {
    bool markWritten = false;
    const auto writeMark = [&] {
        if (markOut == nullptr || markWritten || !mark.Found()) return;
        markOut->Append(kUtf8ByteOrderMark);
        markWritten = true;
    };
    const auto text = [&](std::string_view bytes) {
        writeMark();
        stream.Take(bytes);
    };
    const auto convert = [&](std::string_view piece) {
        if (utf8)
            mark.Take(piece, text);
        else
            stream.Take(piece);
    };

    if (!first.Piece.empty()) convert(first.Piece);
    if (first.Again)
        if (const TFileResult read = input.ReadAgain(convert); !read.Ok()) return read;
    if (!first.AtEnd) {
        for (;;) {
            std::string_view piece;
            if (const TFileResult read = input.Next(piece); !read.Ok()) return read;
            if (piece.empty()) break;
            convert(piece);
        }
    }
    mark.Finish(text);
    writeMark();  // a log that is only the mark keeps it too
    // Without reading back, what failed is the temporary file put aside.
    if (const int error = stream.Finish().ReadBackError)
        return setsAside ? TInputFile::TemporaryFailure(error) : TFileResult{TFileStatus::CannotOpen, error};
    return {};
}

// How much text a piece of the parallel conversion holds: enough that a
// piece's work outweighs handing it over, small enough that two pieces per
// core in flight stay within about a MiB and a half each. A file of two
// pieces or more takes the parallel path. MIRELO_PIECE_BYTES sets it, so
// that tests can take that path with small logs.
std::size_t PieceBytes() {
    constexpr std::size_t kPieceBytes = std::size_t{1} << 19;
    const char* const set = std::getenv("MIRELO_PIECE_BYTES");
    if (set == nullptr) return kPieceBytes;
    const std::size_t bytes = std::strtoull(set, nullptr, 10);
    return bytes > 0 ? bytes : kPieceBytes;
}

unsigned Threads(const TCommandLine& command) {
    if (command.Jobs != 0) return command.Jobs;
    return std::max(1U, std::thread::hardware_concurrency());
}

// Converts the input into out. markOut: where a byte-order mark is written
// back when the input has one (null when the output is in another encoding).
template <class Out>
TFileResult Convert(TInputFile& input, const TCommandLine& command, const TConvertOptions& options,
                    const TFirstReading& first, Out& out, TBlockWriter* markOut, TUtf8Start start) {
    const bool utf8 = options.Encoding == TEncoding::Utf8;
    // Code page 932 has no mark: nothing is taken off.
    TByteOrderMarkCut mark(start == TUtf8Start::MayBeMark ? TEncoding::Utf8 : TEncoding::Cp932);
    TReadBack readBack;
    // The converter counts offsets from the first byte it is given, which
    // is after the mark.
    if (TLogConverter::NeedsMeasure(options))
        readBack = [&input, &mark](std::uint64_t offset, char* into, std::size_t size) {
            return input.ReadAt(offset + mark.Size(), into, size);
        };
    // A UTF-8 stream read once puts aside what a name or time field of
    // characters of no width needs beyond what is held.
    TSetAsideMaker setAside;
    const bool setsAside = !readBack && utf8;
    if (setsAside) setAside = [] { return std::make_unique<TSetAsideFile>(); };
    // A regular file of several pieces, in the same encoding out as in, on
    // every core; a pipe, a small file and a transcoded output as one stream.
    if constexpr (std::is_same_v<Out, TBlockWriter>) {
        const std::size_t pieceBytes = PieceBytes();
        const unsigned threads = Threads(command);
        if (threads > 1 && input.SizeHint() >= 2 * static_cast<std::uint64_t>(pieceBytes)) {
            TParallelStream stream(options, first.Width, kCrLf, out, threads, pieceBytes, std::move(readBack),
                                   std::move(setAside));
            return Feed(input, utf8, first, stream, mark, markOut, setsAside);
        }
    }
    TLogStream<Out> stream(options, first.Width, kCrLf, out, std::move(readBack), std::move(setAside));
    return Feed(input, utf8, first, stream, mark, markOut, setsAside);
}

// A new temporary file; the failure to make it, said as the folder's.
TFileResult MakeTemporary(TTemporaryFile& file) {
    TMadeTemporaryFile made = MakeTemporaryFile();
    if (!made.File.IsOpen()) return TInputFile::TemporaryFailure(made.Errno, made.SystemError);
    file = std::move(made.File);
    return {};
}

// A UTF-16 input: its UTF-8 form in a temporary file, converted from there.
// first: what was read of it already (its first piece), or nothing; again:
// what was read is kept and read again instead.
TConvertInputResult ConvertFromUtf16(TInputFile& input, const TCommandLine& command, TEncoding encoding,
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
    for (;;) {
        std::string_view piece;
        if (const TFileResult read = input.Next(piece); !read.Ok()) return {read};
        if (piece.empty()) break;
        take(piece);
    }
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

// A UTF-16 output: made in UTF-8 in a temporary file, then transcoded into
// out after its byte-order mark.
TConvertInputResult ConvertToUtf16(TInputFile& input, const TCommandLine& command, TEncoding encoding,
                                   TBlockWriter& out, TUtf8Start start) {
    TTemporaryFile file;
    if (const TFileResult made = MakeTemporary(file); !made.Ok()) return {made};
    TCommandLine utf8Command = command;
    utf8Command.OutputEncoding = TEncoding::Utf8;
    TConvertInputResult result;
    {
        TBlockWriter utf8Out(file.Descriptor());
        result = ConvertFrom(input, utf8Command, utf8Out, start);
        if (!result.Result.Ok()) return result;
        if (const int error = utf8Out.Flush())
            return {TInputFile::TemporaryFailure(error, utf8Out.Failure().SystemError)};
    }
    if (const int error = file.Rewind()) return {TInputFile::TemporaryFailure(error)};
    TInputFile made;
    made.ReadTemporaryFile(std::move(file));
    TUtf8ToUtf16 toUtf16(encoding == TEncoding::Utf16Be);
    out.Append(encoding == TEncoding::Utf16Be ? kUtf16BeMark : kUtf16LeMark);
    std::string converted;
    for (;;) {
        std::string_view piece;
        if (const TFileResult read = made.Next(piece); !read.Ok()) return {read};
        if (piece.empty()) break;
        converted.clear();
        toUtf16.Take(piece, converted);
        out.Append(std::string_view(converted));
    }
    converted.clear();
    toUtf16.Finish(converted);
    out.Append(std::string_view(converted));
    result.Output = encoding;
    result.Replaced += toUtf16.Replaced();
    return result;
}

TConvertInputResult ConvertFrom(TInputFile& input, const TCommandLine& command, TBlockWriter& out, TUtf8Start start) {
    if (command.Encoding && IsUtf16(*command.Encoding))
        return ConvertFromUtf16(input, command, *command.Encoding, {}, false, out);
    if (command.OutputEncoding && IsUtf16(*command.OutputEncoding))
        return ConvertToUtf16(input, command, *command.OutputEncoding, out, start);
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
                found = detector.Take(piece);
                if (found) encoding = found->Encoding;
            }
            // UTF-16 by its mark, which may have come in two reads: the
            // bytes read so far are then read again.
            if (encoding && IsUtf16(*encoding))
                return ConvertFromUtf16(input, command, *encoding, piece, first.Again, out);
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
    if (result.Output == *encoding) {
        result.Result = Convert(input, command, options, first, out, &out, start);
        return result;
    }
    TTranscodingWriter transcoding(out, *encoding);
    result.Result = Convert(input, command, options, first, transcoding, nullptr, start);
    transcoding.Finish();
    result.Replaced = transcoding.Replaced();
    return result;
}

}  // namespace

TConvertInputResult ConvertInput(TInputFile& input, const TCommandLine& command, TBlockWriter& out) {
    return ConvertFrom(input, command, out, TUtf8Start::MayBeMark);
}
