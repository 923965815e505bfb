// find_bench [MEGABYTES]: the time to find a word at the very end of a
// generated log of that size (1024 by default) kept as bytes, as the big
// pane searches it (line by line, decoded as the pane decodes), forward from
// the start and backward from the end, with the peak memory the search adds.
// The floor is a plain byte search for the same word over the same bytes in
// the same run: the ratio says what decoding and matching as shown cost.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "bench/LogGenerator.h"
#include "bench/MemoryUse.h"
#include "document/TextSearch.h"

namespace {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

template <class F>
double Time(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return Seconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    auto bytes = std::make_shared<std::string>(GenerateLog(megabytes << 20, 1));
    // The word to find, in code page 932 (検索語), once, on the last line.
    const std::string word = "\x8C\x9F\x8D\xF5\x8C\xEA";
    *bytes += "\r\n last words " + word;
    const auto lines = TTextLines::Of(bytes, TEncoding::Cp932);
    const TFindQuery query{u"検索語", false};

    std::size_t floorAt = 0;
    const double floor = Time([&] { floorAt = std::string_view(*bytes).find(word); });

    const long long before = CurrentRss();
    ResetPeakRss();
    TLinesFind forward;
    const double forwardTime = Time([&] { forward = FindInLines(lines, {}, query, TFindDirection::Forward); });
    const long long forwardPeak = PeakRss() - before;

    ResetPeakRss();
    TLinesFind backward;
    const TTextPlace nearEnd{lines.Count() - 2, 0};
    const double backwardTime = Time([&] { backward = FindInLines(lines, nearEnd, query, TFindDirection::Backward); });
    const long long backwardPeak = PeakRss() - before;

    const bool ok = forward.Outcome == TFindOutcome::Found && forward.Match.Start.Line == lines.Count() - 1 &&
                    backward.Outcome == TFindOutcome::Found && backward.Match.Wrapped && floorAt != std::string::npos;
    std::printf("text:              %zu MiB, %zu lines\n", megabytes, lines.Count());
    std::printf("byte search floor: %.3f s\n", floor);
    std::printf("find forward:      %.3f s (%.1f x floor), peak added %.1f MiB\n", forwardTime, forwardTime / floor,
                static_cast<double>(forwardPeak) / (1 << 20));
    std::printf("find backward:     %.3f s (%.1f x floor, wrapping past the start), peak added %.1f MiB\n",
                backwardTime, backwardTime / floor, static_cast<double>(backwardPeak) / (1 << 20));
    std::printf("index of the lines: %.1f MiB\n", static_cast<double>(lines.IndexBytes()) / (1 << 20));
    if (!ok) std::puts("MISSED: the word at the end was not found where it is");
    return ok ? 0 : 1;
}
