#include "ConvertInput.h"

#include <cerrno>
#include <string>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#include <memory>
#include <optional>
#include <string_view>

#include "ByteOrderMarkCut.h"
#include "LogStream.h"
#include "NameWidth.h"
#include "TranscodingWriter.h"
#include "Utf16Bytes.h"
#include "Utf8.h"

namespace {

// What the first reading leaves for the conversion.
struct TFirstReading {
    std::string_view Piece;  // a first piece that settled the encoding, read once
    bool Again = false;      // the bytes read so far are read again
    bool AtEnd = false;      // the input has been read to its end
    std::size_t Width = 0;   // the measured name width
};

// Converts the input into out. markOut: where a byte-order mark is written
// back when the input has one (null when the output is in another encoding).
template <class Out>
TFileResult Convert(TInputFile& input, const TConvertOptions& options, const TFirstReading& first, Out& out,
                    TBlockWriter* markOut) {
    const bool utf8 = options.Encoding == TEncoding::Utf8;
    TByteOrderMarkCut mark;
    TReadBack readBack;
    // The converter counts offsets from the first byte it is given, which
    // is after the mark.
    if (LogConverter::NeedsMeasure(options))
        readBack = [&input, &mark](std::uint64_t offset, char* into, std::size_t size) {
            return input.ReadAt(offset + mark.Size(), into, size);
        };
    // A UTF-8 stream read once puts aside what a name or time field of
    // characters of no width needs beyond what is held.
    TSpillMaker spill;
    const bool spills = !readBack && utf8;
    if (spills) spill = [] { return std::make_unique<TScratchSpill>(); };
    TLogStream<Out> stream(options, first.Width, kCrLf, out, std::move(readBack), std::move(spill));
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
        return spills ? TInputFile::ScratchFailure(error) : TFileResult{TFileStatus::CannotOpen, error};
    return {};
}

// FF FE (little-endian) or FE FF (big-endian): a UTF-16 text, as Windows
// Notepad saves "Unicode". Neither pair starts a code page 932 or UTF-8 log.
bool StartsWithUtf16Mark(std::string_view piece) noexcept {
    return piece.starts_with("\xFF\xFE") || piece.starts_with("\xFE\xFF");
}

// Back to the start of a temporary file just written; 0 or an errno.
int Rewind(int fd) {
#ifdef _WIN32
    return ::_lseeki64(fd, 0, SEEK_SET) < 0 ? errno : 0;
#else
    return ::lseek(fd, 0, SEEK_SET) < 0 ? errno : 0;
#endif
}

// A UTF-16 input: its UTF-8 form in a temporary file, converted from there.
// first: what was read of it already (its first piece), or nothing.
TConvertInputResult ConvertFromUtf16(TInputFile& input, const TCommandLine& command, TEncoding encoding,
                                     std::string_view first, TBlockWriter& out) {
    const int fd = TInputFile::MakeScratch();
    if (fd < 0) return {TInputFile::ScratchFailure(-fd)};
    TInputFile utf8;
    utf8.OpenScratch(fd);
    TUtf16ToUtf8 toUtf8(encoding == TEncoding::Utf16Be);
    const std::string_view mark = encoding == TEncoding::Utf16Be ? kUtf16BeMark : kUtf16LeMark;
    bool atStart = true;
    std::string converted;
    TBlockWriter copy(fd);
    const auto take = [&](std::string_view piece) {
        // The byte-order mark is not text; a piece may end inside it only
        // when it is the first and a single byte, which the mark test
        // below then leaves to the transcoder.
        if (atStart && piece.starts_with(mark)) piece.remove_prefix(mark.size());
        atStart = false;
        converted.clear();
        toUtf8.Take(piece, converted);
        copy.Append(std::string_view(converted));
    };
    if (!first.empty()) take(first);
    for (;;) {
        std::string_view piece;
        if (const TFileResult read = input.Next(piece); !read.Ok()) return {read};
        if (piece.empty()) break;
        take(piece);
    }
    converted.clear();
    toUtf8.Finish(converted);
    copy.Append(std::string_view(converted));
    if (const int error = copy.Flush()) return {TInputFile::ScratchFailure(error)};
    if (const int error = Rewind(fd)) return {TInputFile::ScratchFailure(error)};

    TCommandLine utf8Command = command;
    utf8Command.Encoding = TEncoding::Utf8;
    utf8Command.OutputEncoding = command.OutputEncoding.value_or(encoding);
    return ConvertInput(utf8, utf8Command, out);
}

// A UTF-16 output: made in UTF-8 in a temporary file, then transcoded into
// out after its byte-order mark.
TConvertInputResult ConvertToUtf16(TInputFile& input, const TCommandLine& command, TEncoding encoding,
                                   TBlockWriter& out) {
    const int fd = TInputFile::MakeScratch();
    if (fd < 0) return {TInputFile::ScratchFailure(-fd)};
    TInputFile made;
    made.OpenScratch(fd);
    TCommandLine utf8Command = command;
    utf8Command.OutputEncoding = TEncoding::Utf8;
    TConvertInputResult result;
    {
        TBlockWriter utf8Out(fd);
        result = ConvertInput(input, utf8Command, utf8Out);
        if (!result.Result.Ok()) return result;
        if (const int error = utf8Out.Flush()) return {TInputFile::ScratchFailure(error)};
    }
    if (const int error = Rewind(fd)) return {TInputFile::ScratchFailure(error)};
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

}  // namespace

TConvertInputResult ConvertInput(TInputFile& input, const TCommandLine& command, TBlockWriter& out) {
    if (command.Encoding && IsUtf16(*command.Encoding))
        return ConvertFromUtf16(input, command, *command.Encoding, {}, out);
    if (command.OutputEncoding && IsUtf16(*command.OutputEncoding))
        return ConvertToUtf16(input, command, *command.OutputEncoding, out);
    const bool measure = LogConverter::NeedsMeasure(command.Options);
    std::optional<TEncoding> encoding = command.Encoding;
    TFirstReading first;
    if (measure || !encoding) {
        // The names are measured in every encoding the input may still be
        // in, so that one reading does for both detection and measuring.
        TEncodingDetector detector;
        TNameWidthMeasure cp932Width(TEncoding::Cp932), utf8Width(TEncoding::Utf8);
        TByteOrderMarkCut utf8Mark;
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
            if (firstPiece && !command.Encoding && StartsWithUtf16Mark(piece))
                return ConvertFromUtf16(input, command, piece[0] == '\xFE' ? TEncoding::Utf16Be : TEncoding::Utf16Le,
                                        piece, out);
            if (!encoding) encoding = detector.Take(piece);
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
        if (!encoding) encoding = detector.Finish();
        if (measure) {
            utf8Mark.Finish(measureUtf8);
            first.Width = *encoding == TEncoding::Utf8 ? utf8Width.Finish() : cp932Width.Finish();
        }
    }

    TConvertOptions options = command.Options;
    options.Encoding = *encoding;
    TConvertInputResult result;
    result.Output = command.OutputEncoding.value_or(*encoding);
    if (result.Output == *encoding) {
        result.Result = Convert(input, options, first, out, &out);
        return result;
    }
    TTranscodingWriter transcoding(out, *encoding);
    result.Result = Convert(input, options, first, transcoding, nullptr);
    transcoding.Finish();
    result.Replaced = transcoding.Replaced();
    return result;
}
