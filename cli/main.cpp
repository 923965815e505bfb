// mirelo-log-convert: the window's Load, Convert and Save in one command.
// Parses the arguments (Arguments), reads the log a piece at a time
// (InputFile; twice when names are measured), converting each piece as it
// arrives with the shared driver (LogStream), writes through one large output
// block (BlockWriter) into standard output or a file saved under the save
// contract of FileAccess (OutputFile). Only this file turns failures into
// messages.
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <string>
#include <string_view>
#include <vector>

#include "Arguments.h"
#include "BlockWriter.h"
#include "InputFile.h"
#include "LogStream.h"
#include "NameWidth.h"
#include "OutputFile.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitBadUsage = 2;

std::string Reason(const TFileResult& error) {
    if (error.Status == TFileStatus::OutOfMemory) return "メモリが足りません";
    if (error.Errno == 0) return error.Status == TFileStatus::NotRegularFile ? "通常のファイルではありません" : "";
    return std::strerror(error.Errno);
}

std::string Message(const TFileResult& error, const std::string& input, const std::string& output) {
    const std::string in = input.empty() ? "(標準入力)" : input;
    const std::string out = output.empty() ? "(標準出力)" : output;
    switch (error.Status) {
    case TFileStatus::CannotOpen:
    case TFileStatus::NotRegularFile:
    case TFileStatus::TooLarge:
    case TFileStatus::OutOfMemory:
        return "ファイル " + in + " は開けません: " + Reason(error);
    case TFileStatus::CannotCreate:
        return "ファイル " + out + " を作成できません: " + Reason(error);
    case TFileStatus::WriteFailed:
        return "ストリームへの書き込みエラー: " + out + ": " + Reason(error);
    case TFileStatus::SameFile:
        return "ファイル " + in + " は出力先と同じファイルです";
    case TFileStatus::Ok:
        break;
    }
    return {};
}

int Fail(const std::string& message, int code) {
    std::fprintf(stderr, "mirelo-log-convert: %s\n", message.c_str());
    return code;
}

TFileResult Run(const TCommandLine& command) {
    TInputFile input;
    if (const TFileResult opened = input.Open(command.Input); !opened.Ok()) return opened;
    // Appending to the very file being read would read back its own output
    // until the disk is full; refused before anything is written, as cat
    // does. -o IN is safe: the new content replaces IN only at the end.
    if (command.Output.empty() && StandardOutputFile().SameFileAs(input.Identity())) return {TFileStatus::SameFile, 0};
    TOutputFile output;
    if (const TFileResult opened = output.Open(command.Output); !opened.Ok()) return opened;

    TBlockWriter writer(output.Descriptor());
    // Names not shortened: the width is measured over the whole input first.
    const bool measure = LogConverter::NeedsMeasure(command.Options);
    const auto passes = measure ? TInputFile::TPasses::Two : TInputFile::TPasses::One;
    std::size_t width = 0;
    if (measure) {
        TNameWidthMeasure measured;
        if (const TFileResult read = input.Read([&measured](std::string_view piece) { measured.Take(piece); }, passes);
            !read.Ok())
            return read;  // the temporary file goes, an existing output stays as it was
        width = measured.Finish();
    }
    TReadBack readBack;
    if (measure)
        readBack = [&input](std::uint64_t offset, char* into, std::size_t size) {
            return input.ReadAt(offset, into, size);
        };
    TLogStream stream(command.Options, width, kCrLf, writer, std::move(readBack));
    const auto convert = [&stream](std::string_view piece) { stream.Take(piece); };
    if (const TFileResult read = measure ? input.ReadAgain(convert) : input.Read(convert); !read.Ok()) return read;
    if (const int error = stream.Finish().ReadBackError) return {TFileStatus::CannotOpen, error};
    if (const int error = writer.Flush()) return {TFileStatus::WriteFailed, error};
    input.Close();
    return output.Commit();
}

}  // namespace

int main(int argc, char** argv) {
    // A signal removes a temporary file's name, if one exists, before it ends
    // the program; a file-size limit fails a write instead of ending it.
    PrepareSignalsForSaving();
#ifdef _WIN32
    // Bytes in, bytes out: the C runtime would otherwise turn CR LF into LF
    // on the way in, LF into CR LF on the way out, and stop at a 0x1A byte.
    // A closed stream has no mode to set; reading or writing it fails later.
    ::_setmode(0, _O_BINARY);
    ::_setmode(1, _O_BINARY);
#endif

    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const TCommandLine command = ParseArguments(args);
    switch (command.Action) {
    case TCommandLine::TAction::Help:
        std::fputs(kUsage.data(), stdout);
        return std::fflush(stdout) == 0 ? 0 : kExitFailure;
    case TCommandLine::TAction::BadUsage:
        std::fprintf(stderr, "mirelo-log-convert: %s\n%s", command.Problem.c_str(), kUsage.data());
        return kExitBadUsage;
    case TCommandLine::TAction::Convert:
        break;
    }

    if (const TFileResult result = Run(command); !result.Ok())
        return Fail(Message(result, command.Input, command.Output), kExitFailure);
    return 0;
}
