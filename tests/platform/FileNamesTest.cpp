// File names as the system's bytes: a dropped list's paths, and names shown
// readable, for names made on Windows in code page 932.
#include "platform/FileNames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/PrintQString.h"
#include "tests/support/Sjis.h"

namespace {

struct UriListCase {
    const char* name;
    friend void PrintTo(const UriListCase& c, std::ostream* os) { *os << c.name; }
    std::string list;
    std::optional<std::string> path;  // the bytes of the path, or none
};

class UriList : public testing::TestWithParam<UriListCase> {};

TEST_P(UriList, GivesTheFirstLocalPathsOwnBytes) {
    const UriListCase& c = GetParam();
    const std::optional<QString> path =
        LocalFileOfUriList(QByteArrayView(c.list.data(), static_cast<qsizetype>(c.list.size())));
    ASSERT_EQ(path.has_value(), c.path.has_value());
    if (path) {
        EXPECT_EQ(FileNameBytes(*path), *c.path);
    }
}

const std::string kLog = Sjis("ログ 2024年") + ".txt";

INSTANTIATE_TEST_SUITE_P(
    Lists, UriList,
    testing::Values(UriListCase{"PercentEncodedCp932", "file:///tmp/%83%8D%83O%202024%94N.txt\r\n", "/tmp/" + kLog},
                    UriListCase{"RawCp932Bytes", "file:///tmp/" + kLog + "\r\n", "/tmp/" + kLog},
                    UriListCase{"NoLineBreakAtTheEnd", "file:///tmp/" + kLog, "/tmp/" + kLog},
                    UriListCase{"Utf8PercentEncoded", "file:///tmp/%E3%83%AD%E3%82%B0.txt\r\n", "/tmp/ログ.txt"},
                    UriListCase{"LocalhostAsHost", "file://localhost/tmp/a.txt\r\n", "/tmp/a.txt"},
                    UriListCase{"CommentsAndOtherSchemesFirst",
                                "# from a file manager\r\nhttp://example.org/a.txt\r\nfile:///b.txt\r\n", "/b.txt"},
                    UriListCase{"OnlyRemote", "https://example.org/a.txt\r\n", std::nullopt},
                    UriListCase{"HostWithoutPath", "file://host\r\n", std::nullopt},
                    UriListCase{"Empty", "", std::nullopt}),
    [](const testing::TestParamInfo<UriListCase>& one) { return std::string(one.param.name); });

TEST(ReadableFileName, DecodesEachCp932PartAndKeepsTheRest) {
    const std::string folder = "/tmp/ログ";  // UTF-8, as the system made it
    EXPECT_EQ(ReadableFileName(FileNameFromBytes(folder + "/" + kLog)), QStringLiteral("/tmp/ログ/ログ 2024年.txt"));
    EXPECT_EQ(ReadableFileName(FileNameFromBytes(Sjis("変換") + "/a.txt")), QStringLiteral("変換/a.txt"));
    // A UTF-8 name as it is; bytes that are neither kept as they were.
    EXPECT_EQ(ReadableFileName(QStringLiteral("/tmp/ログ.txt")), QStringLiteral("/tmp/ログ.txt"));
    const std::string neither = "/tmp/\x81.txt";  // a lead byte with no second byte
    EXPECT_EQ(FileNameBytes(ReadableFileName(FileNameFromBytes(neither))), neither);
}

TEST(IsCp932Name, OnlyNamesThatAreNotUtf8ButWholeCp932) {
    EXPECT_TRUE(IsCp932Name(kLog));
    EXPECT_FALSE(IsCp932Name("ログ.txt"));      // UTF-8
    EXPECT_FALSE(IsCp932Name("log.txt"));       // ASCII is both: nothing to decode
    EXPECT_FALSE(IsCp932Name("\x83\x8D\x83"));  // cut inside a character
}

}  // namespace
