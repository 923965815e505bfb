// The error box: its caption, its text (Japanese whatever was thrown), and
// that an error in a command leaves the program running.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "tests/support/CaseName.h"

namespace {

// One row of the title table; gtest finds PrintTo by argument-dependent lookup, so a failing row
// is reported by its name instead of as raw bytes.
struct TitleCase {
    std::string name;
    friend void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }
    QString path;
    QString title;
};

class ApplicationTitle : public testing::TestWithParam<TitleCase> {};

// The table pins the letter case too: the first character stays as it is and the rest become lower
// case, so PROJECT1.EXE gives Project1 but mIXED.bin gives mixed, not Mixed.
TEST_P(ApplicationTitle, IsTheFileNameBeforeItsFirstDot) {
    EXPECT_EQ(ApplicationTitleFromPath(GetParam().path), GetParam().title);
}

// The folder goes before the dot is looked for: /opt/a.b/mirelo.log.editor becomes
// mirelo.log.editor, then mirelo. A name that starts with its dot leaves an empty title.
INSTANTIATE_TEST_SUITE_P(Paths, ApplicationTitle,
                         testing::Values(TitleCase{"InstalledProgram", "/usr/bin/mirelo-log-editor",
                                                   "mirelo-log-editor"},
                                         TitleCase{"WindowsExecutable", "C:/Tools/PROJECT1.EXE", "Project1"},
                                         TitleCase{"CutAtFirstDotNotLast", "/opt/a.b/mirelo.log.editor", "mirelo"},
                                         TitleCase{"DotInFolderIgnored", "/home/me/v1.2/tool", "tool"},
                                         TitleCase{"FirstCharacterKeptAsItIs", "/x/mIXED.bin", "mixed"},
                                         TitleCase{"JapaneseName", "/x/ﾛｸﾞ編集.exe", "ﾛｸﾞ編集"},
                                         TitleCase{"NameStartsWithDot", "/x/.hidden", ""}),
                         CaseName());

TEST(ErrorBox, ErrorInACommandIsShownInJapaneseAndTheProgramGoesOn) {
    std::vector<std::pair<QString, QString>> shown;
    // The presenter writes to the local list by reference, so it must not stay set once this test
    // has ended.
    TApplication::SetErrorPresenter(
        [&](const QString& caption, const QString& text) { shown.emplace_back(caption, text); });

    // What a command may throw, and what the user reads: only the program's
    // own errors keep their text; a library's English never reaches the box.
    // The full stop is the error box's rule (document/WindowRules).
    struct Thrown {
        const char* name;
        std::function<void()> raise;
        QString message;
    };
    const QString internal = QStringLiteral("処理を続けられないエラーが起きました.");
    // The type thrown decides the message, not its what(): the runtime_error that reads
    // "std::bad_alloc" still gets the general text. The int has no what() at all, so only a
    // catch-all can meet it.
    const Thrown cases[] = {
        {"own error", [] { throw TError(QStringLiteral("ファイル /x は開けません")); },
         QStringLiteral("ファイル /x は開けません.")},
        {"out of memory", [] { throw std::bad_alloc(); }, QStringLiteral("メモリが足りません.")},
        {"out of memory inside Qt", [] { QByteArray huge(qsizetype{1} << 62, Qt::Uninitialized); },
         QStringLiteral("メモリが足りません.")},
        {"library error", [] { throw std::runtime_error("std::bad_alloc"); }, internal},
        {"length error", [] { std::string().reserve(std::string().max_size() + 1); }, internal},
        {"not an error object", [] { throw 42; }, internal},
    };
    QPushButton failing;
    // Captured by reference, so the single connection raises whichever case the loop has reached.
    std::size_t next = 0;
    QObject::connect(&failing, &QPushButton::clicked, [&] { cases[next].raise(); });
    failing.show();

    // The same button serves every case, so each later click also shows that the error before it
    // left the program able to run commands.
    for (next = 0; next < std::size(cases); ++next) {
        SCOPED_TRACE(cases[next].name);
        shown.clear();
        QTest::mouseClick(&failing, Qt::LeftButton);
        // Fatal, because shown[0] is read next; a second box for one error fails here too.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].first, TApplication::Title());
        EXPECT_EQ(shown[0].first, ApplicationTitleFromPath(QCoreApplication::applicationFilePath()));
        EXPECT_EQ(shown[0].second, cases[next].message);
    }
    TApplication::SetErrorPresenter({});
}

}  // namespace
