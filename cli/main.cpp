// mirelo-log-convert: the window's Load, Convert and Save in one command.
// Parses the arguments (Arguments), reads the log a piece at a time
// (InputFile; twice when names are measured), converting each piece as it
// arrives with the shared driver (LogStream), writes through one large output
// block (BlockWriter) into
// standard output or a file replaced atomically (OutputFile). Only this file
// turns failures into messages.
#include <cstdio>
#include <cstring>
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

std::string Reason(const TIoError& error) {
    switch (error.Kind) {
        case TIoError::TKind::NotRegularFile: return "通常のファイルではありません";
        case TIoError::TKind::OutOfMemory: return "メモリが足りません";
        default: return std::strerror(error.Errno);
    }
}

std::string Message(const TIoError& error, const std::string& input, const std::string& output) {
    const std::string in = input.empty() ? "(標準入力)" : input;
    const std::string out = output.empty() ? "(標準出力)" : output;
    switch (error.Kind) {
        case TIoError::TKind::CannotOpen:
        case TIoError::TKind::NotRegularFile:
        case TIoError::TKind::OutOfMemory:
            return "ファイル " + in + " は開けません: " + Reason(error);
        case TIoError::TKind::CannotCreate:
            return "ファイル " + out + " を作成できません: " + Reason(error);
        case TIoError::TKind::WriteError:
            return "ストリームへの書き込みエラー: " + out + ": " + Reason(error);
        case TIoError::TKind::None: break;
    }
    return {};
}

int Fail(const std::string& message, int code) {
    std::fprintf(stderr, "mirelo-log-convert: %s\n", message.c_str());
    return code;
}

TIoError Run(const TCommandLine& command) {
    TInputFile input;
    if (const TIoError error = input.Open(command.Input)) return error;
    TOutputFile output;
    if (const TIoError error = output.Open(command.Output)) return error;

    TBlockWriter writer(output.Descriptor());
    // Names not shortened: the width is measured over the whole input first.
    const bool measure = LogConverter::NeedsMeasure(command.Options);
    const auto passes = measure ? TInputFile::TPasses::Two : TInputFile::TPasses::One;
    std::size_t width = 0;
    if (measure) {
        TNameWidthMeasure measured;
        if (const TIoError error = input.Read([&measured](std::string_view piece) { measured.Take(piece); }, passes))
            return error;  // the temporary file goes, an existing output stays as it was
        width = measured.Finish();
    }
    TReadBack readBack;
    if (measure)
        readBack = [&input](std::uint64_t offset, char* into, std::size_t size) {
            return input.ReadAt(offset, into, size);
        };
    TLogStream stream(command.Options, width, kCrLf, writer, std::move(readBack));
    const auto convert = [&stream](std::string_view piece) { stream.Take(piece); };
    if (const TIoError error = measure ? input.ReadAgain(convert) : input.Read(convert)) return error;
    if (const int error = stream.Finish().ReadBackError) return {TIoError::TKind::CannotOpen, error};
    if (const int error = writer.Flush()) return {TIoError::TKind::WriteError, error};
    return output.Commit();
}

}  // namespace

int main(int argc, char** argv) {
    InstallSignalHandlers();

    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const TCommandLine command = ParseArguments(args);
    switch (command.Action) {
        case TCommandLine::TAction::Help:
            std::fputs(kUsage.data(), stdout);
            return std::fflush(stdout) == 0 ? 0 : kExitFailure;
        case TCommandLine::TAction::BadUsage:
            std::fprintf(stderr, "mirelo-log-convert: %s\n%s", command.Problem.c_str(), kUsage.data());
            return kExitBadUsage;
        case TCommandLine::TAction::Convert: break;
    }

    if (const TIoError error = Run(command))
        return Fail(Message(error, command.Input, command.Output), kExitFailure);
    return 0;
}
