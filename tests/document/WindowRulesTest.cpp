// The rules both windows apply to what they show, tested without a window.
#include <gtest/gtest.h>

#include <string>

#include "document/WindowRules.h"
#include "tests/support/CaseName.h"

namespace {

struct MessageCase {
    std::string name;
    friend void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }
    std::u16string message;
    std::u16string text;
};

class ErrorText : public testing::TestWithParam<MessageCase> {};

TEST_P(ErrorText, GetsAFullStopUnlessItEndsASentenceAlready) {
    EXPECT_TRUE(ErrorBoxText(GetParam().message) == GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorText,
    testing::Values(MessageCase{"JapaneseEnding", u"ファイル a.txt は開けません", u"ファイル a.txt は開けません."},
                    // The system's own reasons end in a full stop: no second one.
                    MessageCase{"IdeographicFullStop", u"ファイルが見つかりません。", u"ファイルが見つかりません。"},
                    MessageCase{"FullWidthFullStop", u"終わり．", u"終わり．"},
                    MessageCase{"EndsWithDot", u"Done.", u"Done."}, MessageCase{"EndsWithDigit", u"code 5", u"code 5."},
                    MessageCase{"EndsWithBangBeforeDot", u"Stop!", u"Stop!"}, MessageCase{"Empty", u"", u""}),
    CaseName());

struct SaveNameCase {
    std::string name;
    friend void PrintTo(const SaveNameCase& c, std::ostream* os) { *os << c.name; }
    std::u16string loaded, suggested;
};

class SaveName : public testing::TestWithParam<SaveNameCase> {};

TEST_P(SaveName, IsTheLoadedNameWithTheSuffixAndNeverItself) {
    EXPECT_TRUE(SuggestedSaveFileName(GetParam().loaded) == GetParam().suggested);
    EXPECT_FALSE(SuggestedSaveFileName(GetParam().loaded) == GetParam().loaded);
}

INSTANTIATE_TEST_SUITE_P(Names, SaveName,
                         testing::Values(SaveNameCase{"NothingLoaded", u"", u"変換結果.txt"},
                                         SaveNameCase{"TextFile", u"ログ.txt", u"ログ_変換.txt"},
                                         SaveNameCase{"OnlyTheLastSuffix", u"a.b.log", u"a.b_変換.txt"},
                                         SaveNameCase{"NoSuffix", u"noextension", u"noextension_変換.txt"},
                                         SaveNameCase{"ALeadingDotIsNoSuffix", u".log", u".log_変換.txt"},
                                         SaveNameCase{"TheSuggestionItself", u"ログ_変換.txt", u"ログ_変換_変換.txt"}),
                         CaseName());

}  // namespace
