/*
 * Converts names between UTF-16 and UTF-8 and recognises the names Windows keeps for devices.
 * Utf8Name accepts any sequence of units, while WideName checks every byte and gives nothing at
 * the first malformed sequence. The device tests share one path: LastPart cuts off folders and
 * drive, Stem cuts off extension and stream, and SameLetters compares what is left without regard
 * to case. No function here touches the file system or keeps state.
 */
#include "files/WideNames.h"

#include <cstdint>

std::string Utf8Name(std::wstring_view wide) {
    std::string utf8;
    // Three bytes a unit is the most needed: a pair takes four bytes for two units.
    utf8.reserve(wide.size() * 3);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        std::uint32_t c = static_cast<std::uint16_t>(wide[i]);
        // A high surrogate joins the next unit only if that is a low one: D83D DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600. Otherwise it stays as it is and takes the three-byte
        // branch below, D800 becoming ED A0 80.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
            const std::uint32_t low = static_cast<std::uint16_t>(wide[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

std::optional<std::wstring> WideName(std::string_view utf8) {
    std::wstring wide;
    wide.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(utf8[at]); };
        const std::uint32_t lead = byte(i);
        std::size_t length = 0;
        std::uint32_t c = 0;
        // The smallest value that needs this length. A longer form of a smaller value is refused
        // below, as E0 80 AF, which decodes to 0x2F, under 0x800; otherwise two byte strings could
        // name one file.
        std::uint32_t least = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
            least = 0x10000;
        } else {
            return std::nullopt;
        }
        // Must come before the loop, which reads up to length - 1 bytes past the lead.
        if (i + length > utf8.size()) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const std::uint32_t next = byte(i + k);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < least || c > 0x10FFFF) return std::nullopt;
        if (c >= 0x10000) {
            wide += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            // Surrogate values are let through here on purpose: ED A0 80 gives back the lone D800.
            wide += static_cast<wchar_t>(c);
        }
        i += length;
    }
    return wide;
}

namespace {

// The last part of a path, unless the path is in a form that Windows takes
// literally.
std::wstring_view LastPart(std::wstring_view path) {
    // The empty part returned here equals no device name, so both tests below say no.
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\") || path.starts_with(L"//?/") ||
        path.starts_with(L"//./"))
        return {};
    const std::size_t cut = path.find_last_of(L"\\/:");
    // "C:NUL" and "NUL:" alike: a colon ends the drive or starts a stream.
    if (cut != std::wstring_view::npos && path[cut] == L':' && cut + 1 == path.size()) {
        // "C:NUL:" loses its last colon, and the second pass cuts after the drive, leaving "NUL".
        // Each pass is one character shorter, so this ends.
        path.remove_suffix(1);
        return LastPart(path);
    }
    return cut == std::wstring_view::npos ? path : path.substr(cut + 1);
}

wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool SameLetters(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// The part Windows compares with the device names: up to the first dot or
// colon, without the spaces before it.
std::wstring_view Stem(std::wstring_view part) {
    // With no dot or colon the whole part is kept; "nul .txt" becomes "nul".
    part = part.substr(0, part.find_first_of(L".:"));
    while (!part.empty() && part.back() == L' ') part.remove_suffix(1);
    return part;
}

}  // namespace

bool IsDeviceName(std::wstring_view path) {
    const std::wstring_view part = LastPart(path);
    const std::wstring_view stem = Stem(part);
    for (const std::wstring_view device : {L"CON", L"PRN", L"AUX", L"NUL"})
        if (SameLetters(stem, device)) return true;
    // Compared with the whole part, not the stem: "CONIN$.txt" is not taken for a device.
    if (SameLetters(part, L"CONIN$") || SameLetters(part, L"CONOUT$")) return true;
    // COM1-COM9 and LPT1-LPT9, also with the superscript digits ¹ ² ³, which
    // Windows takes for 1, 2 and 3 here.
    if (stem.size() == 4 && (SameLetters(stem.substr(0, 3), L"COM") || SameLetters(stem.substr(0, 3), L"LPT"))) {
        const wchar_t digit = stem[3];
        return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
    }
    return false;
}

bool IsNullDeviceName(std::wstring_view path) {
    std::wstring_view part = LastPart(path);
    // No Stem here, so "NUL.txt" is a device name but not the null device.
    return SameLetters(part, L"NUL");
}
