// The words both windows give at the end of a run into a folder: the error
// box names at most ten failed logs and counts the others, never a line
// more or less than there are.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/FolderCommand.h"

namespace {

TEST(FolderFailuresText, NamesTenFailedLogsAtMostAndCountsTheRest) {
    struct Case {
        std::size_t failed;
        std::u16string last;  // the box's last line
    };
    const std::vector<Case> cases = {
        {1, u"log 0"},
        {10, u"log 9"},
        {11, u"ほか 1 個のログも変換できませんでした"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failed);
        std::vector<std::u16string> failures;
        for (std::size_t i = 0; i < c.failed; ++i)
            failures.push_back(u"log " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
        const std::u16string text = FolderFailuresText({20 - c.failed, c.failed, 20, false}, failures);
        std::vector<std::u16string> lines;
        for (std::size_t start = 0;;) {
            const std::size_t end = text.find(u'\n', start);
            lines.push_back(text.substr(start, end - start));
            if (end == std::u16string::npos) break;
            start = end + 1;
        }
        const std::string failed = std::to_string(c.failed), saved = std::to_string(20 - c.failed);
        EXPECT_EQ(lines.front(), u"20 個のうち " + std::u16string(failed.begin(), failed.end()) +
                                     u" 個のログを変換できませんでした (" + std::u16string(saved.begin(), saved.end()) +
                                     u" 個は保存しました)");
        EXPECT_EQ(lines.size(), 1 + std::min<std::size_t>(c.failed, kFailuresNamed) + (c.failed > kFailuresNamed));
        EXPECT_EQ(lines.back(), c.last);
    }
}

}  // namespace
