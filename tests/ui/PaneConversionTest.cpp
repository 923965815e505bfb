// The window's conversion of its panes, and the memory model that refuses a
// command before it starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "Application.h"
#include "Cp932Codec.h"
#include "LineSplit.h"
#include "PaneConversion.h"
#include "PaneLimit.h"
#include "PaneLines.h"
#include "PaneText.h"
#include "Sjis.h"
#include "Unit1.h"

namespace {

using namespace std::string_literals;

// The one-pass conversion of a pane must give exactly what converting the
// pane's lines as a list gives, for every option and any bytes: names cut at
// lead bytes, invalid bytes kept, stray CRs, NUL, markers anywhere.
TEST(ConvertPane, MatchesTheLinesAsAListAndTheCommandLinesBytes) {
    const std::string pieces[] = {Sjis("太郎の発言:(12:34:56)"),
                                  Sjis("の発言:("),
                                  Sjis(" こんにちは"),
                                  " x",
                                  "",
                                  "\x82",
                                  "\x82\x82\x82",
                                  "\xFF\x80",
                                  "\0"s,
                                  "\r",
                                  "\n",
                                  "\r\n",
                                  "\t",
                                  "abcdefghijklm"};
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string file;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) file += pieces[random() % std::size(pieces)];
        const QString pane = FileBytesToPaneText(file);
        for (unsigned bits = 0; bits < 16; ++bits) {
            TConvertOptions options;
            options.DropTime = (bits & 1) != 0;
            options.ShortenNames = (bits & 2) != 0;
            options.TabSeparator = (bits & 4) != 0;
            options.WidthIndex = (bits & 8) != 0 ? static_cast<int>(random() % 21) - 1 : 11;
            SCOPED_TRACE(testing::Message() << "round " << round << " options " << bits);
            const TConvertResult list = ConvertLog(PaneTextToLines(pane), options);
            const TPaneConversion once = ConvertPaneText(pane, options);
            ASSERT_EQ(once.Text, LinesToPaneText(list.Lines));
            ASSERT_EQ(once.NoData, list.NoData);
            std::string saved;
            for (const std::string& line : list.Lines) saved += line + "\r\n";
            ASSERT_EQ(*once.Bytes, saved);

            // Over the file's own bytes: what the command line writes, and
            // the size counted beforehand is the size built.
            const TConvertResult fromFile = ConvertLog(SplitLines(file), options);
            std::string cli;
            for (const std::string& line : fromFile.Lines) cli += line + "\r\n";
            const TOutputSize size = MeasureConversion(file, options);
            const TPaneConversion direct = ConvertPaneBytes(file, options, size);
            ASSERT_EQ(*direct.Bytes, cli);
            ASSERT_EQ(size.Bytes, cli.size());
            ASSERT_EQ(size.Lines, fromFile.Lines.size());
            ASSERT_EQ(size.NoData, fromFile.NoData);
            std::size_t longest = 0;
            for (const std::string& line : fromFile.Lines) longest = std::max(longest, line.size());
            ASSERT_EQ(size.LongestLine, longest);
        }
    }
}

// One speaker with a 1 MiB name and 4,096 remark lines, names not
// shortened: 1 MiB in, 4.29 GB out. Counted, not built, and refused.
TEST(ConvertPane, AnOutputTooLargeIsCountedAndRefusedWithoutBeingBuilt) {
    const std::string log = std::string(std::size_t{1} << 20, 'n') + Sjis("の発言:(12:34:56)") + "\r\n" + [] {
        std::string lines;
        for (int i = 0; i < 4096; ++i) lines += " hi\r\n";
        return lines;
    }();
    TConvertOptions options;
    options.ShortenNames = false;
    const TOutputSize size = MeasureConversion(log, options);
    EXPECT_EQ(size.Lines, 4096u);
    EXPECT_GT(size.Bytes, std::size_t{4'290'000'000});

    const TWindowMemory empty;
    try {
        PrepareConversion(std::make_shared<const std::string>(log), QString(), options, empty);
        FAIL() << "not refused";
    } catch (const TError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("mirelo-log-convert")));
    }
}

// Shapes of text at the sizes where the panes' cost differs most: what the
// model lets in must fit in 2 GiB as measured, what the window crashed or
// swapped on must be refused.
TEST(PaneLimit, RefusesTheShapesThatDoNotFitAndTakesALogThatDoes) {
    const TWindowMemory empty;
    struct Shape {
        const char* name;
        std::string text;
        bool fits;
    };
    const std::size_t mib = std::size_t{1} << 20;
    std::string log;
    while (log.size() < 20 * mib) log += Sjis("太郎の発言:(12:34:56)\r\n こんにちは、今日はいい天気ですね\r\n");
    const Shape shapes[] = {
        {"64 MiB of bare breaks", std::string(64 * mib, '\n'), false},
        {"64 MiB of \" \\n\" lines",
         [&] {
             std::string t(64 * mib, ' ');
             for (std::size_t i = 1; i < t.size(); i += 2) t[i] = '\n';
             return t;
         }(),
         false},
        {"one 64 MiB line", std::string(64 * mib, 'x'), false},
        {"16 MiB of bare breaks", std::string(16 * mib, '\n'), false},
        {"1 MiB of bare breaks", std::string(mib, '\n'), true},
        {"one 8 MiB line", std::string(8 * mib, 'x'), true},
        {"a 20 MiB log", log, true},
        // The same text in UTF-8 is 27 MiB: more bytes, the same characters
        // and lines, which are what the panes cost.
        {"the 20 MiB log in UTF-8, with a byte-order mark", "\xEF\xBB\xBF" + *Cp932ToUtf8(log), true},
        {"64 MiB of UTF-8 \" \u3042\\n\" lines",
         [&] {
             std::string t;
             while (t.size() < 64 * mib) t += " \u3042\n";
             return t;
         }(),
         false},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const auto bytes = std::make_shared<const std::string>(shape.text);
        bool fits = true;
        try {
            PaneTextOfFile(bytes, empty);
        } catch (const TError& error) {
            fits = false;
            EXPECT_TRUE(QString::fromUtf8(error.what())
                            .startsWith(QStringLiteral("ファイルが大きすぎて、この画面には読み込めません")));
        }
        EXPECT_EQ(fits, shape.fits);
    }
}

// The count from a file's bytes, made before its text, must never be more
// than the text holds, or a file that fits would be refused: in UTF-8 a
// Japanese character is three bytes, most of them in code page 932's lead
// byte range, and one unit.
TEST(PaneLimit, TheCountFromTheBytesIsNeverMoreThanTheText) {
    const std::string pieces[] = {"\u3053\u3093\u306B\u3061\u306F",  // こんにちは in UTF-8
                                  Sjis("こんにちは"),
                                  "\U0001F600",  // four bytes, two units
                                  "\xFF",
                                  "\x80\xBF",
                                  "\xE3\x81",  // あ cut short
                                  "\x82",
                                  " x",
                                  "\r",
                                  "\n",
                                  "\r\n"};
    std::mt19937 random(11);
    for (int round = 0; round < 500; ++round) {
        std::string file;
        const int count = static_cast<int>(random() % 30);
        for (int i = 0; i < count; ++i) file += pieces[random() % std::size(pieces)];
        for (const TEncoding encoding : {TEncoding::Cp932, TEncoding::Utf8}) {
            SCOPED_TRACE(testing::Message()
                         << "round " << round << (encoding == TEncoding::Utf8 ? " UTF-8" : " cp932"));
            const TTextSize least = LeastSizeOfFile(file, encoding);
            const TTextSize text = SizeOfText(FileBytesToPaneText(file, encoding));
            ASSERT_LE(least.Units, text.Units);
            ASSERT_LE(least.Lines, text.Lines);
            ASSERT_LE(least.Longest, text.Longest);
        }
    }
    // Plain Japanese text: exact, one unit a character.
    EXPECT_EQ(LeastSizeOfFile("\u3053\u3093\u306B\u3061\u306F", TEncoding::Utf8).Units, 5u);
}

TEST(PaneLimit, TheOtherPaneCounts) {
    // A log that fits alone does not fit beside a full output pane.
    TWindowMemory full;
    full.Output.Units = std::size_t{100} << 20;
    full.Output.Lines = std::size_t{6} << 20;
    full.Output.Longest = 80;
    full.OutputKept = std::size_t{150} << 20;
    TTextSize text;
    text.Units = std::size_t{40} << 20;
    text.Lines = std::size_t{1} << 20;
    text.Longest = 80;
    EXPECT_TRUE(FitsInBudget(LoadPeak(TWindowMemory{}, std::size_t{60} << 20, text)));
    EXPECT_FALSE(FitsInBudget(LoadPeak(full, std::size_t{60} << 20, text)));
    EXPECT_FALSE(PasteRefusal(QString(qsizetype{16} << 20, u'\n'), TWindowMemory{}).isEmpty());
    EXPECT_TRUE(PasteRefusal(QStringLiteral("太郎の発言:(12:34:56)\n こんにちは\n"), TWindowMemory{}).isEmpty());
}

TEST(PaneLimit, TextSizeCountsLinesAsThePaneDoes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t lines, longest;
    };
    const Case cases[] = {
        {"empty", "", 1, 0},
        {"no break", "abc", 1, 3},
        {"break at the end leaves an empty block", "abc\r\n", 2, 3},
        {"mixed breaks", "a\rbb\nccc\r\n\r\n", 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTextSize size = SizeOfText(FileBytesToPaneText(c.bytes));
        EXPECT_EQ(size.Lines, c.lines);
        EXPECT_EQ(size.Longest, c.longest);
    }
}

}  // namespace
