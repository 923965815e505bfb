// What both windows show while a command works: the progress line's words
// and when it appears. A command that ends sooner than kProgressAfterMs
// shows only the busy cursor, so that quick commands do not flash a line.
#pragma once

#include <string>
#include <string_view>

inline constexpr unsigned kProgressAfterMs = 500;

// The work a command does, as the progress line names it.
inline constexpr std::u16string_view kLoadingWords = u"読み込んでいます";
inline constexpr std::u16string_view kConvertingWords = u"変換しています";
inline constexpr std::u16string_view kSavingWords = u"保存しています";
inline constexpr std::u16string_view kPastingWords = u"貼り付けています";

// The progress line for that work, with how to stop it.
inline std::u16string ProgressLineText(std::u16string_view what) { return std::u16string(what) + u"… (Esc で中止)"; }
