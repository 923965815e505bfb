// Rules both windows apply to what a person typed, without a toolkit: the
// name width typed in the width box, and the characters code page 932 cannot
// hold. The views call these and show the texts as they are, so that the Qt
// window and the Win32 window refuse and ask in the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The entry index (0 for "01" .. 19 for "20") the text of the width box
// means: a number 1 to 20, with or without a leading zero, in half- or
// full-width digits, blanks around it ignored; -1 for an empty field (no
// name column); nothing for any other text, which Convert refuses. A view
// whose system can fold compatibility forms (NFKC: "①", "５") does so first.
std::optional<int> WidthIndexOfText(std::u16string_view text);

// The message refusing such a text, which it quotes.
std::u16string WidthRefusalText(std::u16string_view text);

// How many characters of text code page 932 has no code for (an emoji, Hangul,
// a combining mark, a lone surrogate); each would be written as "?". A byte
// kept from a file (U+F0000 + byte) is not counted: it goes back as itself.
std::size_t CountNotInCp932(std::u16string_view text);

// The question asked before such characters are lost, its two answers (the
// first keeps the text as UTF-8, and is the default), for `count` of them.
std::u16string KeepAsUtf8Question(std::size_t count);
inline constexpr std::u16string_view kKeepAsUtf8Button = u"UTF-8 で続ける";
inline constexpr std::u16string_view kStopButton = u"やめる";

// The line that says a log was read as UTF-8 though `count` bytes of it are
// not UTF-8, and that those bytes are kept as they are (TLoadResult).
std::u16string KeptBytesNoticeText(std::uint64_t count);

// The error box's text for a message: a full stop is added when the last
// character sorts after "." (compared as one UTF-16 unit, as the system's
// string order does), unless it already ends in a full stop of its own, as
// the system's reasons do ("ファイルが見つかりません。").
std::u16string ErrorBoxText(std::u16string_view message);

// Commands the panes cannot hold are refused with these; each says what to
// do instead.
inline constexpr std::u16string_view kTooLargeForPane =
    u"ファイルが大きすぎて、この画面には読み込めません\n"
    u"大きさの制限がないコマンドラインの変換プログラムで変換してください:\n"
    u"mirelo-log-convert -o 変換後.txt 変換前.txt";
inline constexpr std::u16string_view kOutputTooLarge =
    u"変換結果が大きすぎて、この画面には出せません\n"
    u"大きさの制限がないコマンドラインの変換プログラムで変換してください:\n"
    u"mirelo-log-convert -o 変換後.txt 変換前.txt";
// A copy of a big pane's text as large as the memory: the file holds it.
inline constexpr std::u16string_view kCopyTooLarge =
    u"選択した部分が大きすぎて、クリップボードにはコピーできません\n"
    u"ファイルに保存して、そのファイルを使ってください";

// Pastes the window refuses, with the way out: one the window's memory
// cannot hold (nor Load: the command line converts it from a file), and
// one a pane could hold but not lay out at once (it would hold the window
// for seconds; loaded from a file, the same text is shown at once,
// read-only).
inline constexpr std::u16string_view kPasteTooLarge =
    u"貼り付ける文字列が大きすぎて、入力欄に入りません\n"
    u"文字列をファイルに保存して、大きさの制限がないコマンドラインの変換プログラムで変換してください:\n"
    u"mirelo-log-convert -o 変換後.txt 保存したファイル.txt";
inline constexpr std::u16string_view kPasteTooLargeToLayOut =
    u"貼り付ける文字列が大きすぎて、入力欄に一度には入りません\n"
    u"文字列をファイルに保存して、「読み込み」で読み込んでください (大きなテキストは読み取り専用で表示されます)";
inline constexpr std::u16string_view kOutputPasteTooLarge =
    u"貼り付ける文字列が大きすぎて、変換結果の欄に一度には入りません\n"
    u"文字列はファイルに保存して使ってください";

// The start-up colour of the option check boxes (0xE1DFB6 in the layout's
// blue-green-red order), replacing the sky blue the layout stores.
struct TRgb {
    unsigned char Red, Green, Blue;
};
inline constexpr TRgb kOptionColour{182, 223, 225};

// How long a line in the notice's place (the save's confirmation, the bytes
// kept of a damaged log) stays before it goes.
inline constexpr int kNoticeShownMs = 8000;

// The name Save suggests, without its folder: the loaded log's name with
// "_変換" and ".txt" in place of its last suffix ("a.b.txt" -> "a.b_変換.txt";
// a leading dot is no suffix), which always differs from the loaded name, so
// that Enter in the dialog never replaces the log itself; "変換結果.txt" when
// no log was loaded (typed or pasted). A view whose names are bytes adds
// the suffix in the name's own encoding.
inline constexpr std::u16string_view kSaveNameSuffix = u"_変換.txt";
std::u16string SuggestedSaveFileName(std::u16string_view loadedFileName);

// The line that confirms a save, naming the file (not its folder).
std::u16string SavedNoticeText(std::u16string_view fileName);

// The title of the window's boxes (errors, questions), from the program's
// file name without its folder: the name up to its first dot, its first
// unit as it is and the rest lower-cased by `lower`, the window's own case
// mapping ("PROJECT1.EXE" -> "Project1"; ".hidden" -> "").
using TLowerCase = std::u16string (*)(std::u16string_view text);
std::u16string ProgramTitle(std::u16string_view fileName, TLowerCase lower);
