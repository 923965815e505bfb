// The words both windows give for a failed Load or Save, tested without a
// window: what was not done, the reason, and what became of the old bytes.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "document/FileErrorText.h"
#include "encoding/Utf8Utf16.h"
#include "tests/support/CaseName.h"

namespace {

// The actual words are turned into UTF-8 so they can be compared with the narrow literals in the
// cases below.
std::string Utf8(const std::u16string& text) { return EncodeUtf16ToUtf8(text, TLineBreaks::Keep); }

// Sets only the status and the errno; the other members keep their defaults. The rows built this
// way all expect an empty sentence about the old bytes.
TFileResult Result(TFileStatus status, int error) { return {status, error}; }

// The cases fill this by position, so the order of the members matters: name, save, failure, then
// the three expected texts. `save` chooses between SaveErrorText and LoadErrorText.
struct WordsCase {
    std::string name;
    // gtest finds this by argument lookup and prints the case's name in a failure instead of the
    // raw bytes of the struct.
    friend void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }
    bool save;
    TFileResult failure;
    std::string what, reason, oldBytes;
};

class FileErrorWords : public testing::TestWithParam<WordsCase> {};

// A name the file unit gave, as the system shows it: with backslashes on
// Windows.
std::string Native(std::string name) {
#ifdef _WIN32
    // Changes the by-value copy, so the caller's string stays as it was: "/tmp" becomes "\tmp" on
    // Windows. The cases use it for the temporary folder and the kept copy, not for /logs/a.txt,
    // which is expected just as it was passed in.
    for (char& c : name)
        if (c == '/') c = '\\';
#endif
    return name;
}

TEST_P(FileErrorWords, SayWhatWasNotDoneWhyAndWhereTheOldBytesAre) {
    const WordsCase& c = GetParam();
    // The reason is made apart from the other two texts and handed in, so the check of text.Reason
    // covers both ReasonText and its passing through.
    const std::u16string reason = ReasonText(c.failure);
    const TFileErrorText text =
        c.save ? SaveErrorText(c.failure, u"/logs/a.txt", reason) : LoadErrorText(c.failure, u"/logs/a.txt", reason);
    EXPECT_EQ(Utf8(text.What), c.what);
    EXPECT_EQ(Utf8(text.Reason), c.reason);
    EXPECT_EQ(Utf8(text.OldBytes), c.oldBytes);
}

// With TemporaryFolder set, the expected first text names that folder and not the log, and NoCopy
// brings the sentence that the file was left unchanged.
TFileResult InTemporaryFolder() {
    TFileResult failure{TFileStatus::WriteFailed, ENOSPC};
    failure.TemporaryFolder = "/tmp";
    failure.OldBytes = TFileResult::TOldBytes::NoCopy;
    return failure;
}

// Only the copy's name is set here, and that is enough for the text to tell where the old bytes
// were left.
TFileResult KeptIn(const char* name) {
    TFileResult failure{TFileStatus::WriteFailed, EIO};
    failure.OldBytesCopy = name;
    return failure;
}

// Same status and errno as InTemporaryFolder, but with no folder set, so the first text names the
// log again.
TFileResult Lost() {
    TFileResult failure{TFileStatus::WriteFailed, ENOSPC};
    failure.OldBytes = TFileResult::TOldBytes::Lost;
    return failure;
}

// The two NotRegularFile rows differ in errno alone: EISDIR gives the system's words for a folder,
// while 0 has no system words to give and falls back to "not a regular file". gtest needs each
// case name to be unique in the suite and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Failures, FileErrorWords,
    testing::Values(WordsCase{"LoadMissing", false, Result(TFileStatus::CannotOpen, ENOENT),
                              "ファイル /logs/a.txt は開けません", "そのようなファイルやディレクトリはありません", ""},
                    WordsCase{"LoadFolder", false, Result(TFileStatus::NotRegularFile, EISDIR),
                              "ファイル /logs/a.txt は開けません", "ディレクトリです", ""},
                    WordsCase{"LoadDevice", false, Result(TFileStatus::NotRegularFile, 0),
                              "ファイル /logs/a.txt は開けません", "通常のファイルではありません", ""},
                    WordsCase{"LoadTooBigForMemory", false, Result(TFileStatus::OutOfMemory, ENOMEM),
                              "ファイル /logs/a.txt は開けません", "メモリが足りません", ""},
                    WordsCase{"CreateDenied", true, Result(TFileStatus::CannotCreate, EACCES),
                              "ファイル /logs/a.txt を作成できません", "許可がありません", ""},
                    WordsCase{"WriteCutShort", true, Result(TFileStatus::WriteFailed, EFBIG),
                              "ストリームへの書き込みエラー: /logs/a.txt", "ファイルが大きすぎます", ""},
                    WordsCase{"NoCopyOfTheOldBytes", true, InTemporaryFolder(),
                              "一時フォルダ " + Native("/tmp") + " に書き込めません", "デバイスに空き領域がありません",
                              "/logs/a.txt の元の内容の控えをそのフォルダにも一時フォルダにも作れないため、"
                              "ファイルは変更していません"},
                    WordsCase{"OldBytesKept", true, KeptIn("/logs/mirelo-old-bytes-0123"),
                              "ストリームへの書き込みエラー: /logs/a.txt", "入力/出力エラーです",
                              "元の内容を戻せなかったため " + Native("/logs/mirelo-old-bytes-0123") + " に残しました"},
                    WordsCase{"OldBytesLost", true, Lost(), "ストリームへの書き込みエラー: /logs/a.txt",
                              "デバイスに空き領域がありません",
                              "元の内容を戻せず、その控えに名前も付けられなかったため、元の内容は失われました"}),
    CaseName());

}  // namespace
