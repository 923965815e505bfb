#include "Sjis.h"

#include <iconv.h>

#include <stdexcept>

namespace {

// One descriptor per direction and thread, opened once: the sweeps over
// every code ask for thousands of conversions.
class TRecoder {
public:
    TRecoder(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    }
    ~TRecoder() { iconv_close(cd_); }
    TRecoder(const TRecoder&) = delete;
    TRecoder& operator=(const TRecoder&) = delete;

    std::optional<std::string> operator()(std::string_view in) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // no state from an earlier failure
        std::string out(in.size() * 4 + 16, '\0');
        char* src = const_cast<char*>(in.data());  // iconv's interface is not const-correct
        std::size_t srcLeft = in.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) || srcLeft != 0)
            return std::nullopt;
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

std::string FromSjis(std::string_view cp932) {
    return Cp932ToUtf8(cp932).value_or(std::string(cp932));
}
