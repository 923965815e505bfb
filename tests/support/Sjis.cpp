/*
 * Converts text between UTF-8 and code page 932 with the platform's own tables, giving no result
 * when the input cannot be converted whole. On Windows both directions pass through UTF-16: Widen
 * decodes, Narrow encodes and Recode joins the two. Elsewhere a TRecoder wraps an iconv descriptor
 * for one direction. Sjis turns a failure into an exception, Cp932ToUtf8 hands it on as an empty
 * optional, and FromSjis falls back to the bytes it was given.
 */
#include "tests/support/Sjis.h"

#include <stdexcept>

#ifdef _WIN32

#include <windows.h>

// The system's own code page 932 table (Windows, or Wine's copy of it).
namespace {

std::optional<std::wstring> Widen(UINT codePage, std::string_view in) {
    // MultiByteToWideChar fails on a length of 0, so without this an empty text would be taken for
    // an invalid one.
    if (in.empty()) return std::wstring();
    const int size = static_cast<int>(in.size());
    // With no output buffer the call only measures; MB_ERR_INVALID_CHARS makes malformed bytes
    // give 0 instead of a replacement character.
    const int wide = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), size, nullptr, 0);
    if (wide <= 0) return std::nullopt;
    std::wstring out(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), size, out.data(), wide);
    return out;
}

std::optional<std::string> Narrow(UINT codePage, const std::wstring& in) {
    if (in.empty()) return std::string();
    const int size = static_cast<int>(in.size());
    // Code page 932 must not swap a missing character for a look-alike.
    const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    // The API requires a null pointer here for UTF-8. For code page 932 an unmapped character does
    // not fail the call, so this flag is what reveals it.
    BOOL* const defaultUsed = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const int bytes = WideCharToMultiByte(codePage, flags, in.data(), size, nullptr, 0, nullptr, defaultUsed);
    if (bytes <= 0 || usedDefault) return std::nullopt;
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, flags, in.data(), size, out.data(), bytes, nullptr, nullptr);
    return out;
}

std::optional<std::string> Recode(UINT from, UINT to, std::string_view in) {
    const std::optional<std::wstring> wide = Widen(from, in);
    if (!wide) return std::nullopt;
    return Narrow(to, *wide);
}

constexpr UINT kCp932 = 932;

}  // namespace

std::string Sjis(std::string_view utf8) {
    if (auto bytes = Recode(CP_UTF8, kCp932, utf8)) return *bytes;
    throw std::runtime_error("text has no code page 932 form");
}

std::optional<std::string> Cp932ToUtf8(std::string_view cp932) { return Recode(kCp932, CP_UTF8, cp932); }

#else

#include <iconv.h>

namespace {

// One descriptor per direction and thread, opened once: the sweeps over
// every code ask for thousands of conversions.
class TRecoder {
public:
    TRecoder(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        // A throw here leaves the object unconstructed, so the destructor never closes the invalid
        // descriptor.
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    }
    ~TRecoder() { iconv_close(cd_); }
    TRecoder(const TRecoder&) = delete;
    TRecoder& operator=(const TRecoder&) = delete;

    std::optional<std::string> operator()(std::string_view in) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // no state from an earlier failure
        // Output may be longer than input: a half-width katakana is 1 byte in code page 932 and 3
        // in UTF-8. Ten bytes in get a buffer of 56.
        std::string out(in.size() * 4 + 16, '\0');
        char* src = const_cast<char*>(in.data());  // iconv's interface is not const-correct
        std::size_t srcLeft = in.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) || srcLeft != 0)
            return std::nullopt;
        // dstLeft counts the unused tail, which is cut off here.
        out.resize(out.size() - dstLeft);
        return out;
    }

private:
    iconv_t cd_;
};

}  // namespace

std::string Sjis(std::string_view utf8) {
    thread_local TRecoder toCp932("CP932", "UTF-8");
    if (auto bytes = toCp932(utf8)) return *bytes;
    throw std::runtime_error("text has no code page 932 form");
}

std::optional<std::string> Cp932ToUtf8(std::string_view cp932) {
    thread_local TRecoder toUtf8("UTF-8", "CP932");
    return toUtf8(cp932);
}

#endif

std::string FromSjis(std::string_view cp932) { return Cp932ToUtf8(cp932).value_or(std::string(cp932)); }
