#include "Sjis.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace {

std::string Recode(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) throw std::runtime_error("text has no such form");
    out.resize(out.size() - dstLeft);
    return out;
}

}  // namespace

std::string Sjis(std::string_view utf8) { return Recode("CP932", "UTF-8", utf8); }

std::string FromSjis(std::string_view cp932) {
    try {
        return Recode("UTF-8", "CP932", cp932);
    } catch (const std::exception&) {
        return std::string(cp932);  // not valid text: show the bytes as they are
    }
}
