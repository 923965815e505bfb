// A UTF-16 transcoder run over an input in pieces, for the suites that hold
// one path of the transcoders to another: the bytes and the replacement
// count it gives, comparable and printable byte by byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct TTranscoderResult {
    std::string Bytes;
    std::size_t Replaced = 0;
    bool operator==(const TTranscoderResult&) const = default;
};

inline void PrintTo(const TTranscoderResult& result, std::ostream* os) {
    *os << result.Replaced << " replaced, " << result.Bytes.size() << " bytes:";
    for (const char c : result.Bytes) *os << ' ' << std::hex << (static_cast<unsigned>(c) & 0xFF);
}

// The input in pieces whose sizes go round `cuts` (a piece of 0 is an empty
// call); an empty `cuts` gives it whole.
inline std::vector<std::string_view> Pieces(std::string_view input, const std::vector<std::size_t>& cuts) {
    if (cuts.empty()) return {input};
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0, i = 0; at < input.size(); ++i) {
        const std::size_t size = std::min(cuts[i % cuts.size()], input.size() - at);
        pieces.push_back(input.substr(at, size));
        at += size;
    }
    return pieces;
}

// A fresh transcoder `To` (TUtf16ToUtf8, TUtf8ToUtf16 or one of their
// kind) over the input in those pieces.
template <class To>
TTranscoderResult RunTranscoder(std::string_view input, bool big, const std::vector<std::size_t>& cuts) {
    To to(big);
    TTranscoderResult result;
    for (const std::string_view piece : Pieces(input, cuts)) to.Take(piece, result.Bytes);
    to.Finish(result.Bytes);
    if constexpr (requires { to.Replaced(); }) result.Replaced = to.Replaced();
    return result;
}
