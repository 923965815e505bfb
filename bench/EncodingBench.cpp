// Throughput of the encoding library over a generated 16 MB log, in code page
// 932 and in its UTF-8 form: detection, transcoding both ways, decoding into
// UTF-16 for a pane (UTF-8 against code page 932), and the column count of
// the whole text (far more than a conversion asks: it measures only names).
// Each reports bytes/s and, as "x_copy", its processor time per pass against
// a plain copy of the code page 932 log measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "bench/CopyFloor.h"
#include "bench/LogGenerator.h"
#include "encoding/Columns.h"
#include "encoding/Cp932Utf16.h"
#include "encoding/LogEncoding.h"
#include "encoding/Transcode.h"
#include "encoding/Utf8.h"
#include "encoding/Utf8Utf16.h"

namespace {

constexpr std::size_t kLogBytes = 16u << 20;

const std::string& Cp932Log() {
    static const std::string log = GenerateLog(kLogBytes, 1);
    return log;
}

const std::string& Utf8Log() {
    static const std::string log = TranscodeCp932ToUtf8(Cp932Log()).Bytes;
    return log;
}

// Seconds for one plain copy of the log, best of several.
double CopySeconds() {
    static const double seconds = BestCopySeconds(Cp932Log());
    return seconds;
}

template <class Body>
void Measure(benchmark::State& state, const std::string& input, Body&& body) {
    MeasureAgainstCopy(state, CopySeconds(), input.size(), body);
}

void Copy(benchmark::State& state) {
    std::string copy(Cp932Log().size(), '\0');
    Measure(state, Cp932Log(), [&] {
        std::memcpy(copy.data(), Cp932Log().data(), Cp932Log().size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    });
}

// A UTF-8 log must be read to its end to be called UTF-8.
void DetectUtf8Log(benchmark::State& state) {
    Measure(state, Utf8Log(), [] { benchmark::DoNotOptimize(DetectLogEncoding(Utf8Log())); });
}

void Cp932ToUtf8(benchmark::State& state) {
    Measure(state, Cp932Log(), [] {
        TTranscoded out = TranscodeCp932ToUtf8(Cp932Log());
        benchmark::DoNotOptimize(out.Bytes.data());
    });
}

void Utf8ToCp932(benchmark::State& state) {
    Measure(state, Utf8Log(), [] {
        TTranscoded out = TranscodeUtf8ToCp932(Utf8Log());
        benchmark::DoNotOptimize(out.Bytes.data());
    });
}

void PaneFromCp932(benchmark::State& state) {
    std::u16string pane(MaxDecodedUnits(Cp932Log().size()), u' ');
    Measure(state, Cp932Log(),
            [&] { benchmark::DoNotOptimize(DecodeCp932ToUtf16(Cp932Log(), pane.data(), TLineBreaks::Translate)); });
}

void PaneFromUtf8(benchmark::State& state) {
    std::u16string pane(MaxDecodedUnits(Utf8Log().size()), u' ');
    Measure(state, Utf8Log(),
            [&] { benchmark::DoNotOptimize(DecodeUtf8ToUtf16(Utf8Log(), pane.data(), TLineBreaks::Translate)); });
}

void ColumnsOfUtf8Log(benchmark::State& state) {
    Measure(state, Utf8Log(), [] { benchmark::DoNotOptimize(Utf8Columns(Utf8Log())); });
}

}  // namespace

BENCHMARK(Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(DetectUtf8Log)->Unit(benchmark::kMillisecond);
BENCHMARK(Cp932ToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf8ToCp932)->Unit(benchmark::kMillisecond);
BENCHMARK(PaneFromCp932)->Unit(benchmark::kMillisecond);
BENCHMARK(PaneFromUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(ColumnsOfUtf8Log)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
