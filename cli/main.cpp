// mirelo-log-convert: the window's Load, Convert and Save in one command.
// Parses the arguments (Arguments), reads the log a piece at a time
// (InputFile; twice when names are measured or its encoding is known only
// after more than its first piece), detects its encoding and converts each
// piece as it arrives with the shared driver (ConvertInput, LogStream),
// transcodes the output when it is wanted in the other encoding
// (TranscodingWriter), and writes through one large output block
// (BlockWriter) into standard output or a file saved under the save contract
// of FileAccess (OutputFile). Only this file turns failures into messages.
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
#include "ConvertInput.h"
#include "InputFile.h"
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

TConvertInputResult Run(const TCommandLine& command) {
    TInputFile input;
    if (const TFileResult opened = input.Open(command.Input); !opened.Ok()) return {opened};
    // Appending to the very file being read would read back its own output
    // until the disk is full; refused before anything is written, as cat
    // does. -o IN is safe: the new content replaces IN only at the end.
    if (command.Output.empty() && StandardOutputFile().SameFileAs(input.Identity()))
        return {{TFileStatus::SameFile, 0}};
    TOutputFile output;
    if (const TFileResult opened = output.Open(command.Output); !opened.Ok()) return {opened};

    TBlockWriter writer(output.Descriptor());
    // On a failure the temporary file goes, and an existing output stays
    // as it was.
    TConvertInputResult converted = ConvertInput(input, command, writer);
    if (!converted.Result.Ok()) return converted;
    if (const int error = writer.Flush()) return {{TFileStatus::WriteFailed, error}};
    input.Close();
    converted.Result = output.Commit();
    return converted;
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

    const TConvertInputResult result = Run(command);
    if (!result.Result.Ok()) return Fail(Message(result.Result, command.Input, command.Output), kExitFailure);
    // Not a failure: the output is complete, with the replacements in it.
    if (result.Replaced > 0) {
        const char* const replacement = result.Output == TEncoding::Cp932 ? "「?」" : " U+FFFD ";
        Fail("変換できない文字 " + std::to_string(result.Replaced) + " 個を" + replacement + "に置き換えました", 0);
    }
    return 0;
}
