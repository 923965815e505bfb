#include "Arguments.h"

#include <charconv>

const std::string_view kUsage =
    "使い方: mirelo-log-convert [--keep-time] [--width N | --no-shorten] [--space]\n"
    "         [--encoding auto|cp932|utf-8] [--output-encoding cp932|utf-8] [-o OUT] [IN]\n"
    "mireloのログ (シフトJIS または UTF-8) を名前と発言の二列に整えます。\n"
    "IN を省くか - とすると標準入力を読み、-o がなければ標準出力に書きます。\n"
    "\n"
    "  --keep-time   時間を残す (既定では削除する)\n"
    "  --width N     長い名前を N 桁 (半角の文字数) に短くする (1 から 20、既定は 12。0 は幅 0)\n"
    "  --no-shorten  名前を短くせず、一番長い名前に揃える\n"
    "  --space       区切り文字を空白にする (既定は TAB)\n"
    "  --encoding E  入力の文字コード: auto (既定。BOM があるか、正しい UTF-8 で\n"
    "                0x80 以上のバイトを含めば UTF-8、それ以外はシフトJIS)、\n"
    "                cp932 (シフトJIS)、utf-8\n"
    "  --output-encoding E\n"
    "                出力の文字コード: cp932 か utf-8 (既定は入力と同じ)\n"
    "  -o OUT        結果をファイル OUT に書く (書き終えてから置き換える)\n"
    "  --help        この説明を表示する\n";

namespace {

// The entries "01" to "20" of the window's width list are N = 1..20; 0 stands
// for no entry selected.
constexpr int kMaxWidth = 20;

bool ParseWidth(std::string_view text, int& width) {
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, width);
    return !text.empty() && error == std::errc() && stop == end && width >= 0 && width <= kMaxWidth;
}

// The names an encoding is given by; "auto" only for the input.
std::optional<TEncoding> EncodingNamed(std::string_view name) {
    if (name == "cp932") return TEncoding::Cp932;
    if (name == "utf-8") return TEncoding::Utf8;
    if (name == "utf-16le") return TEncoding::Utf16Le;
    if (name == "utf-16be") return TEncoding::Utf16Be;
    return std::nullopt;
}

TCommandLine BadUsage(std::string problem) {
    TCommandLine line;
    line.Action = TCommandLine::TAction::BadUsage;
    line.Problem = std::move(problem);
    return line;
}

}  // namespace

TCommandLine ParseArguments(std::span<const std::string_view> args) {
    TCommandLine line;
    bool widthGiven = false, outputGiven = false, inputGiven = false, noShorten = false;
    bool encodingGiven = false, outputEncodingGiven = false;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // "-" alone names standard input; after "--" everything is a file name.
        if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
            if (inputGiven) return BadUsage("入力ファイルは一つだけです: " + std::string(arg));
            if (arg.empty()) return BadUsage("入力ファイルの名前が空です");
            inputGiven = true;
            line.Input = arg == "-" ? std::string() : std::string(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            TCommandLine help;
            help.Action = TCommandLine::TAction::Help;
            return help;
        } else if (arg == "--keep-time") {
            line.Options.DropTime = false;
        } else if (arg == "--space") {
            line.Options.TabSeparator = false;
        } else if (arg == "--no-shorten") {
            noShorten = true;
            line.Options.ShortenNames = false;
        } else if (arg == "--width" || arg.starts_with("--width=")) {
            std::string_view value;
            if (arg == "--width") {
                if (i + 1 == args.size()) return BadUsage("--width には 0 から 20 の数が要ります");
                value = args[++i];
            } else {
                value = arg.substr(std::string_view("--width=").size());
            }
            int width = 0;
            if (widthGiven) return BadUsage("--width は一度だけです");
            if (!ParseWidth(value, width))
                return BadUsage("--width には 0 から 20 の数が要ります: " + std::string(value));
            widthGiven = true;
            line.Options.WidthIndex = width - 1;
        } else if (arg == "--encoding" || arg.starts_with("--encoding=") || arg == "--output-encoding" ||
                   arg.starts_with("--output-encoding=")) {
            const bool output = arg.starts_with("--output-encoding");
            const std::string_view option = output ? "--output-encoding" : "--encoding";
            const std::string wanted =
                output ? " には cp932 か utf-8 が要ります" : " には auto か cp932 か utf-8 が要ります";
            std::string_view value;
            if (arg == option) {
                if (i + 1 == args.size()) return BadUsage(std::string(option) + wanted);
                value = args[++i];
            } else {
                value = arg.substr(option.size() + 1);
            }
            bool& given = output ? outputEncodingGiven : encodingGiven;
            if (given) return BadUsage(std::string(option) + " は一度だけです");
            given = true;
            const std::optional<TEncoding> encoding = EncodingNamed(value);
            if (!encoding && (output || value != "auto"))
                return BadUsage(std::string(option) + wanted + ": " + std::string(value));
            (output ? line.OutputEncoding : line.Encoding) = encoding;
        } else if (arg == "-o") {
            if (i + 1 == args.size()) return BadUsage("-o には出力ファイルが要ります");
            if (outputGiven) return BadUsage("-o は一度だけです");
            outputGiven = true;
            const std::string_view value = args[++i];
            if (value.empty()) return BadUsage("-o には出力ファイルが要ります");
            line.Output = value == "-" ? std::string() : std::string(value);
        } else {
            return BadUsage("知らないオプションです: " + std::string(arg));
        }
    }
    if (widthGiven && noShorten) return BadUsage("--width と --no-shorten は一緒に使えません");
    return line;
}
