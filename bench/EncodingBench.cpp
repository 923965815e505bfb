// Throughput of the encoding library over a generated 16 MB log, in code page
// 932 and in its UTF-8 form: detection, transcoding both ways, decoding into
// UTF-16 for a pane (UTF-8 against code page 932), and the column count of
// the whole text (far more than a conversion asks: it measures only names).
// Transcoding is also measured on a mostly-ASCII log and through the
// streaming transcoders in 64 KiB pieces (as --output-encoding feeds them),
// and UTF-16 files (both byte orders) to UTF-8 and back, whole (as a core
// converts a piece of a big log) and in 64 KiB pieces, over both logs,
// and the columns on 16 MB runs of characters of no width (U+200B, and a
// combining mark, and marks that differ from one to the next), the
// degenerate names. Detection and the UTF-16 transcoders are measured
// again with the vector kernels lowered to SSSE3 and to the build's own
// paths (SSE2), and the UTF-16 transcoders to AVX2 too, in the same run, for what the processor's kernels give
// (VectorKernels.h). Each reports bytes/s and, as
// "x_copy", its processor time per pass against a plain copy of the same
// input measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <string_view>

#include "bench/CopyFloor.h"
#include "bench/LogGenerator.h"
#include "encoding/Columns.h"
#include "encoding/Cp932Utf16.h"
#include "encoding/LogEncoding.h"
#include "encoding/Transcode.h"
#include "encoding/Utf16Bytes.h"
#include "encoding/Utf8.h"
#include "encoding/Utf8Utf16.h"
#include "encoding/VectorKernels.h"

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

// A log of ASCII speakers and remarks, one line in twenty with a few
// Japanese words: code page 932, and its UTF-8 form.
const std::string& AsciiCp932Log() {
    static const std::string log = [] {
        static const char* const kNames[] = {"taro", "hanako", "guest_42", "longer-name-of-someone"};
        static const char* const kWords[] = {"hello", "there", "the", "build", "is", "green", "again,", "see", "log"};
        std::string text;
        std::uint64_t x = 1;
        const auto next = [&x] {
            x = x * 6364136223846793005u + 1442695040888963407u;
            return static_cast<std::size_t>(x >> 33);
        };
        while (text.size() < kLogBytes) {
            text += kNames[next() % 4];
            text += "\x82\xCC\x94\xAD\x8C\xBE:(12:34:56)\r\n";  // の発言
            text += ' ';
            for (std::size_t w = 0, words = 4 + next() % 12; w < words; ++w) {
                text += kWords[next() % 9];
                text += ' ';
            }
            if (next() % 20 == 0) text += "\x93\xFA\x96\x7B\x8C\xEA";  // 日本語
            text += "\r\n";
        }
        return text;
    }();
    return log;
}

const std::string& AsciiUtf8Log() {
    static const std::string log = TranscodeCp932ToUtf8(AsciiCp932Log()).Bytes;
    return log;
}

// A UTF-8 log as a UTF-16 file of either byte order.
std::string Utf16Of(const std::string& utf8, bool big) {
    TUtf8ToUtf16 to(big);
    std::string out;
    to.Take(utf8, out);
    to.Finish(out);
    return out;
}

const std::string& Utf16LeLog() {
    static const std::string log = Utf16Of(Utf8Log(), false);
    return log;
}

const std::string& Utf16BeLog() {
    static const std::string log = Utf16Of(Utf8Log(), true);
    return log;
}

const std::string& AsciiUtf16LeLog() {
    static const std::string log = Utf16Of(AsciiUtf8Log(), false);
    return log;
}

// A run of characters of no width as long as the log: the name a column
// count meets at its worst.
std::string Repeated(std::string_view unit) {
    std::string text;
    text.reserve(kLogBytes + unit.size());
    while (text.size() < kLogBytes) text += unit;
    return text;
}

const std::string& ZeroWidthSpaces() {
    static const std::string text = Repeated("\xE2\x80\x8B");  // U+200B ZERO WIDTH SPACE
    return text;
}

const std::string& CombiningMarks() {
    static const std::string text = Repeated("\xCC\x81");  // U+0301 COMBINING ACUTE ACCENT
    return text;
}

// Combining marks of no width, each different from the one before
// (U+0300..U+036F in turn): no run of one character to take at once.
const std::string& MixedMarks() {
    static const std::string text = [] {
        std::string marks;
        for (char32_t c = 0x300; c <= 0x36F; ++c) AppendUtf8(marks, c);
        return Repeated(marks);
    }();
    return text;
}

// Seconds for one plain copy of the input, best of several, measured once
// per input.
double CopySeconds(const std::string& input) {
    static std::map<const std::string*, double> seconds;
    const auto found = seconds.find(&input);
    if (found != seconds.end()) return found->second;
    return seconds[&input] = BestCopySeconds(input);
}

template <class Body>
void Measure(benchmark::State& state, const std::string& input, Body&& body) {
    MeasureAgainstCopy(state, CopySeconds(input), input.size(), body);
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

void Cp932ToUtf8Ascii(benchmark::State& state) {
    Measure(state, AsciiCp932Log(), [] {
        TTranscoded out = TranscodeCp932ToUtf8(AsciiCp932Log());
        benchmark::DoNotOptimize(out.Bytes.data());
    });
}

void Utf8ToCp932Ascii(benchmark::State& state) {
    Measure(state, AsciiUtf8Log(), [] {
        TTranscoded out = TranscodeUtf8ToCp932(AsciiUtf8Log());
        benchmark::DoNotOptimize(out.Bytes.data());
    });
}

// The streaming transcoders in the pieces the command line's output stage
// hands them, into one output string that is reused as it is there.
template <class Transcoder>
void InPieces(benchmark::State& state, const std::string& input) {
    constexpr std::size_t kPiece = 64u << 10;
    std::string out;
    Measure(state, input, [&] {
        Transcoder transcoder;
        for (std::size_t at = 0; at < input.size(); at += kPiece) {
            out.clear();
            transcoder.Take(std::string_view(input).substr(at, kPiece), out);
            benchmark::DoNotOptimize(out.data());
        }
        transcoder.Finish(out);
    });
}

void Cp932ToUtf8Pieces(benchmark::State& state) { InPieces<TCp932ToUtf8>(state, Cp932Log()); }
void Utf8ToCp932Pieces(benchmark::State& state) { InPieces<TUtf8ToCp932>(state, Utf8Log()); }

// A UTF-16 file to UTF-8 in one call, into an output string kept from one
// pass to the next as a core keeps its piece's.
void FromUtf16(benchmark::State& state, const std::string& input, bool big) {
    std::string out;
    Measure(state, input, [&] {
        out.clear();
        TUtf16ToUtf8 to(big);
        to.Take(input, out);
        to.Finish(out);
        benchmark::DoNotOptimize(out.data());
    });
}

void ToUtf16(benchmark::State& state, const std::string& input, bool big) {
    std::string out;
    Measure(state, input, [&] {
        out.clear();
        TUtf8ToUtf16 to(big);
        to.Take(input, out);
        to.Finish(out);
        benchmark::DoNotOptimize(out.data());
    });
}

void Utf16LeToUtf8(benchmark::State& state) { FromUtf16(state, Utf16LeLog(), false); }
void Utf16BeToUtf8(benchmark::State& state) { FromUtf16(state, Utf16BeLog(), true); }
void Utf16LeToUtf8Ascii(benchmark::State& state) { FromUtf16(state, AsciiUtf16LeLog(), false); }
void Utf8ToUtf16Le(benchmark::State& state) { ToUtf16(state, Utf8Log(), false); }
void Utf8ToUtf16Be(benchmark::State& state) { ToUtf16(state, Utf8Log(), true); }
void Utf8ToUtf16LeAscii(benchmark::State& state) { ToUtf16(state, AsciiUtf8Log(), false); }

// The UTF-16 transcoders take a byte order.
struct TUtf16LeToUtf8 : TUtf16ToUtf8 {
    TUtf16LeToUtf8() : TUtf16ToUtf8(false) {}
};
struct TUtf8ToUtf16Le : TUtf8ToUtf16 {
    TUtf8ToUtf16Le() : TUtf8ToUtf16(false) {}
};

void Utf16LeToUtf8Pieces(benchmark::State& state) { InPieces<TUtf16LeToUtf8>(state, Utf16LeLog()); }
void Utf8ToUtf16LePieces(benchmark::State& state) { InPieces<TUtf8ToUtf16Le>(state, Utf8Log()); }

// A benchmark run with the kernels lowered to `kernels`.
void Lowered(benchmark::State& state, TVectorKernels kernels, void (*body)(benchmark::State&)) {
    const TVectorKernels before = UseVectorKernels(kernels);
    body(state);
    UseVectorKernels(before);
}

void DetectUtf8LogSsse3(benchmark::State& state) { Lowered(state, TVectorKernels::Ssse3, DetectUtf8Log); }
void DetectUtf8LogOwn(benchmark::State& state) { Lowered(state, TVectorKernels::Base, DetectUtf8Log); }
void Utf16LeToUtf8Avx2(benchmark::State& state) { Lowered(state, TVectorKernels::Avx2, Utf16LeToUtf8); }
void Utf16LeToUtf8Ssse3(benchmark::State& state) { Lowered(state, TVectorKernels::Ssse3, Utf16LeToUtf8); }
void Utf16LeToUtf8Own(benchmark::State& state) { Lowered(state, TVectorKernels::Base, Utf16LeToUtf8); }
void Utf8ToUtf16LeAvx2(benchmark::State& state) { Lowered(state, TVectorKernels::Avx2, Utf8ToUtf16Le); }
void Utf8ToUtf16LeSsse3(benchmark::State& state) { Lowered(state, TVectorKernels::Ssse3, Utf8ToUtf16Le); }
void Utf8ToUtf16LeOwn(benchmark::State& state) { Lowered(state, TVectorKernels::Base, Utf8ToUtf16Le); }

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

void ColumnsOfZeroWidthSpaces(benchmark::State& state) {
    Measure(state, ZeroWidthSpaces(), [] { benchmark::DoNotOptimize(Utf8Columns(ZeroWidthSpaces())); });
}

void ColumnsOfCombiningMarks(benchmark::State& state) {
    Measure(state, CombiningMarks(), [] { benchmark::DoNotOptimize(Utf8Columns(CombiningMarks())); });
}

void ColumnsOfMixedMarks(benchmark::State& state) {
    Measure(state, MixedMarks(), [] { benchmark::DoNotOptimize(Utf8Columns(MixedMarks())); });
}

// A cut after one column: every unit of no width after it stays with it.
void CutZeroWidthSpaces(benchmark::State& state) {
    const std::string text = "a" + ZeroWidthSpaces();
    Measure(state, ZeroWidthSpaces(), [&] { benchmark::DoNotOptimize(CutToColumns(text, 10)); });
}

// A name that arrives in pieces, as a long speaker line's does: the cut and
// the tail followed together.
void WalkZeroWidthSpaces(benchmark::State& state) {
    constexpr std::size_t kPart = 64u << 10;
    const std::string& text = ZeroWidthSpaces();
    Measure(state, text, [&] {
        TUtf8ColumnWalk walk(10);
        walk.FollowTail();
        for (std::size_t at = 0; at < text.size(); at += kPart) walk.Take(std::string_view(text).substr(at, kPart));
        walk.Finish();
        benchmark::DoNotOptimize(walk.Tail());
    });
}

void WalkAsciiLog(benchmark::State& state) {
    constexpr std::size_t kPart = 64u << 10;
    const std::string& text = AsciiUtf8Log();
    Measure(state, text, [&] {
        TUtf8ColumnWalk walk(10);
        walk.FollowTail();
        for (std::size_t at = 0; at < text.size(); at += kPart) walk.Take(std::string_view(text).substr(at, kPart));
        walk.Finish();
        benchmark::DoNotOptimize(walk.Tail());
    });
}

}  // namespace

BENCHMARK(Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(DetectUtf8Log)->Unit(benchmark::kMillisecond);
BENCHMARK(Cp932ToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf8ToCp932)->Unit(benchmark::kMillisecond);
BENCHMARK(Cp932ToUtf8Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf8ToCp932Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK(Cp932ToUtf8Pieces)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf8ToCp932Pieces)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf16LeToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf16BeToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf16LeToUtf8Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf8ToUtf16Le)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf8ToUtf16Be)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf8ToUtf16LeAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf16LeToUtf8Pieces)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf8ToUtf16LePieces)->Unit(benchmark::kMillisecond);
BENCHMARK(DetectUtf8LogSsse3)->Unit(benchmark::kMillisecond);
BENCHMARK(DetectUtf8LogOwn)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf16LeToUtf8Avx2)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf16LeToUtf8Ssse3)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf16LeToUtf8Own)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf8ToUtf16LeAvx2)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf8ToUtf16LeSsse3)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf8ToUtf16LeOwn)->Unit(benchmark::kMillisecond);
BENCHMARK(PaneFromCp932)->Unit(benchmark::kMillisecond);
BENCHMARK(PaneFromUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(ColumnsOfUtf8Log)->Unit(benchmark::kMillisecond);
BENCHMARK(ColumnsOfZeroWidthSpaces)->Unit(benchmark::kMillisecond);
BENCHMARK(ColumnsOfCombiningMarks)->Unit(benchmark::kMillisecond);
BENCHMARK(ColumnsOfMixedMarks)->Unit(benchmark::kMillisecond);
BENCHMARK(CutZeroWidthSpaces)->Unit(benchmark::kMillisecond);
BENCHMARK(WalkZeroWidthSpaces)->Unit(benchmark::kMillisecond);
BENCHMARK(WalkAsciiLog)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
