// Throughput of the conversion over a generated 16 MB log: ConvertLog over a
// list of lines, the driver over the whole text (the panes' road), the driver
// over the text in 256 KiB pieces (the command line's road, measuring in a
// first pass when names are not shortened), the line cutting alone, and the
// measuring of the name width line by line and over the whole text. Each
// reports bytes/s and, as "x_copy", its processor time per pass against a
// plain copy of the same bytes measured in the same run, the floor for
// anything that reads the log and writes about as much. The same log in its
// UTF-8 form goes the command line's road too and reports, as "x_cp932", its
// processor time against the code page 932 road's best in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

#include "bench/CopyFloor.h"
#include "bench/LogGenerator.h"
#include "conversion/ConvertLog.h"
#include "conversion/LineSplit.h"
#include "conversion/LogStream.h"
#include "conversion/NameWidth.h"
#include "encoding/Transcode.h"

namespace {

constexpr std::size_t kLogBytes = 16u << 20;

const std::string& Log() {
    static const std::string log = GenerateLog(kLogBytes, 1);
    return log;
}

// Seconds for one plain copy of the log, best of several.
double CopySeconds() {
    static const double seconds = BestCopySeconds(Log());
    return seconds;
}

TConvertOptions Options(bool measured) {
    TConvertOptions options;  // the window's start-up options
    if (measured) {
        options.ShortenNames = false;
        options.DropTime = false;
    }
    return options;
}

// Keeps the last block's worth of output, as a writer to a fast device would.
struct DiscardingOut {
    std::size_t bytes = 0;
    char block[1 << 16];
    std::size_t used = 0;
    void Append(std::string_view s) {
        if (s.size() > sizeof block - used) used = 0;
        const std::size_t n = std::min(s.size(), sizeof block);
        std::memcpy(block + used, s.data(), n);
        used += n;
        bytes += s.size();
    }
    void Append(char c) { Append(std::string_view(&c, 1)); }
    // As the command line's writer does: a short piece of a larger buffer is
    // moved as one fixed 64-byte copy.
    void AppendPiece(std::string_view s, std::size_t readable) {
        if (s.size() <= 64 && readable >= 64 && sizeof block - used >= 64) {
            std::memcpy(block + used, s.data(), 64);
            used += s.size();
            bytes += s.size();
        } else {
            Append(s);
        }
    }
};

template <class Body>
void Measure(benchmark::State& state, Body&& body) {
    MeasureAgainstCopy(state, CopySeconds(), Log().size(), body);
}

void Copy(benchmark::State& state) {
    std::string copy(Log().size(), '\0');
    Measure(state, [&] {
        std::memcpy(copy.data(), Log().data(), Log().size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    });
}

void CutLines(benchmark::State& state) {
    Measure(state, [] {
        std::size_t lines = 0;
        ForEachLine(Log(), [&lines](std::string_view line) { lines += line.size() != 0; });
        benchmark::DoNotOptimize(lines);
    });
}

// The name width measured line by line, and over the whole text at once.
void MeasureLines(benchmark::State& state) {
    Measure(state, [] {
        std::size_t width = 0;
        ForEachLine(Log(), [&width](std::string_view line) { width = std::max(width, MeasureLine(line)); });
        benchmark::DoNotOptimize(width);
    });
}

void MeasureText(benchmark::State& state) {
    Measure(state, [] {
        std::size_t width = MeasureNameWidth(Log());
        benchmark::DoNotOptimize(width);
    });
}

void ConvertLines(benchmark::State& state) {
    const TLineList lines = SplitLines(Log());
    const TConvertOptions options = Options(state.range(0) != 0);
    Measure(state, [&] {
        TConvertResult result = ConvertLog(lines, options);
        benchmark::DoNotOptimize(result.Lines.data());
    });
}

void StreamConvert(benchmark::State& state) {
    const TConvertOptions options = Options(state.range(0) != 0);
    Measure(state, [&] {
        DiscardingOut out;
        (void)ConvertText(Log(), options, kCrLf, out);
        benchmark::DoNotOptimize(out.bytes);
    });
}

const std::string& Utf8Log() {
    static const std::string log = TranscodeCp932ToUtf8(Log()).Bytes;
    return log;
}

// The command line's road over a log: pieces of 256 KiB, each gone after its
// call, measured in a first pass when names are not shortened.
void ConvertInPieces(std::string_view log, const TConvertOptions& options) {
    constexpr std::size_t kPiece = std::size_t{256} << 10;
    std::size_t width = 0;
    if (TLogConverter::NeedsMeasure(options)) {
        TNameWidthMeasure measure(options.Encoding);
        for (std::size_t at = 0; at < log.size(); at += kPiece) measure.Take(log.substr(at, kPiece));
        width = measure.Finish();
    }
    DiscardingOut out;
    TLogStream stream(options, width, kCrLf, out);
    for (std::size_t at = 0; at < log.size(); at += kPiece) stream.Take(log.substr(at, kPiece));
    (void)stream.Finish();
    benchmark::DoNotOptimize(out.bytes);
}

void StreamPieces(benchmark::State& state) {
    const TConvertOptions options = Options(state.range(0) != 0);
    Measure(state, [&] { ConvertInPieces(Log(), options); });
}

// The UTF-8 form of the log against the code page 932 log, each the best of
// several passes, in turn so that both see the same load.
void Utf8Pieces(benchmark::State& state) {
    TConvertOptions cp932 = Options(state.range(0) != 0);
    TConvertOptions utf8 = cp932;
    utf8.Encoding = TEncoding::Utf8;
    ConvertInPieces(Utf8Log(), utf8);
    double bestCp932 = 1e9, bestUtf8 = 1e9;
    for (auto _ : state) {
        double start = ThreadSeconds();
        ConvertInPieces(Log(), cp932);
        bestCp932 = std::min(bestCp932, ThreadSeconds() - start);
        start = ThreadSeconds();
        ConvertInPieces(Utf8Log(), utf8);
        bestUtf8 = std::min(bestUtf8, ThreadSeconds() - start);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(Utf8Log().size()));
    state.counters["x_copy"] = bestUtf8 / CopySeconds();
    state.counters["x_cp932"] = bestUtf8 / bestCp932;
}

}  // namespace

BENCHMARK(Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(CutLines)->Unit(benchmark::kMillisecond);
BENCHMARK(MeasureLines)->Unit(benchmark::kMillisecond);
BENCHMARK(MeasureText)->Unit(benchmark::kMillisecond);
// Argument 0: the start-up options; 1: names measured and the time kept.
BENCHMARK(ConvertLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(StreamConvert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(StreamPieces)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf8Pieces)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();
