// The error box: its caption, its text, and that an error in a command
// leaves the program running.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <stdexcept>
#include <vector>

#include "Application.h"
#include "CaseName.h"

namespace {

struct TitleCase {
    std::string name;
    friend void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }
    QString path;
    QString title;
};

class ApplicationTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(ApplicationTitle, IsTheFileNameBeforeItsFirstDot) {
    EXPECT_EQ(ApplicationTitleFromPath(GetParam().path), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ApplicationTitle,
    testing::Values(
        TitleCase{"InstalledProgram", "/usr/bin/mirelo-log-editor", "mirelo-log-editor"},
        TitleCase{"WindowsExecutable", "C:/Tools/PROJECT1.EXE", "Project1"},
        TitleCase{"CutAtFirstDotNotLast", "/opt/a.b/mirelo.log.editor", "mirelo"},
        TitleCase{"DotInFolderIgnored", "/home/me/v1.2/tool", "tool"},
        TitleCase{"FirstCharacterKeptAsItIs", "/x/mIXED.bin", "mixed"},
        TitleCase{"JapaneseName", "/x/ﾛｸﾞ編集.exe", "ﾛｸﾞ編集"},
        TitleCase{"NameStartsWithDot", "/x/.hidden", ""}),
    CaseName());

struct MessageCase {
    std::string name;
    friend void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }
    QString message;
    QString text;
};

class ErrorText : public testing::TestWithParam<MessageCase> {};

TEST_P(ErrorText, GetsAFullStopWhenItsLastCharacterSortsAfterIt) {
    EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorText,
    testing::Values(
        MessageCase{"JapaneseEnding", "ファイル a.txt は開けません", "ファイル a.txt は開けません."},
        MessageCase{"EndsWithDot", "Done.", "Done."},
        MessageCase{"EndsWithSlashAfterDot", "/tmp/", "/tmp/."},
        MessageCase{"EndsWithDigit", "code 5", "code 5."},
        MessageCase{"EndsWithBangBeforeDot", "Stop!", "Stop!"},
        MessageCase{"EndsWithParenBeforeDot", "(x)", "(x)"},
        MessageCase{"EndsWithCommaBeforeDot", "a,", "a,"},
        MessageCase{"EndsWithHyphenBeforeDot", "a-", "a-"},
        MessageCase{"EmptyStaysEmpty", "", ""}),
    CaseName());

TEST(ErrorBox, ErrorInACommandIsShownAndTheProgramGoesOn) {
    std::vector<std::pair<QString, QString>> shown;
    TApplication::SetErrorPresenter(
        [&](const QString& caption, const QString& text) { shown.emplace_back(caption, text); });

    QPushButton failing;
    int runs = 0;
    QObject::connect(&failing, &QPushButton::clicked, [&] {
        if (++runs == 1) throw std::runtime_error("ファイル /x は開けません");
        throw 42;  // not an error object: shown with an empty message
    });
    failing.show();

    QTest::mouseClick(&failing, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, TApplication::Title());
    EXPECT_EQ(shown[0].first, ApplicationTitleFromPath(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(shown[0].second, QStringLiteral("ファイル /x は開けません."));

    QTest::mouseClick(&failing, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].second, QString());
    EXPECT_EQ(runs, 2);
    TApplication::SetErrorPresenter({});
}

}  // namespace
