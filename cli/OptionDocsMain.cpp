// mirelo-option-docs: writes the converter's options from the option table
// into its manual page and its shell completion, and checks or updates the options table of a
// Markdown document, so that the options are written once.
//   mirelo-option-docs man TEMPLATE OUT      the template's ".\" @OPTIONS@"
//                                            line becomes the options' list,
//                                            ".\" @REPEATED_OPTIONS@" the rule
//                                            for an option given twice
//   mirelo-option-docs bash OUT, zsh OUT     shell completion
//   mirelo-option-docs markdown FILE [--update]
//     compares (or with --update rewrites) the table between the lines
//     "<!-- options -->" and "<!-- end of options -->"
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/OptionTable.h"
#include "cli/Usage.h"

namespace {

// Text as roff shows it: backslashes and hyphens escaped, and no line that
// starts as a request would.
std::string Roff(std::string_view text) {
    // Works character by character, so an added backslash is not escaped again: "keep-time"
    // becomes "keep\-time".
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // roff takes a dot or an apostrophe at the start of a line for a request. The zero-width "\&"
    // in front makes it ordinary text.
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
    return out;
}

// A help line as a sentence: its first letter capital, a full stop at its end.
std::string Sentence(std::string_view text) {
    // Changes only the letters a to z and adds no second full stop: "print this help and exit"
    // becomes "Print this help and exit."
    std::string out(text);
    if (!out.empty() && out.front() >= 'a' && out.front() <= 'z')
        out.front() = static_cast<char>(out.front() - 'a' + 'A');
    if (!out.empty() && out.back() != '.') out += '.';
    return out;
}

// Builds one .TP entry per option: the tag line, then the help, then any details. The row for
// width gives the tag "\fB\-w\fR, \fB\-\-width\fR=\fIN\fR", with the option in bold and its value
// in italics.
std::string ManOptions() {
    std::string out;
    for (const TOptionSpec& option : OptionTable()) {
        out += ".TP\n";
        if (option.Short != 0) out += "\\fB\\-" + std::string(1, option.Short) + "\\fR, ";
        out += "\\fB\\-\\-" + Roff(option.Long) + "\\fR";
        if (option.Value != nullptr) out += "=\\fI" + Roff(option.Value) + "\\fR";
        // Sentence comes before Roff, because a "\&" put in front by Roff would hide the first
        // letter from it.
        out += "\n" + Roff(Sentence(option.Help)) + "\n";
        // Details is tested by its first character, so a row without details must hold an empty
        // string and not a null pointer; Value, in contrast, is null when there is none.
        if (*option.Details != '\0') out += Roff(option.Details) + "\n";
    }
    return out;
}

// Builds everything that stands between the two marks of the document, the rule for repeated
// options included, so Markdown can compare and replace it as one block.
std::string MarkdownOptions() {
    std::string out = "| Option | Effect | Window |\n|---|---|---|\n";
    for (const TOptionSpec& option : OptionTable()) {
        std::string syntax = OptionSyntax(option);
        // Four leading spaces would otherwise end up inside the backticks of the code span.
        if (syntax.starts_with("    ")) syntax.erase(0, 4);
        out += "| `" + syntax + "` | " + Sentence(option.Help);
        if (*option.Details != '\0') out += std::string(" ") + option.Details;
        out += " | " + std::string(option.Window) + " |\n";
    }
    out += "\n" + std::string(kRepeatedOptionsRule) + "\n";
    return out;
}

// bash: options after "-", their values after the option, files elsewhere.
std::string BashCompletion() {
    // One pass fills two lists: names holds the words offered after a "-", cases the branches that
    // complete an option's value.
    std::string names, cases;
    for (const TOptionSpec& option : OptionTable()) {
        // The "=" marks an option that takes a value, and the script's nospace test looks for it.
        // The rows for keep-time and width give "--keep-time -t --width= -w".
        names += std::string(names.empty() ? "" : " ") + "--" + option.Long + (option.Value != nullptr ? "=" : "");
        if (option.Short != 0) names += std::string(" -") + option.Short;
        if (option.Choices == nullptr) continue;
        const std::string choices = option.Choices();
        // The short letter shares the long name's branch, as in "--width|-w)", because the value
        // may follow either.
        cases +=
            std::string("    --") + option.Long + (option.Short != 0 ? std::string("|-") + option.Short : "") + ")\n";
        // "FILE" is no word to offer but a signal from Choices that file names are wanted; any
        // other text is taken as a list of words separated by spaces.
        cases += choices == "FILE"
                     ? "        _filedir\n        return\n        ;;\n"
                     : "        COMPREPLY=($(compgen -W '" + choices + "' -- \"$cur\"))\n        return\n        ;;\n";
    }
    // The order inside the script matters. _init_completion -s splits "--name=value" so that prev
    // is the option, and the case on it must come before the test for a leading "-". A split
    // option that matched no branch then stops at "$split && return" and is not offered file
    // names.
    return "# bash completion for mirelo-log-convert, written from its option table.\n"
           "_mirelo_log_convert() {\n"
           "    local cur prev words cword split\n"
           "    _init_completion -s || return\n"
           "    case $prev in\n" +
           cases +
           "    esac\n"
           "    $split && return\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W '" +
           names +
           "' -- \"$cur\"))\n"
           "        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace\n"
           "        return\n"
           "    fi\n"
           "    _filedir\n"
           "} &&\n"
           "    complete -F _mirelo_log_convert mirelo-log-convert\n";
}

// Text inside a zsh single-quoted _arguments description: quotes closed and
// reopened, brackets and colons escaped.
std::string ZshQuoted(std::string_view text) {
    // "the input's encoding: auto" becomes "the input'\''s encoding\: auto". Unescaped, a colon or
    // a bracket could be read as part of the _arguments syntax.
    std::string out;
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else if (c == '[' || c == ']' || c == ':')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out;
}

std::string ZshCompletion() {
    // -s lets single-letter options be stacked in one word, and -S ends the options at "--".
    std::string out =
        "#compdef mirelo-log-convert\n# zsh completion for mirelo-log-convert, written from its option table.\n"
        "_arguments -s -S \\\n";
    for (const TOptionSpec& option : OptionTable()) {
        // Help and version make the rest of the command line pointless, so their "(- *)" excludes
        // the other options and the operands. Other options with a short letter exclude just their
        // own two spellings.
        const bool answers = option.Id == TOptionId::Help || option.Id == TOptionId::Version;
        const std::string longName = std::string("--") + option.Long;
        const std::string shortName = option.Short != 0 ? std::string("-") + option.Short : "";
        const std::string valueMark = option.Value != nullptr ? "=" : "";
        out += "  '";
        if (answers)
            out += "(- *)";
        else if (!shortName.empty())
            out += "(" + shortName + " " + longName + ")";
        // The braces must stand outside the quotes for the shell to expand them, so the quote is
        // closed before them and opened again after: '(-w --width)'{-w+,--width=}'[...]'. The "+"
        // and "=" let the value stand in the same word or in the next.
        if (!shortName.empty())
            out += "'{" + shortName + (option.Value != nullptr ? "+" : "") + "," + longName + valueMark + "}'";
        else
            out += longName + valueMark;
        out += "[" + ZshQuoted(option.Help) + "]";
        if (option.Value != nullptr) {
            out += std::string(":") + option.Value + ":";
            // Called without a null test, unlike in BashCompletion: a row that has a Value must
            // have Choices too.
            const std::string choices = option.Choices();
            out += choices == "FILE" ? "_files" : "(" + choices + ")";
        }
        out += "' \\\n";
    }
    out += "  '*:IN:_files'\n";
    return out;
}

bool Read(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    // An empty file sets the fail bit of all, not of in, so it still counts as read, while a file
    // that cannot be opened gives false.
    all << in.rdbuf();
    text = all.str();
    return static_cast<bool>(in);
}

bool Write(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing before the test lets an error in writing the buffered bytes show in the result.
    return static_cast<bool>(out.flush());
}

// Both marks are replaced in memory before anything is written, so a template that lacks one
// leaves the output file untouched.
int Man(const char* templatePath, const char* outPath) {
    std::string text;
    if (!Read(templatePath, text)) return std::cerr << "cannot read " << templatePath << "\n", 1;
    // The mark is a roff comment, and it includes the line's end so that no empty line is left
    // behind.
    const std::string mark = ".\\\" @OPTIONS@\n";
    const std::size_t at = text.find(mark);
    if (at == std::string::npos) return std::cerr << templatePath << " has no line " << mark, 1;
    text.replace(at, mark.size(), ManOptions());
    const std::string ruleMark = ".\\\" @REPEATED_OPTIONS@\n";
    const std::size_t ruleAt = text.find(ruleMark);
    if (ruleAt == std::string::npos) return std::cerr << templatePath << " has no line " << ruleMark, 1;
    text.replace(ruleAt, ruleMark.size(), ".PP\n" + Roff(kRepeatedOptionsRule) + "\n");
    if (!Write(outPath, text)) return std::cerr << "cannot write " << outPath << "\n", 1;
    return 0;
}

// Returns 0 when the table already matches, without writing. A difference gives 1 unless update is
// set, so a build can use the call as a check.
int Markdown(const char* path, bool update) {
    std::string text;
    if (!Read(path, text)) return std::cerr << "cannot read " << path << "\n", 1;
    const std::string begin = "<!-- options -->\n", end = "<!-- end of options -->\n";
    const std::size_t from = text.find(begin), to = text.find(end);
    if (from == std::string::npos || to == std::string::npos || to < from)
        return std::cerr << path << " lacks the lines " << begin << end, 1;
    // The marks themselves stay in the document: with begin at 100, its 17 characters put the
    // start at 117. The two marks cannot overlap, so once the end is known to come later, to -
    // start cannot wrap.
    const std::size_t start = from + begin.size();
    const std::string wanted = MarkdownOptions();
    if (text.compare(start, to - start, wanted) == 0) return 0;
    if (!update) {
        std::cerr << path
                  << ": the options table differs from the option table in cli/OptionTable.cpp; update it with\n"
                  << "  mirelo-option-docs markdown " << path << " --update\nIt should read:\n"
                  << wanted;
        return 1;
    }
    text.replace(start, to - start, wanted);
    return Write(path, text) ? 0 : 1;
}

}  // namespace

// Exits with 0 for success, 1 for a failed or differing file and 2 for a wrong command line. The
// argument count is checked with the mode, so no missing argument is read.
int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "man" && argc == 4) return Man(argv[2], argv[3]);
    if ((mode == "bash" || mode == "zsh") && argc == 3)
        return Write(argv[2], mode == "bash" ? BashCompletion() : ZshCompletion()) ? 0 : 1;
    if (mode == "markdown" && (argc == 3 || (argc == 4 && std::string_view(argv[3]) == "--update")))
        return Markdown(argv[2], argc == 4);
    std::cerr << "usage: mirelo-option-docs man TEMPLATE OUT | bash OUT | zsh OUT | markdown FILE [--update]\n";
    return 2;
}
