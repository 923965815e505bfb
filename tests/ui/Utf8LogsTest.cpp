// UTF-8 logs in the window, through the real buttons: Load finds the
// encoding in the file's bytes, and Convert and Save work in the encoding of
// the file last loaded, keeping a byte-order mark and every byte that is not
// valid UTF-8.
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "conversion/ConvertLog.h"
#include "conversion/LineSplit.h"
#include "tests/support/DiskState.h"
#include "tests/support/Sjis.h"
#include "tests/support/TestFilesQt.h"
#include "tests/ui/WindowFixture.h"

namespace {

using namespace std::string_literals;

const std::string kBom = "\xEF\xBB\xBF";

// Names longer than the default width of 12 columns, one cut where column 12
// is the first half of a double-width character, and half-width katakana
// (one column, three UTF-8 bytes). "<>" stands for odd bytes in a remark.
const std::string kLog =
    "太郎の発言:(12:34:56)\r\n こんにちは\r\n 元気？\r\n"
    "A子ながいなまえのひとの発言:(12:35:01)\r\n はい\r\n"
    "ｶﾀｶﾅｶﾀｶﾅｶﾀｶﾅの発言:(12:35:02)\r\n ﾊｲ<>\r\n";

std::string Replaced(std::string text, std::string_view with) {
    const std::size_t at = text.find("<>");
    return text.replace(at, 2, with);
}

// The log as the window shows it: breaks as '\n', the place holder replaced.
QString PaneText(std::string_view utf8, const QString& placeHolder = {}) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QStringLiteral("<>"), placeHolder);
}

// What the window saves for the code page 932 form of a log: ConvertLog over
// its lines, every line followed by CR LF.
std::string Cp932Save(std::string_view utf8, const TConvertOptions& options) {
    std::string out;
    for (const std::string& line : ConvertLog(SplitLines(Sjis(utf8)), options).Lines) out += line + "\r\n";
    return out;
}

// U+F0000 + byte: how a pane shows a byte that is not valid text.
QString Kept(unsigned char byte) {
    const char32_t c = 0xF0000 + byte;
    return QString::fromUcs4(&c, 1);
}

class Utf8Logs : public FileWindowTest {
protected:
    std::string ConvertAndSave() {
        Click(form->Button3);
        Save(Path("out.txt"));
        return ReadFile(Path("out.txt"));
    }
};

struct RoundTripCase {
    const char* name;
    std::string before;  // written before the log: a byte-order mark or nothing
    std::string odd;     // bytes in place of the log's "<>"
    QString shown;       // how the pane shows them
    bool measuredWidth;  // names not shortened: the width measured over the log
};

// Load shows the text, Convert aligns the names in columns exactly as for the
// code page 932 form of the same log, and Save writes the UTF-8 form of
// that, behind the byte-order mark when the file had one; bytes that are not
// UTF-8 come back as they were.
TEST_F(Utf8Logs, LoadConvertAndSaveGiveTheUtf8FormOfTheCp932Result) {
    const RoundTripCase cases[] = {
        {"no byte-order mark", "", "", {}, false},
        {"names measured", "", "", {}, true},
        {"byte-order mark", kBom, "", {}, false},
        // Only the mark makes such a file UTF-8: 0xFF, a cut-off あ (E3 81),
        // a lone continuation byte 0x80 and a NUL.
        {"byte-order mark and bytes that are not UTF-8", kBom, "\xFF\xE3\x81 \x80\0"s,
         Kept(0xFF) + Kept(0xE3) + Kept(0x81) + QChar(u' ') + Kept(0x80) + QChar(u'\0'), false},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        TConvertOptions options;
        options.ShortenNames = !c.measuredWidth;
        options.DropTime = c.measuredWidth;
        WriteFile(Path("log.txt"), c.before + Replaced(kLog, c.odd));
        Load(Path("log.txt"));
        EXPECT_EQ(form->Memo1->toPlainText(), PaneText(kLog, c.shown));

        SetOptions(options);
        const std::string expected = *Cp932ToUtf8(Cp932Save(kLog, options));
        Click(form->Button3);
        EXPECT_EQ(form->Memo2->toPlainText(), PaneText(expected, c.shown));
        EXPECT_EQ(ConvertAndSave(), c.before + Replaced(expected, c.odd));
    }
    EXPECT_TRUE(errors.empty());
}

// The panes draw a UTF-8 log exactly as its code page 932 form.
TEST_F(Utf8Logs, PanesDrawTheSamePixelsAsForTheCp932Form) {
    const std::string log = Replaced(kLog, "");
    WriteFile(Path("cp932.txt"), Sjis(log));
    WriteFile(Path("utf8.txt"), kBom + log);
    QImage grabs[2][2];
    for (int i = 0; i < 2; ++i) {
        Load(Path(i == 0 ? "cp932.txt" : "utf8.txt"));
        Click(form->Button3);
        grabs[i][0] = form->Memo1->grab().toImage();
        grabs[i][1] = form->Memo2->grab().toImage();
    }
    EXPECT_TRUE(grabs[0][0] == grabs[1][0]) << "Memo1 draws the UTF-8 log differently";
    EXPECT_TRUE(grabs[0][1] == grabs[1][1]) << "Memo2 draws the UTF-8 log's conversion differently";
    EXPECT_TRUE(errors.empty());
}

// The mark is written before the text in parts; the file is still replaced
// as every save replaces one: a file with a second link is rewritten in
// place (same inode, both names see the new bytes), its mode, owner and
// extended attributes kept, and no other name left in the folder.
TEST_F(Utf8Logs, SavingWithTheMarkKeepsWhatTheFileIs) {
    const std::string log = "太郎の発言:(12:34:56)\n こんにちは\n";
    WriteFile(Path("log.txt"), kBom + log);
    const std::string target = FilePath(Path("out.txt")).string();
    const std::string other = FilePath(Path("other-name.txt")).string();
    WriteFile(Path("out.txt"), "old bytes\r\n");
    ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(::setxattr(target.c_str(), "user.origin", "chat log", 8, 0), 0);
    const TDiskState before = DiskStateOf(target);

    Load(Path("log.txt"));
    Click(form->Button3);
    Save(Path("out.txt"));
    EXPECT_TRUE(errors.empty());

    const TDiskState after = DiskStateOf(target);
    EXPECT_EQ(after.Bytes, kBom + *Cp932ToUtf8(Cp932Save(log, TConvertOptions{})));
    EXPECT_EQ(after.Inode, before.Inode);
    EXPECT_EQ(after.Links, 2u);
    EXPECT_EQ(after.Mode, before.Mode);
    EXPECT_EQ(after.Owner, before.Owner);
    EXPECT_EQ(after.Group, before.Group);
    EXPECT_EQ(after.Attributes, before.Attributes);
    EXPECT_EQ(DiskStateOf(other).Bytes, after.Bytes);
    EXPECT_EQ(FolderNames(FilePath(dir.path()).string()),
              (std::set<std::string>{"log.txt", "out.txt", "other-name.txt"}));
}

}  // namespace
