// The version and description reach the generated header and every file
// configured from the one project version.
#include "MireloVersion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/support/CaseName.h"
#include "tests/support/TestFiles.h"

namespace {

// The cast is needed because a u8 literal is made of char8_t in C++20, while EXPECT_STREQ takes
// char pointers; the bytes compared stay UTF-8.
TEST(VersionHeader, CarriesTheProjectVersionAndUtf8Description) {
    EXPECT_STREQ(kMireloVersion, MIRELO_PROJECT_VERSION);
    EXPECT_STREQ(kMireloFileDescription, reinterpret_cast<const char*>(u8"mireloのログを編集する"));
}

// One row of the table below. CaseName reads `name` for the test's suffix, and googletest finds
// the friend PrintTo by argument-dependent lookup, so a failure shows that name instead of raw
// bytes.
struct ConfiguredLine {
    const char* name;
    friend void PrintTo(const ConfiguredLine& c, std::ostream* os) { *os << c.name; }
    const char* file;  // in the folder of the generated files
    std::string line;
};

class ConfiguredFile : public testing::TestWithParam<ConfiguredLine> {};

TEST_P(ConfiguredFile, HoldsTheLine) {
    const std::filesystem::path path = std::string(MIRELO_GENERATED_DIR "/") + GetParam().file;
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << GetParam().file << " missing";
    const std::string text = ReadFile(path);
    ASSERT_FALSE(text.empty()) << GetParam().file << " is empty";
    // The breaks on both sides demand a whole line: "FILEVERSION 1,2" is not found in "FILEVERSION
    // 1,2,3". They also mean that the line can be neither the file's first nor an unterminated
    // last.
    EXPECT_NE(text.find("\n" + GetParam().line + "\n"), std::string::npos) << GetParam().file << ":\n" << text;
    // Any '@' fails the case, so a template's own text cannot contain one.
    EXPECT_EQ(text.find('@'), std::string::npos) << "a variable was left unreplaced";
}

// Row names must stay unique, as googletest rejects duplicates.
INSTANTIATE_TEST_SUITE_P(
    Versions, ConfiguredFile,
    testing::Values(
        ConfiguredLine{"DesktopEntryVersion", "mirelo-log-editor.desktop", "X-AppVersion=" MIRELO_PROJECT_VERSION},
        ConfiguredLine{"DesktopEntryComment", "mirelo-log-editor.desktop",
                       reinterpret_cast<const char*>(u8"Comment[ja]=mireloのログを編集する")},
        ConfiguredLine{"DesktopEntryName", "mirelo-log-editor.desktop",
                       reinterpret_cast<const char*>(u8"Name[ja]=変換画面")},
        ConfiguredLine{"RcFileVersion", "mirelo-log-editor.rc", "FILEVERSION " MIRELO_PROJECT_VERSION_COMMAS},
        ConfiguredLine{"RcProductVersion", "mirelo-log-editor.rc", "PRODUCTVERSION " MIRELO_PROJECT_VERSION_COMMAS},
        ConfiguredLine{
            "RcDescription", "mirelo-log-editor.rc",
            reinterpret_cast<const char*>(u8"            VALUE \"FileDescription\", \"mireloのログを編集する\"")}),
    CaseName{});

}  // namespace
