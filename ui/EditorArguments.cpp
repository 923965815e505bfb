/*
 * Reads the window's command line. QuestionAsked looks for a help or version request and passes
 * over other arguments; ParseEditorArguments asks it first, then accepts at most one file name and
 * returns a mistake as a BadUsage result with its message.
 */
#include "ui/EditorArguments.h"

const std::string_view kEditorUsage =
    "使い方: mirelo-log-editor [ファイル]\n"
    "mireloのログを名前と発言の二列に整える画面を開きます。\n"
    "ファイルを与えると、起動したときに読み込みます (読み込みボタンと同じ)。\n"
    "\n"
    "  --help     この説明を表示する\n"
    "  --version  版を表示する\n";

namespace {

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

TEditorCommandLine BadUsage(std::string problem) {
    TEditorCommandLine line;
    line.Action = TEditorCommandLine::TAction::BadUsage;
    line.Problem = std::move(problem);
    return line;
}

}  // namespace

TEditorCommandLine::TAction QuestionAsked(std::span<const std::string_view> args) {
    for (const std::string_view arg : args) {
        if (arg == "--") break;
        if (IsHelp(arg)) return TEditorCommandLine::TAction::Help;
        if (arg == "--version") return TEditorCommandLine::TAction::Version;
    }
    return TEditorCommandLine::TAction::Open;
}

TEditorCommandLine ParseEditorArguments(std::span<const std::string_view> args) {
    // A question wins over mistakes elsewhere: "a b --help" gives Help, not the complaint about
    // two files.
    if (const auto question = QuestionAsked(args); question != TEditorCommandLine::TAction::Open) {
        TEditorCommandLine line;
        line.Action = question;
        return line;
    }
    TEditorCommandLine line;
    bool optionsEnded = false;
    for (const std::string_view arg : args) {
        // The first "--" ends the options and is dropped, so "-- -x" names the file "-x"; a second
        // "--" is itself a file name.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg.starts_with('-')) return BadUsage("知らないオプションです: " + std::string(arg));
        // An empty File means that none was given, and the next check relies on that to notice a
        // second name.
        if (arg.empty()) return BadUsage("ファイルの名前が空です");
        if (!line.File.empty()) return BadUsage("ファイルは一つだけです: " + std::string(arg));
        line.File = arg;
    }
    return line;
}
