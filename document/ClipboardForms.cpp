#include "document/ClipboardForms.h"

#include <cstdint>
#include <cstdio>

#include "encoding/Columns.h"

namespace {

// Appends UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The code point at text[i], and how many units it takes.
char32_t CodePointAt(std::u16string_view text, std::size_t i, std::size_t& units) {
    const char16_t u = text[i];
    if (IsHigh(u) && i + 1 < text.size() && IsLow(text[i + 1])) {
        units = 2;
        return 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00);
    }
    units = 1;
    return (IsHigh(u) || IsLow(u)) ? char32_t{0xFFFD} : char32_t{u};
}

std::string HtmlEscapedUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0, units = 1; i < text.size(); i += units) {
        const char32_t c = CodePointAt(text, i, units);
        switch (c) {
        case U'&':
            out += "&amp;";
            break;
        case U'<':
            out += "&lt;";
            break;
        case U'>':
            out += "&gt;";
            break;
        case U'"':
            out += "&quot;";
            break;
        case U'\'':
            out += "&#39;";
            break;
        default:
            AppendUtf8(out, c);
        }
    }
    return out;
}

// Each UTF-16 unit outside printable ASCII as \uN? (N signed 16-bit, as RTF
// has it; a surrogate pair is two of them), and RTF's own \ { } escaped.
// A space next to another space is written as a group of its own, "{ }":
// LibreOffice reads a run of plain spaces in a Japanese font as spaces and
// U+2006 SIX-PER-EM SPACEs by turns, narrower than a column, and the
// columns after it shift.
void AppendRtfText(std::string& out, std::u16string_view text) {
    char number[16];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u == u' ' && ((i > 0 && text[i - 1] == u' ') || (i + 1 < text.size() && text[i + 1] == u' '))) {
            out += "{ }";
        } else if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u >= 0x20 && u < 0x7F) {
            out += static_cast<char>(u);
        } else {
            std::snprintf(number, sizeof number, "\\u%d?", static_cast<int>(static_cast<std::int16_t>(u)));
            out += number;
        }
    }
}

}  // namespace

std::u16string TabsExpanded(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t column = 0;
    for (std::size_t i = 0, units = 1; i < text.size(); i += units) {
        const char32_t c = CodePointAt(text, i, units);
        if (c == U'\t') {
            const std::size_t spaces = kClipboardTabColumns - column % kClipboardTabColumns;
            out.append(spaces, u' ');
            column += spaces;
            continue;
        }
        if (c == U'\r') continue;
        out.append(text.substr(i, units));
        column = c == U'\n' ? 0 : column + CharColumns(c);
    }
    return out;
}

THtmlParts ColumnKeepingHtmlParts(std::u16string_view text, const std::vector<std::u16string>& families) {
    std::string fonts;
    for (const std::u16string& family : families) fonts += '\'' + HtmlEscapedUtf8(family) + "', ";
    fonts += "monospace";
    // The font twice: LibreOffice applies a style attribute's font-family to
    // Latin text only, and lays spaces next to Japanese text in its own
    // fixed-pitch font (wider than a column) unless a style sheet names the
    // font; a program that takes the fragment alone has the attribute.
    return {"<html><head><meta charset=\"utf-8\"><style>pre { font-family: " + fonts +
                " }</style></head><body>\r\n<!--StartFragment-->",
            "<pre style=\"font-family: " + fonts + "\">" + HtmlEscapedUtf8(TabsExpanded(text)) + "</pre>",
            "<!--EndFragment-->\r\n</body></html>"};
}

std::string ColumnKeepingHtml(std::u16string_view text, const std::vector<std::u16string>& families) {
    const THtmlParts parts = ColumnKeepingHtmlParts(text, families);
    return parts.Head + parts.Fragment + parts.Tail;
}

std::string WindowsHtmlClipboard(std::u16string_view text, const std::vector<std::u16string>& families) {
    const THtmlParts parts = ColumnKeepingHtmlParts(text, families);
    // The header's numbers have a fixed width, so its length is known first.
    const auto header = [](std::size_t startHtml, std::size_t endHtml, std::size_t startFragment,
                           std::size_t endFragment) {
        const auto ten = [](std::size_t n) {
            std::string digits = std::to_string(n);
            return std::string(digits.size() < 10 ? 10 - digits.size() : 0, '0') + digits;
        };
        return "Version:0.9\r\nStartHTML:" + ten(startHtml) + "\r\nEndHTML:" + ten(endHtml) +
               "\r\nStartFragment:" + ten(startFragment) + "\r\nEndFragment:" + ten(endFragment) + "\r\n";
    };
    const std::size_t headerSize = header(0, 0, 0, 0).size();
    const std::size_t startFragment = headerSize + parts.Head.size();
    const std::size_t endFragment = startFragment + parts.Fragment.size();
    const std::size_t endHtml = endFragment + parts.Tail.size();
    return header(headerSize, endHtml, startFragment, endFragment) + parts.Head + parts.Fragment + parts.Tail;
}

std::string ColumnKeepingRtf(std::u16string_view text, std::u16string_view family) {
    const std::u16string_view name = family == u"ＭＳ ゴシック" ? std::u16string_view(u"MS Gothic") : family;
    std::string out = "{\\rtf1\\ansi\\ansicpg932\\deff0\\uc1{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset128 ";
    AppendRtfText(out, name);
    out += ";}}\r\n";
    // The font's cell is half an em: kRtfPointSize * 20 twips / 2.
    constexpr int kTabTwips = kRtfPointSize * 10 * static_cast<int>(kClipboardTabColumns);
    char number[64];
    std::snprintf(number, sizeof number, "\\deftab%d", kTabTwips);
    out += number;
    // Tab stops for 160 columns; further TABs take the default stops, the
    // same distance apart. \loch \hich \dbch: the font for every script, so
    // that a word processor does not take its own Asian font.
    out += "\\pard\\plain";
    for (int stop = 1; stop <= 20; ++stop) {
        std::snprintf(number, sizeof number, "\\tx%d", stop * kTabTwips);
        out += number;
    }
    std::snprintf(number, sizeof number, "\\loch\\hich\\dbch\\f0\\af0\\fs%d\\afs%d ", kRtfPointSize * 2,
                  kRtfPointSize * 2);
    out += number;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(u'\n', start);
        const bool last = end == std::u16string_view::npos;
        if (last) end = text.size();
        std::u16string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        for (std::size_t tab = 0; !line.empty();) {
            tab = line.find(u'\t');
            AppendRtfText(out, line.substr(0, tab));
            if (tab == std::u16string_view::npos) break;
            out += "\\tab ";
            line.remove_prefix(tab + 1);
        }
        if (last) break;
        out += "\\par\r\n";
        start = end + 1;
    }
    out += "}";
    return out;
}
