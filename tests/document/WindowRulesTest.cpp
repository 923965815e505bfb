// The rules both windows apply to what they show and to what a person typed,
// tested without a window.
#include <gtest/gtest.h>

#include <optional>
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
                    MessageCase{"EndsWithSlashAfterDot", u"/tmp/", u"/tmp/."},
                    // Characters that sort before the full stop get none.
                    MessageCase{"EndsWithBangBeforeDot", u"Stop!", u"Stop!"},
                    MessageCase{"EndsWithParenBeforeDot", u"(x)", u"(x)"},
                    MessageCase{"EndsWithCommaBeforeDot", u"a,", u"a,"},
                    MessageCase{"EndsWithHyphenBeforeDot", u"a-", u"a-"}, MessageCase{"Empty", u"", u""}),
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

struct WidthCase {
    std::string name;
    friend void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }
    std::u16string typed;
    std::optional<int> widthIndex;  // the entry it means; nothing: refused
};

class TypedWidths : public testing::TestWithParam<WidthCase> {};

// A refusal quotes what was typed and says what the box takes.
TEST_P(TypedWidths, MeanTheirNumberOrAreRefusedInWordsThatQuoteThem) {
    const WidthCase& c = GetParam();
    EXPECT_EQ(WidthIndexOfText(c.typed), c.widthIndex);
    if (c.widthIndex) return;
    const std::u16string refusal = WidthRefusalText(c.typed);
    EXPECT_NE(refusal.find(c.typed), std::u16string::npos);
    EXPECT_NE(refusal.find(u"1 から 20"), std::u16string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, TypedWidths,
                         testing::Values(WidthCase{"OneDigit", u"5", 4}, WidthCase{"LeadingZero", u"05", 4},
                                         WidthCase{"Twenty", u"20", 19}, WidthCase{"One", u"1", 0},
                                         WidthCase{"FullWidthDigits", u"１５", 14},
                                         WidthCase{"BlanksAround", u" 7 ", 6}, WidthCase{"EmptyMeansNoName", u"", -1},
                                         WidthCase{"TooWide", u"25", {}}, WidthCase{"Zero", u"0", {}},
                                         WidthCase{"ZeroZero", u"00", {}}, WidthCase{"Letters", u"abc", {}},
                                         WidthCase{"Negative", u"-5", {}}, WidthCase{"TwoZeros", u"005", {}},
                                         WidthCase{"Fraction", u"5.5", {}}),
                         CaseName());

// The lines and the question the windows show, in their words: the save's
// confirmation names the file, the damaged UTF-8 notice counts the bytes
// kept, and the question before characters code page 932 lacks are lost
// counts them (an emoji, the Hangul and the combining accent of a remark).
TEST(WindowWords, NameTheFileAndCountWhatTheySpeakOf) {
    EXPECT_EQ(SavedNoticeText(u"out"), u"「out」に保存しました");
    EXPECT_EQ(KeptBytesNoticeText(2), u"UTF-8 でない 2 バイトをそのまま読み込みました");
    const std::u16string remark = u"太郎の発言:(12:34:56)\n \U0001F600 한국어 e\u0301\n";
    EXPECT_EQ(CountNotInCp932(remark), 5u);
    EXPECT_NE(KeepAsUtf8Question(CountNotInCp932(remark)).find(u"5 文字"), std::u16string::npos);
}

}  // namespace
