// The panes' fixed-pitch font must draw every code page 932 character in the
// columns its bytes count for, or converted columns would not line up.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QString>

#include <optional>
#include <string>

#include "encoding/Columns.h"
#include "encoding/Cp932Tables.h"
#include "tests/support/Cp932Codes.h"
#include "tests/support/Sjis.h"
#include "tests/ui/WindowFixture.h"

namespace {

// One code page 932 character as text, or nothing when the code is not valid.
std::optional<QString> Decode(const std::string& bytes) {
    const std::optional<std::string> utf8 = Cp932ToUtf8(bytes);
    if (!utf8) return std::nullopt;
    return QString::fromStdString(*utf8);
}

// The user-defined area F040-F9FC maps to private-use characters that no
// font draws; its width is whatever the missing-glyph box is.
bool IsUserDefined(int lead) { return lead >= 0xF0 && lead <= 0xF9; }

using PaneFont = WindowTest;

TEST_F(PaneFont, DoubleByteCharactersAreExactlyTwoColumnsWide) {
    const QFontMetrics metrics(form->Memo1->font());
    const int column = metrics.horizontalAdvance(u' ');
    ASSERT_GT(column, 0);
    int checked = 0;
    QStringList wrong;
    for (const std::string& code : DoubleByteCodes()) {
        const int lead = static_cast<unsigned char>(code[0]), trail = static_cast<unsigned char>(code[1]);
        if (IsUserDefined(lead)) continue;
        const auto text = Decode(code);
        if (!text) continue;
        ++checked;
        if (metrics.horizontalAdvance(*text) != 2 * column)
            wrong << QStringLiteral("%1%2 %3").arg(lead, 2, 16).arg(trail, 2, 16).arg(*text);
    }
    EXPECT_GT(checked, 7000);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " off: " << wrong.join(u", ").toStdString();
}

TEST_F(PaneFont, SingleByteCharactersAreOneColumnWide) {
    const QFontMetrics metrics(form->Memo1->font());
    const int column = metrics.horizontalAdvance(u' ');
    QStringList wrong;
    // Printable ASCII and the half-width katakana A1-DF.
    for (int b = 0x20; b <= 0xDF; ++b) {
        if (b >= 0x7F && b <= 0xA0) continue;
        const auto text = Decode({static_cast<char>(b)});
        ASSERT_TRUE(text) << b;
        if (metrics.horizontalAdvance(*text) != column) wrong << QStringLiteral("%1 %2").arg(b, 2, 16).arg(*text);
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u", ").toStdString();
}

// A character that code page 932 holds one way only (its code reads back as
// another character, as glibc writes U+2212 MINUS SIGN as 0x817C, U+FF0D) is
// not counted as that code's bytes but as the panes' font draws it.
TEST_F(PaneFont, OneWayCharactersTakeTheColumnsTheFontDraws) {
    const QFontMetrics metrics(form->Memo1->font());
    const int column = metrics.horizontalAdvance(u' ');
    const TCp932Tables& tables = Cp932Tables();
    int oneWay = 0;
    QStringList wrong;
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        const int code = Cp932CodeOf(c);
        if (code < 0) continue;
        const char16_t back = code > 0xFF ? tables.Pairs()[code] : tables.Singles(false)[code];
        if (back == c) continue;
        ++oneWay;
        const QString text(QChar(static_cast<char16_t>(c)));
        const int columns = static_cast<int>(CharColumns(c));
        if (metrics.horizontalAdvance(text) != columns * column)
            wrong << QStringLiteral("U+%1 %2 counted %3").arg(static_cast<uint>(c), 4, 16).arg(text).arg(columns);
    }
    EXPECT_EQ(oneWay, 9);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u", ").toStdString();
}

}  // namespace
