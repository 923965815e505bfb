// mirelo-log-convert: the window's Load, Convert and Save in one command.
// Parses the arguments (Arguments), reads the log a piece at a time
// (InputFile; twice when names are measured or its encoding is known only
// after more than its first piece), detects its encoding and converts each
// piece as it arrives with the shared driver (ConvertInput, LogStream),
// transcodes the output when it is wanted in the other encoding
// (TranscodingWriter), and writes through one large output block
// (BlockWriter) into standard output or a file saved under the save contract
// of FileAccess (OutputFile). Only this file turns failures into messages,
// which reach the user through UserText. On Windows the arguments come in
// as UTF-16 (wmain) and are made UTF-8 once, the program's own form of
// names, so that no name is mapped to another on the way.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#endif
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cli/Arguments.h"
#include "cli/BlockWriter.h"
#include "cli/ConvertInput.h"
#include "cli/InputFile.h"
#include "cli/OutputFile.h"
#include "cli/Translate.h"
#include "cli/Usage.h"
#include "cli/UserText.h"
#include "document/FolderPlan.h"
#ifdef _WIN32
#include "files/SystemWords.h"
#include "files/WideNames.h"
#endif

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitBadUsage = 2;

std::string Reason(const TFileResult& error) {
    if (error.Status == TFileStatus::OutOfMemory) return Translate(N_("not enough memory"));
    if (error.Errno == 0) {
        if (error.Status == TFileStatus::NotRegularFile) return Translate(N_("not a regular file"));
        // Only Windows refuses a name this way: one it would open as a device.
        if (error.Status == TFileStatus::CannotCreate) return Translate(N_("the name of a Windows device"));
        return "";
    }
    // A folder where a file must be: in the window's words, on every system.
    if (error.Errno == EISDIR && error.SystemError == 0) return Translate(N_("Is a directory"));
#ifdef _WIN32
    // The system's own words, in the user's language, as the window gives
    // them: the C runtime's strerror is English only.
    if (const std::wstring words = SystemWordsFor(error); !words.empty()) return Utf8Name(words);
#endif
    // In the user's language too: strerror follows LC_MESSAGES.
    return std::strerror(error.Errno);
}

std::string Message(const TFileResult& error, const std::string& input, const std::string& output) {
    const std::string in = input.empty() ? Translate(N_("(standard input)")) : input;
    const std::string out = output.empty() ? Translate(N_("(standard output)")) : output;
    // What became of the old bytes of a rewrite in place that did not go
    // through, when more is to be said: said whatever else is said. A name
    // for them is always given (a saver may set only the name).
    std::string kept;
    switch (error.OldBytesCopy.empty() ? error.OldBytes : TFileResult::TOldBytes::InCopy) {
    case TFileResult::TOldBytes::InTheFile:
        break;
    case TFileResult::TOldBytes::NoCopy:
        kept = "\n" + Fill(Translate(N_("no copy of the old contents of %s could be kept, in its folder or in the "
                                        "temporary folder, so the file was not changed")),
                           {out});
        break;
    case TFileResult::TOldBytes::InCopy:
        kept = "\n" +
               Fill(Translate(N_("the old contents could not be put back; they are kept in %s")), {error.OldBytesCopy});
        break;
    case TFileResult::TOldBytes::Lost:
        kept = std::string("\n") +
               Translate(N_("the old contents could not be put back, and no name could be given to their "
                            "copy: they are lost"));
        break;
    }
    // The temporary folder, not the input or output, when it failed there.
    if (!error.TemporaryFolder.empty())
        return Fill(Translate(N_("cannot write to the temporary folder %s: %s")),
                    {error.TemporaryFolder, Reason(error)}) +
               kept;
    switch (error.Status) {
    case TFileStatus::CannotOpen:
    case TFileStatus::NotRegularFile:
    case TFileStatus::TooLarge:
    case TFileStatus::OutOfMemory:
        return Fill(Translate(N_("cannot open the file %s: %s")), {in, Reason(error)});
    case TFileStatus::CannotCreate:
        return Fill(Translate(N_("cannot create the file %s: %s")), {out, Reason(error)});
    case TFileStatus::WriteFailed:
        return Fill(Translate(N_("error writing to %s: %s")), {out, Reason(error)}) + kept;
    case TFileStatus::SameFile:
        return Fill(Translate(N_("the file %s is the output itself")), {in});
    case TFileStatus::Ok:
        break;
    }
    return {};
}

int Fail(const std::string& message, int code) {
    WriteUserText(stderr, "mirelo-log-convert: " + message + "\n");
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
    const TOutputRestart restart = [&output] { return output.Restart(); };
    TConvertInputResult converted = ConvertInput(input, command, writer, output.CanRestart() ? restart : nullptr);
    if (!converted.Result.Ok()) return converted;
    if (const int error = writer.Flush()) {
        TFileResult failure = output.WriteFailure(error);
        failure.SystemError = writer.Failure().SystemError;
        return {failure};
    }
    input.Close();
    converted.Result = output.Commit();
    return converted;
}

// The notices of a conversion that went through: the output is complete,
// with the replacements in it; a log found to be UTF-8 but for a few bytes
// (damaged, or cut off inside its last character) keeps its names, and those
// bytes. `prefix` names the log when there are several.
std::string Notices(const TConvertInputResult& result, const std::string& prefix) {
    std::string text;
    if (result.Replaced > 0) {
        const unsigned long count = static_cast<unsigned long>(result.Replaced);
        const char* const message =
            result.Output == TEncoding::Cp932
                ? TranslateCount(NN_("replaced %s character that cannot be converted with ?",
                                     "replaced %s characters that cannot be converted with ?"),
                                 count)
                : TranslateCount(NN_("replaced %s character that cannot be converted with U+FFFD",
                                     "replaced %s characters that cannot be converted with U+FFFD"),
                                 count);
        text += "mirelo-log-convert: " + prefix + Fill(message, {std::to_string(result.Replaced)}) + "\n";
    }
    if (result.KeptBytes > 0)
        text += "mirelo-log-convert: " + prefix +
                Fill(Translate(N_("read as UTF-8: %s bytes that are not UTF-8 are kept as they are")),
                     {std::to_string(result.KeptBytes)}) +
                "\n";
    return text;
}

// How many logs are converted at once: one per core unless --jobs says,
// never more than there are logs, and at most as many saves as the signal
// cleanup keeps names for at once (a filesystem without unnamed files gives
// each save a name until it is done).
constexpr unsigned kMostSavesAtOnce = 8;

unsigned FolderJobs(const TCommandLine& command) {
    const unsigned machine = std::max(1U, std::thread::hardware_concurrency());
    const unsigned wanted = command.Jobs != 0 ? command.Jobs : machine;
    return std::min({wanted, kMostSavesAtOnce, static_cast<unsigned>(command.Inputs.size())});
}

bool ErrorsOnATerminal() {
#ifdef _WIN32
    return ::_isatty(2) != 0;
#else
    return ::isatty(2) != 0;
#endif
}

// --output-dir: every input into the folder under its own name, in
// parallel. Each output is saved as -o saves one, so it appears in the
// folder whole when its log is done; a log that fails is named and the
// others go on. On a terminal a progress line counts the logs done.
int RunFolder(const TCommandLine& command) {
#ifndef _WIN32
    struct stat folder {};
    if (::stat(command.OutputDir.c_str(), &folder) != 0)
        return Fail(Fill(Translate(N_("cannot use the folder %s: %s")), {command.OutputDir, std::strerror(errno)}),
                    kExitFailure);
    if (!S_ISDIR(folder.st_mode))
        return Fail(Fill(Translate(N_("cannot use the folder %s: %s")), {command.OutputDir, std::strerror(ENOTDIR)}),
                    kExitFailure);
#endif
    const TFolderPlan plan = PlanFolder(command.OutputDir, command.Inputs);
    switch (plan.Problem) {
    case TFolderPlan::TProblem::OverInput:
        return Fail(Fill(Translate(N_("the output of %s in the folder %s would replace an input file")),
                         {plan.Input, command.OutputDir}),
                    kExitFailure);
    case TFolderPlan::TProblem::SameName:
        return Fail(Fill(Translate(N_("two input files have the name of %s: their outputs in %s would be one file")),
                         {plan.Input, command.OutputDir}),
                    kExitFailure);
    case TFolderPlan::TProblem::None:
        break;
    }

    const std::size_t count = command.Inputs.size();
    const unsigned jobs = FolderJobs(command);
    const bool progress = ErrorsOnATerminal();
    std::mutex said;  // one message or progress line at a time on standard error
    std::size_t done = 0;
    std::size_t progressWidth = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    // Under `said`: a message, then the progress line again under it.
    const auto say = [&](const std::string& text) {
        std::string line;
        if (progressWidth > 0) line = "\r" + std::string(progressWidth, ' ') + "\r";
        line += text;
        if (progress) {
            const std::string count_line =
                Fill(Translate(N_("%s of %s logs converted")), {std::to_string(done), std::to_string(count)});
            progressWidth = count_line.size();
            line += count_line + "\r";
        }
        if (!line.empty()) WriteUserText(stderr, line);
    };
    const auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            TCommandLine one = command;
            one.Inputs.clear();
            one.OutputDir.clear();
            one.Input = command.Inputs[i];
            one.Output = plan.Outputs[i];
            // The cores are busy with other logs already.
            one.Jobs = jobs > 1 ? 1 : command.Jobs;
            std::string text;
            if (one.Output.empty()) {
                text = "mirelo-log-convert: " +
                       Fill(Translate(N_("cannot open the file %s: %s")), {one.Input, std::strerror(EISDIR)}) + "\n";
                failed = true;
            } else {
                const TConvertInputResult result = Run(one);
                if (!result.Result.Ok()) {
                    text = "mirelo-log-convert: " + Message(result.Result, one.Input, one.Output) + "\n";
                    failed = true;
                } else {
                    text = Notices(result, one.Input + ": ");
                }
            }
            const std::lock_guard lock(said);
            ++done;
            say(text);
        }
    };
    {
        const std::lock_guard lock(said);
        say("");
    }
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < jobs; ++t) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
    if (progressWidth > 0) WriteUserText(stderr, "\r" + std::string(progressWidth, ' ') + "\r");
    return failed ? kExitFailure : 0;
}

int Main(int argc, char** argv) {
    UseUserLanguage();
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

#ifndef _WIN32
    // A closed standard output (prog >&-) is said to be one: the first file
    // opened would otherwise take its descriptor and pass for it. /dev/null
    // holds the place; what would have gone there is refused below.
    const bool stdoutClosed = ::fcntl(1, F_GETFD) == -1 && errno == EBADF;
    // (The descriptor stays open to the end: it is fd 1 for good.)
    if (stdoutClosed && ::open("/dev/null", O_WRONLY | O_CLOEXEC) != 1) return kExitFailure;
#else
    const bool stdoutClosed = false;
#endif
    const auto stdoutFailure = [](int error) {
        return Fail(
            Fill(Translate(N_("error writing to %s: %s")), {Translate(N_("(standard output)")), std::strerror(error)}),
            kExitFailure);
    };

    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const TCommandLine command = ParseArguments(args);
    switch (command.Action) {
    case TCommandLine::TAction::Help:
    case TCommandLine::TAction::Version: {
        if (stdoutClosed) return stdoutFailure(EBADF);
        const std::string answer = command.Action == TCommandLine::TAction::Help ? HelpText() : VersionText();
        errno = 0;
        if (WriteUserText(stdout, answer) && std::fflush(stdout) == 0) return 0;
        return stdoutFailure(errno != 0 ? errno : EIO);
    }
    case TCommandLine::TAction::BadUsage:
        WriteUserText(stderr,
                      "mirelo-log-convert: " + UsageProblemText(command.Problem) + "\n" + MoreHelpText() + "\n");
        return kExitBadUsage;
    case TCommandLine::TAction::Convert:
        break;
    }
    if (stdoutClosed && command.OutputDir.empty() && (command.Output.empty() || command.Output == "-"))
        return stdoutFailure(EBADF);

    if (!command.OutputDir.empty()) return RunFolder(command);
    const TConvertInputResult result = Run(command);
    if (result.InputShrank)
        return Fail(Fill(Translate(N_("the file %s became shorter while it was read")),
                         {command.Input.empty() ? Translate(N_("(standard input)")) : command.Input}),
                    kExitFailure);
    if (!result.Result.Ok()) return Fail(Message(result.Result, command.Input, command.Output), kExitFailure);
    if (const std::string notices = Notices(result, ""); !notices.empty()) WriteUserText(stderr, notices);
    return 0;
}

}  // namespace

#ifdef _WIN32
// Built with -municode: the arguments as the system holds them.
int wmain(int argc, wchar_t** wargv) {
    std::vector<std::string> utf8;
    utf8.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) utf8.push_back(Utf8Name(wargv[i]));
    std::vector<char*> argv;
    for (std::string& arg : utf8) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return Main(argc, argv.data());
}
#else
int main(int argc, char** argv) { return Main(argc, argv); }
#endif
