// The document's bytes, texts and memory model: what Convert builds from kept
// bytes and from typed text, in either view's line breaks, and what the
// memory model refuses.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "conversion/ConvertLog.h"
#include "conversion/LineSplit.h"
#include "document/Document.h"
#include "tests/support/Cp932Codes.h"
#include "tests/support/Sjis.h"

namespace {

using namespace std::string_literals;

// What the command-line converter writes for a file: ConvertLog over its
// lines, every line followed by CR LF.
std::string EngineBytes(const std::string& file, const TConvertOptions& options) {
    std::string bytes;
    for (const std::string& line : ConvertLog(SplitLines(file), options).Lines) bytes += line + "\r\n";
    return bytes;
}

// A view's text for output lines: each line decoded on its own, then the break.
std::u16string LinesAsText(const TLineList& lines, TEncoding encoding, TViewBreaks breaks) {
    std::u16string text;
    for (const std::string& line : lines)
        text += DecodeViewText(line, encoding, breaks) + (breaks == TViewBreaks::Lf ? u"\n" : u"\r\n");
    return text;
}

// Fewer than `most` pieces, each drawn from `pieces`: the random logs of the
// tables below.
template <std::size_t N>
std::string RandomText(std::mt19937& random, const std::string (&pieces)[N], unsigned most) {
    std::string text;
    for (auto count = random() % most; count > 0; --count) text += pieces[random() % N];
    return text;
}

TPaneSizes NoPanes() { return {}; }

std::u16string Load(TDocument& document, const std::string& bytes) {
    std::u16string text;
    TStringSink sink(text);
    EXPECT_TRUE(document.LoadBytes(bytes, NoPanes(), sink).Ok());
    return text;
}

TConvertOutcome Convert(TDocument& document, const TConvertOptions& options, std::u16string& text,
                        std::u16string_view typed = {}) {
    TStringSink sink(text);
    return document.Convert(options, typed, NoPanes(), sink);
}

std::string OutputBytes(const TDocument& document) {
    return document.OutputBytes() ? JoinBlocks(*document.OutputBytes()) : "<no bytes>";
}

// Convert over the kept bytes gives the command line's bytes and, as text,
// each output line followed by the view's break; over the same log typed
// (its decoded text, in either view's breaks) it gives the same bytes. Any
// bytes: names cut at lead bytes, invalid bytes kept, stray CRs, NUL,
// markers anywhere, under every option.
TEST(DocumentConvert, GivesTheCommandLinesBytesFromKeptBytesAndFromTypedText) {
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
    for (int round = 0; round < 200; ++round) {
        const std::string file = RandomText(random, pieces, 40);
        for (unsigned bits = 0; bits < 16; ++bits) {
            TConvertOptions options;
            options.DropTime = (bits & 1) != 0;
            options.ShortenNames = (bits & 2) != 0;
            options.TabSeparator = (bits & 4) != 0;
            options.WidthIndex = (bits & 8) != 0 ? static_cast<int>(random() % 21) - 1 : 11;
            SCOPED_TRACE(testing::Message() << "round " << round << " options " << bits);
            const TConvertResult expected = ConvertLog(SplitLines(file), options);
            const std::string expectedBytes = EngineBytes(file, options);
            for (const TViewBreaks breaks : {TViewBreaks::Lf, TViewBreaks::CrLf}) {
                TDocument document(breaks);
                const std::u16string input = Load(document, file);
                std::u16string output;
                const TConvertOutcome kept = Convert(document, options, output);
                ASSERT_TRUE(kept.Ok());
                ASSERT_EQ(OutputBytes(document), expectedBytes);
                ASSERT_EQ(output, LinesAsText(expected.Lines, TEncoding::Cp932, breaks));
                ASSERT_EQ(kept.NoData, expected.NoData);
                ASSERT_EQ(kept.Lines, expected.Lines.size());

                document.InputEdited();
                ASSERT_TRUE(document.InputTextNeeded());
                std::u16string fromTyped;
                ASSERT_TRUE(Convert(document, options, fromTyped, input).Ok());
                ASSERT_EQ(OutputBytes(document), expectedBytes);
                ASSERT_EQ(fromTyped, output);
            }
        }
    }
}

// The 398 valid codes that decoding and encoding do not give back as
// themselves (a character with two codes comes back as the other): kept
// bytes give the command line's bytes; only typed text is encoded, and then
// Windows' preferred codes come out.
TEST(DocumentConvert, KeptBytesKeepTheCodesTheCodecDoesNot) {
    const std::vector<std::string> codes = CodesChangedBy([](const std::string& code) {
        return EncodeForConversion(DecodeViewText(code, TEncoding::Cp932, TViewBreaks::Lf), TEncoding::Cp932);
    });
    ASSERT_EQ(codes.size(), 398u);
    EXPECT_EQ(codes, Cp932SecondCodes());
    // 戦 is 0x90 0xED: its second byte starts the time field and meets the
    // marker's first byte 0x82 as 0xED82, a code with two forms.
    std::string log = Sjis("戦の発言:(X") + "\r\n hi\r\n" + Sjis("太郎の発言:(12:34:56)") + "\r\n ";
    for (const std::string& code : codes) log += code;
    log += "\r\n";
    for (const std::string& code : codes) log += code + Sjis("の発言:(") + code + "\r\n " + code + "\r\n";
    for (const bool dropTime : {false, true}) {
        SCOPED_TRACE(dropTime ? "time dropped" : "time kept");
        TConvertOptions options;
        options.DropTime = dropTime;
        options.ShortenNames = false;
        TDocument document;
        const std::u16string input = Load(document, log);
        std::u16string output;
        ASSERT_TRUE(Convert(document, options, output).Ok());
        EXPECT_EQ(OutputBytes(document), EngineBytes(log, options));
        EXPECT_FALSE(document.OutputTextNeeded());

        document.InputEdited();
        ASSERT_TRUE(Convert(document, options, output, input).Ok());
        EXPECT_NE(OutputBytes(document), EngineBytes(log, options)) << "typed text is encoded";
    }
}

// Random logs from the pieces where bytes and text part ways: codes with two
// forms, a trail byte before the marker, bytes that are no text, NUL, every
// kind of break; random options. Loaded and converted, the document keeps
// the command line's bytes.
TEST(DocumentConvert, RandomLogsGiveTheCommandLinesBytes) {
    const std::string pieces[] = {Sjis("太郎の発言:(12:34:56)"),
                                  Sjis("戦の発言:(X"),
                                  Sjis("の発言:("),
                                  " ",
                                  " x",
                                  Sjis(" こんにちは"),
                                  "\x90",
                                  "\xED",
                                  "\x82",
                                  "\xFF\x80",
                                  "\0"s,
                                  "\r",
                                  "\n",
                                  "\r\n",
                                  "\r\n ",
                                  "\t",
                                  "\xED\x40",  // a code with two forms (0xFA5C)
                                  "\x87\x90",  // and another (0x81E0)
                                  "abcdefghijklm"};
    std::mt19937 random(20261215);
    for (int round = 0; round < 500; ++round) {
        const std::string log = RandomText(random, pieces, 40);
        TConvertOptions options;
        options.DropTime = random() % 2 == 0;
        options.ShortenNames = random() % 2 == 0;
        options.TabSeparator = random() % 2 == 0;
        options.WidthIndex = static_cast<int>(random() % 21) - 1;
        SCOPED_TRACE(testing::Message() << "round " << round);
        TDocument document;
        (void)Load(document, log);
        std::u16string output;
        ASSERT_TRUE(Convert(document, options, output).Ok());
        ASSERT_EQ(OutputBytes(document), EngineBytes(log, options));
    }
}

// One speaker with a 1 MiB name and 4,096 remark lines, names not
// shortened: 1 MiB in, 4.29 GB out. Refused after building only a small
// part of it, with the document and the output pane as they were.
TEST(DocumentConvert, AnOutputTooLargeIsRefusedBeforeItIsBuilt) {
    std::string log = std::string(std::size_t{1} << 20, 'n') + Sjis("の発言:(12:34:56)") + "\r\n";
    for (int i = 0; i < 4096; ++i) log += " hi\r\n";
    TDocument document;
    (void)Load(document, Sjis("太郎の発言:(12:34:56)\r\n こんにちは\r\n"));
    std::u16string output;
    ASSERT_TRUE(Convert(document, TConvertOptions{}, output).Ok());
    const std::string before = OutputBytes(document);
    const std::u16string shown = output;

    (void)Load(document, log);
    TConvertOptions options;
    options.ShortenNames = false;
    EXPECT_EQ(Convert(document, options, output).Status, TCommandStatus::OutputTooLarge);
    EXPECT_EQ(output, shown) << "the view's text was not touched";
    EXPECT_EQ(OutputBytes(document), before);
#ifndef _WIN32
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 512 * 1024) << "KiB at the peak: the output was built far beyond the budget";
#endif
}

// Shapes of text at the sizes where the panes' cost differs most: what the
// model lets in must fit in 2 GiB as measured, what the window crashed or
// swapped on must be refused, with the document as it was.
TEST(DocumentLoad, RefusesTheShapesThatDoNotFitAndTakesALogThatDoes) {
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
        TDocument document;
        const std::string earlier = "\u3042\r\n";  // UTF-8
        (void)Load(document, earlier);
        std::u16string text;
        TStringSink sink(text);
        const TLoadResult loaded = document.LoadBytes(shape.text, NoPanes(), sink);
        EXPECT_EQ(loaded.Status, shape.fits ? TCommandStatus::Done : TCommandStatus::TooLargeForPane);
        if (!shape.fits) {
            EXPECT_EQ(*document.InputBytes(), earlier) << "a refused Load changes nothing";
            EXPECT_EQ(document.Encoding().Encoding, TEncoding::Utf8);
        }
    }
}

// A view with a pane for big texts: what a laid-out pane could not hold is
// kept as bytes with no text made, converted from them into kept output
// bytes that are the command line's, and only what is past even that budget
// is refused.
TEST(DocumentLoad, TextsTooLargeToLayOutAreKeptAsBytes) {
    TPaneCosts costs;
    costs.SmallPaneMaxBytes = std::size_t{96} << 20;
    const std::size_t mib = std::size_t{1} << 20;
    std::string log;
    while (log.size() < 20 * mib) log += Sjis("太郎の発言:(12:34:56)\r\n こんにちは、今日はいい天気ですね\r\n");
    struct Shape {
        const char* name;
        std::string text;
        bool kept;
    };
    const Shape shapes[] = {
        {"64 MiB of bare breaks", std::string(64 * mib, '\n'), true},
        {"one 64 MiB line", std::string(64 * mib, 'x'), true},
        {"a 20 MiB log", log, true},
        {"the 20 MiB log in UTF-16",
         "\xFF\xFE" +
             [&] {
                 const std::string utf8 = *Cp932ToUtf8(log.substr(0, 20000));
                 std::string utf16;
                 for (const char c : utf8)
                     utf16 += std::string{c, '\0'};  // ASCII and bytes alike: only the shape counts
                 return utf16;
             }(),
         false},
        {"a short log", Sjis("太郎の発言:(12:34:56)\r\n こんにちは\r\n"), false},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        TDocument document(TViewBreaks::Lf, costs);
        std::u16string text;
        TStringSink sink(text);
        const TLoadResult loaded = document.LoadBytes(shape.text, NoPanes(), sink);
        ASSERT_TRUE(loaded.Ok());
        EXPECT_EQ(loaded.Kept, shape.kept);
        EXPECT_EQ(text.empty(), shape.kept) << "no text is made for a kept pane";
    }

    // The log converted from its kept bytes: the command line's bytes, kept.
    TDocument document(TViewBreaks::Lf, costs);
    std::u16string text;
    TStringSink sink(text);
    ASSERT_TRUE(document.LoadBytes(log, NoPanes(), sink).Kept);
    TPaneSizes kept;
    kept.InputIndex = KeptIndexBytes(log.size(), log.size());
    std::u16string output;
    TStringSink outputSink(output);
    const TConvertOutcome converted = document.Convert(TConvertOptions{}, {}, kept, outputSink);
    ASSERT_TRUE(converted.Ok());
    EXPECT_TRUE(converted.Kept);
    EXPECT_TRUE(output.empty());
    EXPECT_EQ(OutputBytes(document), EngineBytes(log, TConvertOptions{}));
    // A copy of all of it fits; a copy whose text alone would pass the
    // budget does not.
    EXPECT_TRUE(document.CopyFits(log.size(), kept));
    EXPECT_FALSE(document.CopyFits(std::size_t{1} << 30, kept));

    // Past the budget for kept texts, a Load is refused and changes nothing.
    TPaneCosts tight = costs;
    tight.KeptBudget = tight.WindowBytes + 16 * mib;
    TDocument small(TViewBreaks::Lf, tight);
    (void)Load(small, "x\r\n");
    TStringSink ignored(text);
    EXPECT_EQ(small.LoadBytes(log, NoPanes(), ignored).Status, TCommandStatus::TooLargeForPane);
    EXPECT_EQ(*small.InputBytes(), "x\r\n");
}

// The count from a file's bytes, made before its text, must never be more
// than the text holds, or a file that fits would be refused: in UTF-8 a
// Japanese character is three bytes, most of them in code page 932's lead
// byte range, and one unit.
TEST(PaneMemory, TheCountFromTheBytesIsNeverMoreThanTheText) {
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
        const std::string file = RandomText(random, pieces, 30);
        for (const TEncoding encoding : {TEncoding::Cp932, TEncoding::Utf8})
            for (const TViewBreaks breaks : {TViewBreaks::Lf, TViewBreaks::CrLf}) {
                SCOPED_TRACE(testing::Message()
                             << "round " << round << (encoding == TEncoding::Utf8 ? " UTF-8" : " cp932")
                             << (breaks == TViewBreaks::Lf ? " LF" : " CR LF"));
                const TTextSize least = LeastSizeOfFile(file, encoding);
                const TTextSize text = SizeOfText(DecodeViewText(file, encoding, breaks));
                ASSERT_LE(least.Units, text.Units);
                ASSERT_LE(least.Lines, text.Lines);
                ASSERT_LE(least.Longest, text.Longest);
            }
    }
    // Plain Japanese text: exact, one unit a character.
    EXPECT_EQ(LeastSizeOfFile("\u3053\u3093\u306B\u3061\u306F", TEncoding::Utf8).Units, 5u);
}

TEST(PaneMemory, TheOtherPaneCounts) {
    // A log that fits alone does not fit beside a full output pane.
    TWindowMemory full;
    full.Output.Units = std::size_t{100} << 20;
    full.Output.Lines = std::size_t{6} << 20;
    full.Output.Longest = 80;
    full.OutputHeld = std::size_t{150} << 20;
    TTextSize text;
    text.Units = std::size_t{40} << 20;
    text.Lines = std::size_t{1} << 20;
    text.Longest = 80;
    EXPECT_TRUE(FitsInBudget(LoadPeak(TWindowMemory{}, std::size_t{60} << 20, text)));
    EXPECT_FALSE(FitsInBudget(LoadPeak(full, std::size_t{60} << 20, text)));

    const TDocument document;
    EXPECT_FALSE(document.PasteFits(std::u16string(std::size_t{16} << 20, u'\n'), NoPanes()));
    EXPECT_TRUE(document.PasteFits(u"太郎の発言:(12:34:56)\n こんにちは\n", NoPanes()));
    TPaneSizes fullOutput;
    fullOutput.Output = full.Output;
    EXPECT_FALSE(document.PasteFits(std::u16string(std::size_t{2} << 20, u'\n'), fullOutput));
    EXPECT_TRUE(document.PasteFits(std::u16string(std::size_t{2} << 20, u'\n'), NoPanes()));
}

// A paste is laid out exactly when Load would lay out the same text: past
// that the pane would take seconds, and the file is loaded instead (kept as
// bytes). The text already in the pane counts; a view without a pane for
// big texts never refuses a paste for this.
TEST(DocumentPaste, LaysOutWhatLoadWouldLayOut) {
    TPaneCosts costs;
    costs.SmallPaneMaxBytes = std::size_t{96} << 20;
    const std::size_t mib = std::size_t{1} << 20;
    const std::string remark = Sjis("太郎の発言:(12:34:56)\r\n こんにちは、今日はいい天気ですね\r\n");
    const auto logOf = [&](std::size_t bytes) {
        std::string log;
        while (log.size() < bytes) log += remark;
        return log;
    };
    struct Shape {
        const char* name;
        std::string bytes;
        bool laysOut;
    };
    const Shape shapes[] = {
        {"a short log", remark, true},
        {"a 6 MiB log", logOf(6 * mib), true},
        {"a 20 MiB log", logOf(20 * mib), false},
        {"16 MiB of bare breaks", std::string(16 * mib, '\n'), false},
        {"one 1 MiB line", std::string(mib, 'x'), true},
        {"one 4 MiB line", std::string(4 * mib, 'x'), false},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        TDocument document(TViewBreaks::Lf, costs);
        std::u16string text;
        TStringSink sink(text);
        const TLoadResult loaded = document.LoadBytes(shape.bytes, NoPanes(), sink);
        ASSERT_TRUE(loaded.Ok());
        const std::u16string pasted = DecodeViewText(shape.bytes, TEncoding::Cp932, TViewBreaks::Lf);
        EXPECT_EQ(loaded.Kept, !shape.laysOut);
        EXPECT_EQ(document.PasteLaysOut(pasted, {}), shape.laysOut);
        EXPECT_TRUE(TDocument().PasteLaysOut(pasted, {}));
    }

    // Half of what fits, pasted into a pane that holds the other half.
    const TDocument document(TViewBreaks::Lf, costs);
    const std::u16string half = DecodeViewText(logOf(4 * mib), TEncoding::Cp932, TViewBreaks::Lf);
    ASSERT_TRUE(document.PasteLaysOut(half, {}));
    TTextSize holding = SizeOfText(half);
    holding.Lines *= 3;
    holding.Units *= 3;
    EXPECT_FALSE(document.PasteLaysOut(half, holding));
}

// A pane that lays out every line takes a time that goes by lines: a text of
// more lines than SmallPaneMaxLines is kept as bytes however few they are,
// by Load and by Convert alike. A paste follows Load unless the view lets a
// paste take more (PasteMaxBytes), lines not counted.
TEST(DocumentLoad, TextsOfMoreLinesThanTheSmallPaneTakesAreKept) {
    TPaneCosts costs;
    costs.SmallPaneMaxBytes = std::size_t{14} << 20;
    costs.SmallPaneMaxLines = 100;
    const std::string remark = Sjis("太郎の発言:(12:34:56)\r\n こんにちは\r\n");
    const auto logOf = [&](std::size_t remarks) {
        std::string log;
        for (std::size_t i = 0; i < remarks; ++i) log += remark;
        return log;
    };
    struct Shape {
        const char* name;
        std::string bytes;
        bool laysOut;
    };
    const Shape shapes[] = {
        {"100 lines of breaks", std::string(99, '\n'), true},
        {"101 lines of breaks", std::string(100, '\n'), false},
        {"a log of 99 lines", logOf(49), true},
        {"a log of 101 lines", logOf(50), false},
        {"one line of 200 KB", std::string(200'000, 'x'), true},
    };
    TPaneCosts pasteMore = costs;
    pasteMore.PasteMaxBytes = costs.SmallPaneMaxBytes;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        TDocument document(TViewBreaks::Lf, costs);
        std::u16string text;
        TStringSink sink(text);
        const TLoadResult loaded = document.LoadBytes(shape.bytes, NoPanes(), sink);
        ASSERT_TRUE(loaded.Ok());
        EXPECT_EQ(loaded.Kept, !shape.laysOut);
        EXPECT_EQ(text.empty(), !shape.laysOut);
        const std::u16string pasted = DecodeViewText(shape.bytes, TEncoding::Cp932, TViewBreaks::Lf);
        EXPECT_EQ(document.PasteLaysOut(pasted, {}), shape.laysOut);
        EXPECT_TRUE(TDocument(TViewBreaks::Lf, pasteMore).PasteLaysOut(pasted, {}));
    }

    // Typed logs converted: an output of more lines than that is kept, the
    // command line's bytes; a shorter one is laid out.
    for (const std::size_t remarks : {std::size_t{40}, std::size_t{150}}) {
        SCOPED_TRACE(remarks);
        TDocument document(TViewBreaks::Lf, pasteMore);
        const std::string log = logOf(remarks);
        const std::u16string typed = DecodeViewText(log, TEncoding::Cp932, TViewBreaks::Lf);
        ASSERT_TRUE(document.PasteLaysOut(typed, {}));
        std::u16string output;
        const TConvertOutcome converted = Convert(document, TConvertOptions{}, output, typed);
        ASSERT_TRUE(converted.Ok());
        const bool kept = remarks > 100;
        EXPECT_EQ(converted.Kept, kept);
        EXPECT_EQ(output.empty(), kept);
        EXPECT_EQ(OutputBytes(document), EngineBytes(log, TConvertOptions{}));
    }
}

// Lines as a pane counts them, in either view's breaks; a break at the end
// leaves an empty last line, as the panes show it.
TEST(PaneMemory, TextSizeCountsLinesAsThePaneDoes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t lines, longest;
    };
    const Case cases[] = {
        {"empty", "", 1, 0},
        {"no break", "abc", 1, 3},
        {"break at the end leaves an empty line", "abc\r\n", 2, 3},
        {"mixed breaks", "a\rbb\nccc\r\n\r\n", 5, 3},
    };
    for (const Case& c : cases)
        for (const TViewBreaks breaks : {TViewBreaks::Lf, TViewBreaks::CrLf}) {
            SCOPED_TRACE(testing::Message() << c.name << (breaks == TViewBreaks::Lf ? " LF" : " CR LF"));
            const std::u16string text = DecodeViewText(c.bytes, TEncoding::Cp932, breaks);
            const TTextSize size = SizeOfText(text);
            EXPECT_EQ(size.Lines, c.lines);
            EXPECT_EQ(size.Longest, c.longest);
            EXPECT_EQ(size.Units, text.size());
        }
}

// A file's text in a view and back: every break becomes the view's, and the
// file form has CR LF after every line; every other byte comes back as it
// was, in both encodings.
TEST(DocumentText, EveryByteComesBackAndEveryBreakIsTheViews) {
    struct Case {
        const char* name;
        std::string bytes;
        TEncoding encoding;
        std::u16string lf;
        std::string file;
    };
    const Case cases[] = {
        {"every kind of break", "a\rb\nc\r\nd", TEncoding::Cp932, u"a\nb\nc\nd", "a\r\nb\r\nc\r\nd"},
        {"CR CR LF is two breaks", "a\r\r\nb", TEncoding::Cp932, u"a\n\nb", "a\r\n\r\nb"},
        // 0x80 and 0xFF are characters as Windows reads them; a lead byte
        // with no trail is kept as a byte.
        {"NUL, single bytes and an invalid byte", "\0\x80\xFF\x82\r\n"s, TEncoding::Cp932,
         u"\0\u0080\uF8F3\U000F0082\n"s, "\0\x80\xFF\x82\r\n"s},
        {"あ in code page 932", "\x82\xA0\n", TEncoding::Cp932, u"あ\n", "\x82\xA0\r\n"},
        {"あ in UTF-8, cut short at the end", "\xE3\x81\x82\n\xE3\x81", TEncoding::Utf8, u"あ\n\U000F00E3\U000F0081",
         "\xE3\x81\x82\r\n\xE3\x81"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeViewText(c.bytes, c.encoding, TViewBreaks::Lf), c.lf);
        std::u16string crlf;
        for (const char16_t unit : c.lf) crlf += unit == u'\n' ? u"\r\n" : std::u16string(1, unit);
        EXPECT_EQ(DecodeViewText(c.bytes, c.encoding, TViewBreaks::CrLf), crlf);
        EXPECT_EQ(EncodeForFile(c.lf, c.encoding, TViewBreaks::Lf), c.file);
        EXPECT_EQ(EncodeForFile(crlf, c.encoding, TViewBreaks::CrLf), c.file);
    }
}

}  // namespace
