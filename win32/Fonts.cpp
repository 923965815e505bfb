#include "win32/Fonts.h"

#include <map>
#include <vector>

namespace {

int CALLBACK FoundFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// The faces that stand in for each of the layout's fonts where it is missing:
// its English name first (the same font on an English system), then the
// Japanese faces that come with every recent Windows.
std::vector<std::wstring> Candidates(const std::wstring& family) {
    std::vector<std::wstring> names{family};
    if (family == L"ＭＳ ゴシック") {
        names.insert(names.end(), {L"MS Gothic", L"BIZ UDゴシック", L"Meiryo", L"Yu Gothic"});
    } else if (family == L"ＭＳ Ｐゴシック") {
        names.insert(names.end(), {L"MS PGothic", L"Meiryo", L"Yu Gothic"});
    } else if (family == L"HGPｺﾞｼｯｸE") {
        names.insert(names.end(), {L"HGPGothicE", L"Meiryo", L"Yu Gothic"});
    } else {
        names.insert(names.end(), {L"Meiryo", L"Yu Gothic"});
    }
    return names;
}

}  // namespace

bool FontFamilyInstalled(const std::wstring& family) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    if (family.size() >= LF_FACESIZE) return false;
    family.copy(wanted.lfFaceName, family.size());
    bool found = false;
    HDC dc = ::GetDC(nullptr);
    ::EnumFontFamiliesExW(dc, &wanted, FoundFamily, reinterpret_cast<LPARAM>(&found), 0);
    ::ReleaseDC(nullptr, dc);
    return found;
}

std::wstring ResolveFontFamily(const std::wstring& family) {
    // Asked for every control and every DPI change: each answer is looked up
    // once (enumerating the fonts is slow, a second a name under Wine).
    static std::map<std::wstring, std::wstring> resolved;
    if (const auto known = resolved.find(family); known != resolved.end()) return known->second;
    std::wstring found = family;  // none installed: the system's own choice for the name
    for (const std::wstring& name : Candidates(family)) {
        if (FontFamilyInstalled(name)) {
            found = name;
            break;
        }
    }
    resolved.emplace(family, found);
    return found;
}

void TFontSet::Release() {
    for (HFONT& font : fonts_) {
        // Controls may share one font: delete each once.
        if (font == nullptr) continue;
        const HFONT shared = font;
        for (HFONT& other : fonts_)
            if (other == shared) other = nullptr;
        ::DeleteObject(shared);
    }
}

namespace {

HFONT MakeFont(const TSpecFont& wanted, int pixels) {
    LOGFONTW font{};
    // A negative height asks for the character height in pixels.
    font.lfHeight = -pixels;
    font.lfWeight = wanted.Bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = wanted.Italic ? TRUE : FALSE;
    font.lfCharSet = SHIFTJIS_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    const std::wstring family = ResolveFontFamily(wanted.Family);
    family.copy(font.lfFaceName, std::min<std::size_t>(family.size(), LF_FACESIZE - 1));
    return ::CreateFontIndirectW(&font);
}

bool TextFits(HDC dc, HFONT font, const wchar_t* text, int width) {
    const HGDIOBJ old = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text, static_cast<int>(std::wstring_view(text).size()), &size);
    ::SelectObject(dc, old);
    return size.cx <= width;
}

// Whether the font draws at least one pixel of every printable ASCII
// character. A face's hinting can flatten a thin stroke to nothing at some
// sizes: IPAGothic, which stands in for ＭＳ ゴシック under Wine, fits the
// stroke of "_" to a height of 0 at 12, 16 and 18 pixels, so "(^_^)" reads
// "(^ ^)" there.
bool DrawsEveryCharacter(HDC dc, HFONT font) {
    const HGDIOBJ old = ::SelectObject(dc, font);
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    bool all = true;
    for (wchar_t c = L'!'; all && c <= L'~'; ++c) {
        GLYPHMETRICS metrics{};
        // The bitmap's size: 0 when no pixel is drawn, in either rendering.
        const DWORD mono = ::GetGlyphOutlineW(dc, c, GGO_BITMAP, &metrics, 0, nullptr, &identity);
        const DWORD gray = ::GetGlyphOutlineW(dc, c, GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &identity);
        all = mono != 0 || gray != 0;
    }
    ::SelectObject(dc, old);
    return all;
}

// The panes' font: the stored size, or where the installed face draws some
// character with no pixel at that size, the next size up (at most 3 pixels
// more) that draws them all, so that what the pane shows reads as it is
// saved. The panes are fixed pitch: a larger size only makes every column
// wider.
HFONT MakePaneFont(HDC dc, const TSpecFont& wanted, int pixels) {
    for (int larger = 0; larger <= 3; ++larger) {
        HFONT font = MakeFont(wanted, pixels + larger);
        if (font == nullptr || DrawsEveryCharacter(dc, font)) return font;
        ::DeleteObject(font);
    }
    return MakeFont(wanted, pixels);
}

}  // namespace

void TFontSet::Build(UINT dpi) {
    Release();
    const auto scale = [dpi](int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };
    HDC dc = ::GetDC(nullptr);
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const TControlSpec& control = kControls[i];
        const TSpecFont& wanted = control.Font;
        // A label keeps its stored place and size, made for the original
        // fonts: where a stand-in font would draw its text past the label,
        // the font is made a pixel smaller until nothing is cut off.
        if (control.Kind == TControlKind::Label && *control.Text != L'\0') {
            int pixels = scale(wanted.PixelSize);
            HFONT font = MakeFont(wanted, pixels);
            while (pixels > 6 && !TextFits(dc, font, control.Text, scale(control.Rect.Width))) {
                ::DeleteObject(font);
                font = MakeFont(wanted, --pixels);
            }
            fonts_[i] = font;
            continue;
        }
        // The same font as an earlier control other than a label: shared.
        for (std::size_t j = 0; j < i; ++j) {
            const TSpecFont& earlier = kControls[j].Font;
            if (kControls[j].Kind != TControlKind::Label && std::wstring_view(earlier.Family) == wanted.Family &&
                earlier.PixelSize == wanted.PixelSize && earlier.Bold == wanted.Bold &&
                earlier.Italic == wanted.Italic) {
                fonts_[i] = fonts_[j];
                break;
            }
        }
        if (fonts_[i] != nullptr) continue;
        if (control.Kind == TControlKind::Memo) {
            fonts_[i] = MakePaneFont(dc, wanted, scale(wanted.PixelSize));
            continue;
        }
        fonts_[i] = MakeFont(wanted, scale(wanted.PixelSize));
    }
    ::ReleaseDC(nullptr, dc);
}
