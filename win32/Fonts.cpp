#include "Fonts.h"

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
    for (const std::wstring& name : Candidates(family))
        if (FontFamilyInstalled(name)) return name;
    // None installed: the system's own choice for the name.
    return family;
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

void TFontSet::Build(UINT dpi) {
    Release();
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const TSpecFont& spec = kControls[i].Font;
        // The same font as an earlier control: shared.
        for (std::size_t j = 0; j < i; ++j) {
            const TSpecFont& earlier = kControls[j].Font;
            if (std::wstring_view(earlier.Family) == spec.Family && earlier.PixelSize == spec.PixelSize &&
                earlier.Bold == spec.Bold && earlier.Italic == spec.Italic) {
                fonts_[i] = fonts_[j];
                break;
            }
        }
        if (fonts_[i] != nullptr) continue;
        LOGFONTW font{};
        // A negative height asks for the character height in pixels, as the
        // layout gives it, scaled from 96 dots per inch.
        font.lfHeight = -MulDiv(spec.PixelSize, static_cast<int>(dpi), 96);
        font.lfWeight = spec.Bold ? FW_BOLD : FW_NORMAL;
        font.lfItalic = spec.Italic ? TRUE : FALSE;
        font.lfCharSet = SHIFTJIS_CHARSET;
        font.lfQuality = CLEARTYPE_QUALITY;
        const std::wstring family = ResolveFontFamily(spec.Family);
        family.copy(font.lfFaceName, std::min<std::size_t>(family.size(), LF_FACESIZE - 1));
        fonts_[i] = ::CreateFontIndirectW(&font);
    }
}
