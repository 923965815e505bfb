// mirelo-log-convert: the window's Load, Convert and Save in one command.
// Parses the arguments (Arguments), reads the whole log into one block
// (InputFile), converting each piece as it arrives with the shared engine
// (ConvertText), writes through one large output block (BlockWriter) into
// standard output or a file replaced atomically (OutputFile). Only this file
// turns failures into messages.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Arguments.h"
#include "BlockWriter.h"
#include "ConvertText.h"
#include "InputFile.h"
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
    TStreamConversion conversion(command.Options, writer);
    if (const TIoError error = input.Read([&conversion](std::string_view soFar) { conversion.Take(soFar); }))
        return error;  // the temporary file goes, an existing output stays as it was
    conversion.Finish(input.Bytes());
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
