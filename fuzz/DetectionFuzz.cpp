// Fuzz target for the detection of a log's encoding (LogEncoding). The first
// byte chooses how the rest is read: the cut points of the reads come from a
// small generator it seeds, and, when its top bit is set, the text gets a
// UTF-16 mark (little- or big-endian) in front, so that both marks are
// always in play. Every property aborts when it fails:
//   - the answer is the same whole, in pieces of any sizes, and a byte at a
//     time, and an early answer is the final one;
//   - the answer follows the rule written out here from the units of the
//     text (DecodeUtf8Unit): marks first, then valid UTF-8, then damaged
//     UTF-8 within the limits, else code page 932;
//   - the mark cut hands on the text after the detected mark, whatever the
//     pieces.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/LogEncoding.h"
#include "encoding/Utf8.h"

namespace {

void Require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\n", property);
    std::abort();
}

// The rule, from the units.
TLogEncoding Expected(std::string_view text) {
    for (const TByteOrderMark& mark : kByteOrderMarks)
        if (text.starts_with(mark.Bytes)) return {mark.Encoding, true, 0};
    std::uint64_t invalid = 0, characters = 0;
    for (std::size_t at = 0; at < text.size();) {
        const TUtf8Unit unit = DecodeUtf8Unit(text, at);
        invalid += !unit.Valid;
        characters += unit.Valid && unit.Size > 1;
        at += unit.Size;
    }
    if (characters == 0) return {};
    if (invalid == 0) return {TEncoding::Utf8, false, 0};
    if (invalid <= kDamagedUtf8MaxBytes && characters >= kDamagedUtf8CharactersPerByte * invalid)
        return {TEncoding::Utf8, false, invalid};
    return {};
}

struct TRandom {
    std::uint32_t state;
    std::uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

TLogEncoding InPieces(std::string_view text, const std::vector<std::size_t>& sizes) {
    TLogEncodingDetector detector;
    std::optional<TLogEncoding> early;
    std::size_t at = 0;
    for (std::size_t i = 0; at < text.size(); ++i) {
        const std::size_t n = sizes.empty() ? text.size() : sizes[i % sizes.size()];
        const auto settled = detector.Take(text.substr(at, n));
        if (settled && !early) early = settled;
        at += n;
    }
    const TLogEncoding found = detector.Finish();
    Require(!early || *early == found, "an early answer is the final one");
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned choice = data[0];
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (choice & 0x80) text.insert(0, choice & 0x40 ? "\xFE\xFF" : "\xFF\xFE");

    const TLogEncoding expected = Expected(text);
    Require(DetectLogEncoding(text) == expected, "detection follows the rule");
    Require(InPieces(text, {1}) == expected, "detection a byte at a time follows the rule");
    TRandom random{choice};
    for (int round = 0; round < 4; ++round) {
        std::vector<std::size_t> sizes;
        for (int i = 0; i < 8; ++i) sizes.push_back(1 + random.Next() % (round == 0 ? 4 : 64));
        Require(InPieces(text, sizes) == expected, "detection in pieces follows the rule");
    }

    // The mark cut takes off exactly the detected mark.
    TByteOrderMarkCut cut(expected.Encoding);
    std::string after;
    const auto onText = [&after](std::string_view piece) { after += piece; };
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = 1 + random.Next() % 3;
        cut.Take(std::string_view(text).substr(at, n), onText);
        at += n;
    }
    cut.Finish(onText);
    Require(cut.Found() == expected.ByteOrderMark, "the cut finds the detected mark");
    Require(after == text.substr(cut.Size()), "the cut hands on the text after the mark");
    return 0;
}
