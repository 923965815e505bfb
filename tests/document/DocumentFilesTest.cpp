// The document with files: Load and Save through the file unit, the
// encoding of the file last loaded, and failures as statuses that leave the
// document, and a file being replaced, as they were.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>

#include "tests/support/FileSizeLimit.h"
#endif

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "conversion/ConvertLog.h"
#include "conversion/LineSplit.h"
#include "document/Document.h"
#include "document/FileErrorText.h"
#include "encoding/Utf8Utf16.h"
#include "tests/support/Sjis.h"
#include "tests/support/TestFiles.h"

namespace {

const std::string kBom = "\xEF\xBB\xBF";
const std::string kLog = "太郎の発言:(12:34:56)\r\n こんにちは\r\n";  // UTF-8

class DocumentFiles : public testing::Test {
protected:
    std::filesystem::path Path(const char* name) const { return dir.Path() / name; }

    TLoadResult Load(const char* name) {
        std::u16string text;
        TStringSink sink(text);
        const TLoadResult loaded = document.Load(Path(name), panes, sink);
        if (loaded.Ok()) input = text;
        return loaded;
    }
    void Convert() {
        std::u16string text;
        TStringSink sink(text);
        ASSERT_TRUE(document.Convert(TConvertOptions{}, input, panes, sink).Ok());
        output = text;
    }
    // Save into out.txt; the file's bytes.
    std::string Save() {
        std::filesystem::remove(Path("out.txt"));
        EXPECT_TRUE(document.Save(Path("out.txt"), output).Ok());
        return ReadFile(Path("out.txt"));
    }

    TTempDir dir;
    TDocument document;
    TPaneSizes panes;
    std::u16string input, output;  // the panes' texts
};

// The saved bytes of the code page 932 log converted with the start-up
// options, in code page 932 and in UTF-8.
std::string Cp932Output() {
    std::string bytes;
    for (const std::string& line : ConvertLog(SplitLines(Sjis(kLog)), TConvertOptions{}).Lines) bytes += line + "\r\n";
    return bytes;
}

// UTF-16 bytes of text, little- or big-endian; `units` may hold a lone
// surrogate, which a file can hold too.
std::string Utf16Bytes(std::u16string_view units, bool big) {
    std::string bytes;
    for (const char16_t unit : units) {
        const auto high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += big ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// A log that Notepad saved as "Unicode" or "Unicode big endian" is read,
// converted by the UTF-8 rules and saved in its own encoding with its mark,
// a lone surrogate kept as it was.
TEST_F(DocumentFiles, AUtf16LogIsSavedInUtf16WithItsMark) {
    const std::u16string log = u"太郎の発言:(12:34:56)\r\n こんにちは\xD800\r\n";
    const std::u16string expected = u"太郎        \t こんにちは\xD800\r\n";
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const std::string mark = big ? "\xFE\xFF" : "\xFF\xFE";
        WriteFile(Path("utf16.txt"), mark + Utf16Bytes(log, big));
        ASSERT_TRUE(Load("utf16.txt").Ok());
        EXPECT_TRUE(input.starts_with(u"太郎の発言:(12:34:56)\n こんにちは"));
        EXPECT_EQ(document.Encoding().Encoding, big ? TEncoding::Utf16Be : TEncoding::Utf16Le);
        Convert();
        EXPECT_TRUE(output.starts_with(u"太郎        \t こんにちは"));
        EXPECT_EQ(Save(), mark + Utf16Bytes(expected, big)) << "from the kept bytes";
        document.OutputEdited();
        EXPECT_EQ(Save(), mark + Utf16Bytes(expected, big)) << "from the pane's text";
    }
}

// Convert and Save work in the encoding of the file last loaded: a failed or
// refused Load changes nothing, typed text is taken in the loaded file's
// encoding, and output converted under one encoding is saved in the other
// once a file in the other has been loaded.
TEST_F(DocumentFiles, TheEncodingFollowsTheFileLastLoaded) {
    const std::string cp932 = Cp932Output();
    const std::string utf8 = *Cp932ToUtf8(cp932);
    WriteFile(Path("cp932.txt"), Sjis(kLog));
    WriteFile(Path("utf8.txt"), kLog);
    WriteFile(Path("bom.txt"), kBom + kLog);
    // UTF-8 by its mark, too many lines for the panes.
    WriteFile(Path("huge.txt"), kBom + std::string(std::size_t{32} << 20, '\n'));

    // Nothing loaded yet: typed text is code page 932.
    input = u"太郎の発言:(12:34:56)\n こんにちは\n";
    Convert();
    EXPECT_EQ(Save(), cp932);

    ASSERT_TRUE(Load("utf8.txt").Ok());
    EXPECT_EQ(input, u"太郎の発言:(12:34:56)\n こんにちは\n");
    Convert();
    EXPECT_EQ(Save(), utf8);
    EXPECT_NE(document.InputBytes(), nullptr) << "Save leaves the panes, and so their bytes, as they were";

    // Converted as UTF-8, saved after a code page 932 file was loaded: the
    // output's UTF-8 bytes are not written as code page 932; its text is.
    ASSERT_TRUE(Load("utf8.txt").Ok());
    Convert();
    ASSERT_TRUE(Load("cp932.txt").Ok());
    EXPECT_TRUE(document.OutputTextNeeded());
    EXPECT_EQ(Save(), cp932);

    // The mark is written first; a failed Load keeps it.
    ASSERT_TRUE(Load("bom.txt").Ok());
    EXPECT_EQ(input, u"太郎の発言:(12:34:56)\n こんにちは\n") << "the mark is no part of the text";
    EXPECT_EQ(Load("missing.txt").Status, TCommandStatus::CannotOpen);
    Convert();
    EXPECT_EQ(Save(), kBom + utf8);

    // Typed text after that Load: converted and saved as UTF-8 with the mark.
    document.InputEdited();
    Convert();
    EXPECT_EQ(Save(), kBom + utf8);

    ASSERT_TRUE(Load("cp932.txt").Ok());
    EXPECT_EQ(Load("huge.txt").Status, TCommandStatus::TooLargeForPane);
    EXPECT_EQ(*document.InputBytes(), Sjis(kLog)) << "a refused Load keeps the bytes";
    Convert();
    EXPECT_EQ(Save(), cp932) << "a refused Load keeps the encoding";
}

// An edit of the output pane drops its bytes: Save encodes the text, which a
// CR LF view holds with its own breaks.
TEST_F(DocumentFiles, AnEditedOutputIsSavedFromItsText) {
    document = TDocument(TViewBreaks::CrLf);
    WriteFile(Path("cp932.txt"), Sjis(kLog));
    ASSERT_TRUE(Load("cp932.txt").Ok());
    Convert();
    document.OutputEdited();
    ASSERT_TRUE(document.OutputTextNeeded());
    output = u"手で直した\r\n出力\r\n";
    EXPECT_EQ(Save(), Sjis("手で直した\r\n出力\r\n"));
}

enum class TBadInput { Missing, Folder, Fifo, LargerThanLoadReads };

TEST_F(DocumentFiles, LoadFailuresAreStatusesAndChangeNothing) {
    struct Case {
        const char* name;
        TBadInput input;
        TCommandStatus status;
    };
    const Case cases[] = {
        {"missing file", TBadInput::Missing, TCommandStatus::CannotOpen},
        {"folder", TBadInput::Folder, TCommandStatus::CannotOpen},
#ifndef _WIN32
        {"FIFO without a writer, which must not block", TBadInput::Fifo, TCommandStatus::CannotOpen},
#endif
        {"larger than Load reads", TBadInput::LargerThanLoadReads, TCommandStatus::TooLargeForPane},
    };
    WriteFile(Path("utf8.txt"), kBom + kLog);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load("utf8.txt").Ok());
        const std::filesystem::path bad = Path("bad.txt");
        std::filesystem::remove_all(bad);
        switch (c.input) {
        case TBadInput::Missing:
            break;
        case TBadInput::Folder:
            std::filesystem::create_directory(bad);
            break;
        case TBadInput::Fifo:
#ifndef _WIN32
            ASSERT_EQ(::mkfifo(bad.c_str(), 0600), 0);
#endif
            break;
        case TBadInput::LargerThanLoadReads:
            WriteFile(bad, "");
            std::filesystem::resize_file(bad, kMaxLoadBytes + 1);  // sparse
            break;
        }
        const TLoadResult loaded = Load("bad.txt");
        EXPECT_EQ(loaded.Status, c.status);
        if (c.input == TBadInput::Missing) {
            EXPECT_EQ(loaded.File.Errno, ENOENT);
        }
        EXPECT_EQ(*document.InputBytes(), kLog);
        EXPECT_TRUE(document.Encoding().ByteOrderMark);
    }
}

enum class TBadTarget { MissingFolder, FolderAtTheName, Fifo, WriteCutShort };

// A Save that fails says how, keeps the old file whole with no stray file
// beside it, and keeps the output's bytes for the next try.
TEST_F(DocumentFiles, SaveFailuresKeepTheOldFileAndTheOutput) {
    struct Case {
        const char* name;
        TBadTarget target;
        TCommandStatus status;
    };
    const Case cases[] = {
        {"missing folder", TBadTarget::MissingFolder, TCommandStatus::CannotCreate},
        {"folder at the name", TBadTarget::FolderAtTheName, TCommandStatus::CannotCreate},
#ifndef _WIN32
        {"FIFO at the name, which must not block", TBadTarget::Fifo, TCommandStatus::CannotCreate},
        {"write cut short by a file size limit", TBadTarget::WriteCutShort, TCommandStatus::WriteFailed},
#endif
    };
    const std::string oldBytes = "old file\r\n";
    WriteFile(Path("cp932.txt"), Sjis(kLog));
    ASSERT_TRUE(Load("cp932.txt").Ok());
    Convert();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Path("target"));
        WriteFile(Path("old.txt"), oldBytes);
        std::filesystem::path target = Path("old.txt");
        switch (c.target) {
        case TBadTarget::MissingFolder:
            target = Path("target") / "out.txt";
            break;
        case TBadTarget::FolderAtTheName:
            target = Path("target");
            std::filesystem::create_directory(target);
            break;
        case TBadTarget::Fifo:
#ifndef _WIN32
            target = Path("target");
            ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
#endif
            break;
        case TBadTarget::WriteCutShort:
            break;
        }
        TSaveResult saved;
        {
#ifndef _WIN32
            std::optional<FileSizeLimit> limit;
            if (c.target == TBadTarget::WriteCutShort) limit.emplace(16);
#endif
            saved = document.Save(target, output);
        }
        EXPECT_EQ(saved.Status, c.status);
        EXPECT_EQ(ReadFile(Path("old.txt")), oldBytes);
        std::set<std::string> expected{"cp932.txt", "old.txt"};
        if (c.target != TBadTarget::MissingFolder && c.target != TBadTarget::WriteCutShort) expected.insert("target");
        EXPECT_EQ(FilesIn(dir.Path()), expected) << "no stray temporary file";
        EXPECT_FALSE(document.OutputTextNeeded()) << "the output's bytes stay for the next try";
        EXPECT_NE(document.InputBytes(), nullptr);
    }
    EXPECT_TRUE(document.Save(Path("old.txt"), output).Ok());
    EXPECT_EQ(ReadFile(Path("old.txt")), Cp932Output());
}

#ifndef _WIN32
std::u16string Utf16(const std::string& utf8) {
    std::u16string text(MaxDecodedUnits(utf8.size()), u'\0');
    text.resize(static_cast<std::size_t>(DecodeUtf8ToUtf16(utf8, text.data(), TLineBreaks::Keep) - text.data()));
    return text;
}
std::string Utf8(const std::u16string& text) { return EncodeUtf16ToUtf8(text, TLineBreaks::Keep); }

// A failed Load or Save is worded with the file's name and the reason in
// Japanese: the words the window shows after a colon (on Windows the
// system words the reason itself).
TEST_F(DocumentFiles, FailuresAreWordedWithTheFileAndTheReason) {
    enum class TAtTheName { Folder, Fifo, OldFile };
    struct Case {
        const char* name;
        bool save;
        TAtTheName at;
        std::string what, reason;
    };
    const std::filesystem::path bad = Path("bad.txt");
    const Case cases[] = {
        {"load a folder", false, TAtTheName::Folder, "ファイル " + bad.string() + " は開けません", "ディレクトリです"},
        {"load a FIFO without a writer", false, TAtTheName::Fifo, "ファイル " + bad.string() + " は開けません",
         "通常のファイルではありません"},
        {"save over a folder at the name", true, TAtTheName::Folder, "ファイル " + bad.string() + " を作成できません",
         "ディレクトリです"},
        {"save cut short by a file size limit", true, TAtTheName::OldFile,
         "ストリームへの書き込みエラー: " + bad.string(), "ファイルが大きすぎます"},
    };
    WriteFile(Path("cp932.txt"), Sjis(kLog));
    ASSERT_TRUE(Load("cp932.txt").Ok());
    Convert();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(bad);
        switch (c.at) {
        case TAtTheName::Folder:
            std::filesystem::create_directory(bad);
            break;
        case TAtTheName::Fifo:
            ASSERT_EQ(::mkfifo(bad.c_str(), 0600), 0);
            break;
        case TAtTheName::OldFile:
            WriteFile(bad, "old file\r\n");
            break;
        }
        TFileErrorText words;
        if (c.save) {
            std::optional<FileSizeLimit> limit;
            if (c.at == TAtTheName::OldFile) limit.emplace(16);
            const TSaveResult saved = document.Save(bad, output);
            limit.reset();
            ASSERT_FALSE(saved.Ok());
            words = SaveErrorText(saved.File, Utf16(bad.string()), ReasonText(saved.File));
        } else {
            std::u16string text;
            TStringSink sink(text);
            const TLoadResult loaded = document.Load(bad, panes, sink);
            ASSERT_FALSE(loaded.Ok());
            words = LoadErrorText(loaded.File, Utf16(bad.string()), ReasonText(loaded.File));
        }
        EXPECT_EQ(Utf8(words.What), c.what);
        EXPECT_EQ(Utf8(words.Reason), c.reason);
        EXPECT_EQ(Utf8(words.OldBytes), "");
    }
}
#endif

#ifdef _WIN32
// Names go to the system as they are, in any script: U+2215 (the division
// slash) is a character of the name, never a best-fit folder separator.
TEST_F(DocumentFiles, ANameOutsideTheAnsiCodePageNamesThatFile) {
    WriteFile(Path("cp932.txt"), Sjis(kLog));
    ASSERT_TRUE(Load("cp932.txt").Ok());
    Convert();
    std::filesystem::create_directory(Path("a"));
    const std::filesystem::path name = dir.Path() / L"a\u2215b.txt";
    ASSERT_TRUE(document.Save(name, output).Ok());
    EXPECT_EQ(FilesIn(Path("a")), std::set<std::string>{}) << "nothing written into the folder a";
    std::u16string text;
    TStringSink sink(text);
    EXPECT_TRUE(document.Load(name, panes, sink).Ok());
    EXPECT_EQ(std::filesystem::file_size(name), Cp932Output().size());
}
#endif

}  // namespace
