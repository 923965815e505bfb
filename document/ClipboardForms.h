// The rich forms of a pane's copied text that keep its columns when pasted
// into a word processor, built the same for both windows.
//
// Plain text keeps its columns only in a fixed-pitch editor; a word
// processor takes the richest form it reads (LibreOffice HTML or RTF,
// WordPad RTF only) and lays it out in its own default font unless the form
// names a fixed-pitch one that is installed. So both forms name the family
// the window draws its panes with first. Word processors ignore CSS
// tab-size, so the HTML has its TABs expanded to spaces (it is a rendering;
// the plain text keeps its TABs); the RTF keeps its TABs and sets tab stops
// every 8 columns of the font's cell.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The largest selection, in UTF-16 units, that is also offered as HTML and
// RTF: a larger one goes on the clipboard as plain text only, since the
// rich forms would more than double what the copy holds (RTF writes each
// Japanese character as 8 bytes), and no word processor takes megabytes of
// them in reasonable time.
inline constexpr std::size_t kMaxRichCopyUnits = std::size_t{4} << 20;

// The columns a TAB of the panes reaches the next multiple of.
inline constexpr std::size_t kClipboardTabColumns = 8;

// The text with every TAB replaced by the spaces up to the next multiple of
// 8 columns (a double-width character counts 2, as the panes draw it), and
// every CR dropped (the Win32 panes' CR LF is one line break).
std::u16string TabsExpanded(std::u16string_view text);

// The three parts of the column-keeping HTML: what comes before the copied
// fragment, the fragment (one <pre> block in the given families, then
// monospace), and what comes after. UTF-8.
struct THtmlParts {
    std::string Head;
    std::string Fragment;
    std::string Tail;
};
THtmlParts ColumnKeepingHtmlParts(std::u16string_view text, const std::vector<std::u16string>& families);

// The whole HTML document (Linux text/html).
std::string ColumnKeepingHtml(std::u16string_view text, const std::vector<std::u16string>& families);

// The Windows "HTML Format" bytes: the header with the byte offsets of the
// HTML and of the fragment, then the HTML.
std::string WindowsHtmlClipboard(std::u16string_view text, const std::vector<std::u16string>& families);

// The point size the RTF is written at.
inline constexpr int kRtfPointSize = 10;

// RTF of the text (7-bit ASCII): a font table with the given fixed-pitch
// family (Japanese character set), one paragraph per line, tab stops every 8
// columns of that font's cell (half an em, as in the panes' fonts) at
// kRtfPointSize, every character outside printable ASCII written as \uN?.
// ＭＳ ゴシック is written under its ASCII name MS Gothic, which Windows and
// fontconfig know as well.
std::string ColumnKeepingRtf(std::u16string_view text, std::u16string_view family);
