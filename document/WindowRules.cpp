/*
 * Checks the width and text a person enters, and builds the messages, file names and titles the
 * windows show. A text for which WidthIndexOfText returns nothing is the one WidthRefusalText
 * quotes, and the count from CountNotInCp932 is what KeepAsUtf8Question prints. The functions keep
 * no state here between calls and work on UTF-16 units, joining surrogate pairs only where
 * characters are counted.
 */
#include "document/WindowRules.h"

#include "encoding/Cp932Tables.h"

namespace {

bool IsBlank(char16_t c) {
    // The blanks an input method or a copied cell leaves around a number:
    // ASCII white space, the no-break space and the ideographic space.
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u00A0' || c == u'\u3000';
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::u16string Decimal(std::uint64_t value) {
    std::u16string digits;
    // The body runs once even for 0, which gives "0" and not an empty text. Digits come out last
    // first, so each goes in at the front.
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

}  // namespace

std::optional<int> WidthIndexOfText(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) return -1;
    std::u16string field;
    for (const char16_t c : text) {
        // Full-width digits as a Japanese input method types them.
        if (c >= u'０' && c <= u'９')
            field += static_cast<char16_t>(u'0' + (c - u'０'));
        else if (c >= u'0' && c <= u'9')
            field += c;
        else
            return std::nullopt;
    }
    // One leading zero, as the list's entries have it ("05"), and no more.
    if (field.size() > 1 && field.front() == u'0') field.erase(0, 1);
    // A zero still in front means "0" itself or a second leading zero: "005" is "05" by now and is
    // refused. The limit of two digits also keeps the sum below from overflowing, however long the
    // input.
    if (field.front() == u'0' || field.size() > 2) return std::nullopt;
    int width = 0;
    for (const char16_t c : field) width = width * 10 + (c - u'0');
    if (width < 1 || width > 20) return std::nullopt;
    return width - 1;
}

std::u16string WidthRefusalText(std::u16string_view text) {
    return u"名前の幅「" + std::u16string(text) +
           u"」は使えません\n1 から 20 までの数を入れてください (空にすると名前を出しません)";
}

std::size_t CountNotInCp932(std::u16string_view text) {
    std::size_t count = 0;
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t unit = text[i];
        char32_t c = unit;
        if (IsHighSurrogate(unit) && i + 1 < size && IsLowSurrogate(text[i + 1])) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            // Skips the low half, so that a pair counts as one character.
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            c = 0xFFFD;  // a lone surrogate: code page 932 has no code for it
        }
        if (Cp932CodeOf(c) < 0) ++count;
    }
    return count;
}

std::u16string KeepAsUtf8Question(std::size_t count) {
    return Decimal(count) +
           u" 文字がシフト JIS (コードページ 932) では表せず、「?」になります。\n"
           u"UTF-8 にすれば、すべての文字がそのまま残ります。";
}

std::u16string KeptBytesNoticeText(std::uint64_t count) {
    return u"UTF-8 でない " + Decimal(count) + u" バイトをそのまま読み込みました";
}

std::u16string SavedNoticeText(std::u16string_view fileName) {
    return u"「" + std::u16string(fileName) + u"」に保存しました";
}

std::u16string ErrorBoxText(std::u16string_view message) {
    std::u16string text(message);
    // The empty test must come first, as back() needs a character. "!" and ")" sort before "." and
    // stay as they are, while "?" and digits get a full stop.
    if (text.empty() || text.back() <= u'.') return text;
    // The ideographic and the full-width full stop end a sentence already.
    if (text.back() == u'。' || text.back() == u'．') return text;
    return text + u'.';
}

std::u16string SuggestedSaveFileName(std::u16string_view loadedFileName) {
    if (loadedFileName.empty()) return u"変換結果.txt";
    std::u16string stem(loadedFileName);
    // A name without a dot is kept whole.
    if (const std::size_t dot = stem.rfind(u'.'); dot != std::u16string::npos && dot > 0) stem.resize(dot);
    return stem + std::u16string(kSaveNameSuffix);
}

std::u16string ProgramTitle(std::u16string_view fileName, TLowerCase lower) {
    const std::u16string_view name = fileName.substr(0, fileName.find(u'.'));
    // Without this return, substr(1) would throw on an empty name; for a name of one unit it just
    // gives an empty rest.
    if (name.empty()) return {};
    return std::u16string(name.substr(0, 1)) + lower(name.substr(1));
}
