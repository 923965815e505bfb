// What both windows show while a command works: the progress line's words
// and when it appears. A command that ends sooner than kProgressAfterMs
// shows only the busy cursor, so that quick commands do not flash a line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr unsigned kProgressAfterMs = 500;

// The work a command does, as the progress line names it.
inline constexpr std::u16string_view kLoadingWords = u"読み込んでいます";
inline constexpr std::u16string_view kConvertingWords = u"変換しています";
inline constexpr std::u16string_view kSavingWords = u"保存しています";
inline constexpr std::u16string_view kPastingWords = u"貼り付けています";
inline constexpr std::u16string_view kFindingWords = u"検索しています";

// The progress line for that work, with how to stop it.
inline std::u16string ProgressLineText(std::u16string_view what) { return std::u16string(what) + u"… (Esc で中止)"; }

// The progress line of many logs converted into a folder, counting them:
// 「変換しています 37/200… (Esc で中止)」.
inline std::u16string FolderProgressLineText(std::size_t done, std::size_t total) {
    const std::string count = std::to_string(done) + "/" + std::to_string(total);
    return ProgressLineText(std::u16string(kConvertingWords) + u" " + std::u16string(count.begin(), count.end()));
}
