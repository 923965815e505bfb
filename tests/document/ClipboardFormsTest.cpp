// The rich clipboard forms of copied text, byte for byte where a word
// processor reads them: the RTF's escapes, lines, tab stops and font table,
// and the HTML's TABs, escapes and font list. How Writer lays them out is
// tested in tests/ui/PasteIntoWriterTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "document/ClipboardForms.h"

namespace {

// The text with every non-ASCII unit as ?, for a failure's message.
std::string Printable(std::u16string_view text) {
    std::string out;
    for (const char16_t u : text) out += u < 0x80 ? static_cast<char>(u) : '?';
    return out;
}

// What follows the RTF's header: the text as written.
std::string RtfBody(const std::string& rtf) {
    const std::size_t at = rtf.find("\\afs20 ");
    return at == std::string::npos ? std::string("(no header)") : rtf.substr(at + 7, rtf.size() - at - 8);
}

}  // namespace

TEST(ClipboardForms, TabsExpandToTheNextEighthColumnCountingDoubleWidth) {
    struct Case {
        const char16_t* text;
        const char16_t* expanded;
    } cases[] = {
        {u"a\tb", u"a       b"},
        {u"12345678\tb", u"12345678        b"},
        {u"\t", u"        "},
        {u"太郎\tx", u"太郎    x"},           // 4 columns, then 4 spaces
        {u"𠮷\tx", u"𠮷      x"},             // a surrogate pair of 2 columns
        {u"ab\r\n\tc", u"ab\n        c"},     // CR dropped; a new line starts at 0
        {u"e\u0301\tf", u"e\u0301       f"},  // a combining mark takes none
    };
    for (const Case& c : cases) EXPECT_EQ(TabsExpanded(c.text), c.expanded) << Printable(c.text);
}

TEST(ClipboardForms, RtfWritesEveryCharacterAsAsciiOneParagraphPerLine) {
    struct Case {
        const char* name;
        const char16_t* text;
        const char* body;
    } cases[] = {
        {"RTF's own characters", u"a\\b{c}", "a\\\\b\\{c\\}"},
        {"Japanese", u"太郎", "\\u22826?\\u-28466?"},
        {"a surrogate pair as two units", u"𠮷", "\\u-10174?\\u-8265?"},
        {"TABs", u"x\ty\t", "x\\tab y\\tab "},
        {"a run of spaces as groups, a lone one as it is", u"a  b c", "a{ }{ }b c"},
        {"lines, CR LF or LF", u"l1\r\nl2\nl3", "l1\\par\r\nl2\\par\r\nl3"},
        {"a last line break", u"l1\n", "l1\\par\r\n"},
        {"control characters", u"\x01\u00a0", "\\u1?\\u160?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rtf = ColumnKeepingRtf(c.text, u"IPAGothic");
        EXPECT_EQ(RtfBody(rtf), c.body);
        EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char b) { return b > 0 && b < 0x7F; }));
        EXPECT_TRUE(rtf.ends_with("}"));
    }
}

TEST(ClipboardForms, RtfNamesAFixedPitchJapaneseFontWithTabStopsEveryEightColumns) {
    const std::string rtf = ColumnKeepingRtf(u"a", u"IPAGothic");
    EXPECT_TRUE(
        rtf.starts_with("{\\rtf1\\ansi\\ansicpg932\\deff0\\uc1{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset128 "
                        "IPAGothic;}}"))
        << rtf;
    // 10 pt, a column half an em: 100 twips, a tab stop every 800.
    EXPECT_NE(rtf.find("\\deftab800\\pard\\plain\\tx800\\tx1600\\tx2400"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\tx16000\\loch\\hich\\dbch\\f0\\af0\\fs20\\afs20 a"), std::string::npos) << rtf;
    // Word and WordPad know ＭＳ ゴシック by its ASCII name as well.
    EXPECT_NE(ColumnKeepingRtf(u"a", u"ＭＳ ゴシック").find("\\fcharset128 MS Gothic;"), std::string::npos);
    EXPECT_NE(ColumnKeepingRtf(u"a", u"Noto Sans Mono CJK JP").find("\\fcharset128 Noto Sans Mono CJK JP;"),
              std::string::npos);
}

TEST(ClipboardForms, HtmlNamesTheFamiliesInOrderAndHasNoTabs) {
    const std::string html = ColumnKeepingHtml(u"a\t<b> & \"c\" 'd'\n太郎\tx", {u"IPAGothic", u"ＭＳ ゴシック"});
    const std::string fonts =
        "font-family: 'IPAGothic', '\xEF\xBC\xAD\xEF\xBC\xB3 "
        "\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF', monospace";
    EXPECT_EQ(html, "<html><head><meta charset=\"utf-8\"><style>pre { " + fonts +
                        " }</style></head><body>\r\n<!--StartFragment--><pre style=\"" + fonts +
                        "\">a       &lt;b&gt; &amp; &quot;c&quot; &#39;d&#39;\n\xE5\xA4\xAA\xE9\x83\x8E    x</pre>"
                        "<!--EndFragment-->\r\n</body></html>");
}

TEST(ClipboardForms, WindowsHtmlOffsetsPointAtTheHtmlAndTheFragment) {
    const std::string html = WindowsHtmlClipboard(u"太郎\t<x>", {u"IPAGothic"});
    const auto number = [&](const char* key) {
        const std::size_t at = html.find(key);
        return at == std::string::npos ? std::string::npos : std::stoul(html.substr(at + std::strlen(key), 10));
    };
    const std::size_t startHtml = number("StartHTML:"), endHtml = number("EndHTML:");
    const std::size_t startFragment = number("StartFragment:"), endFragment = number("EndFragment:");
    EXPECT_TRUE(html.starts_with("Version:0.9\r\nStartHTML:"));
    EXPECT_EQ(endHtml, html.size());
    EXPECT_EQ(html.substr(startHtml), ColumnKeepingHtml(u"太郎\t<x>", {u"IPAGothic"}));
    EXPECT_TRUE(html.substr(startFragment, endFragment - startFragment).starts_with("<pre "));
    EXPECT_TRUE(html.substr(0, endFragment).ends_with("&lt;x&gt;</pre>"));
}
