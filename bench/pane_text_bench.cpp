// pane_text_bench [MEGABYTES] [SEED]: times what the Qt window runs between a
// log's bytes and a pane's text, over a generated code page 932 log (10 MB by
// default): the document's Load of the bytes into a QString, its decoding
// alone (DecodeViewText through the QString's sink, as Load writes it) and
// the encodings of typed text for Save and Convert. Each is printed against
// floors measured in the same run: a plain copy of the bytes and
// QString::fromLatin1 (a widening copy into a new string, the least any
// decoder into a QString can cost). Best of several runs; ratios, not
// absolute times, are what compare across machines.
//
// Every buffer of a pane's size is made a fresh mapping, as it is on the
// window's first Load, so the floors pay for touching new pages as the
// conversions do (glibc would otherwise hand the floors warm memory again
// while a decoder's larger worst-case buffer stays fresh). "(reused)" shows
// the decoder's own speed without that cost. LoadBytes is handed a copy of
// the log each time, as Load hands it the bytes it read: one copy's floor
// of its time is that.
#include <QString>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "bench/LogGenerator.h"
#include "bench/PaneTexts.h"
#include "conversion/ConvertLog.h"
#include "conversion/LineSplit.h"
#include "document/Document.h"
#include "document/DocumentText.h"

namespace {

// The best of `runs` timings of f, in milliseconds.
double BestMs(const std::function<void()>& f, int runs = 7) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

// Keeps a result alive so the work that made it is not optimised away.
template <class T>
void Keep(const T& value) {
    asm volatile("" : : "g"(&value) : "memory");
}

// What the Qt window's Load does once the file is read.
QString Loaded(const std::string& log) {
    TDocument document(TViewBreaks::Lf);
    QString text;
    TStringSink sink(text);
    if (!document.LoadBytes(log, {}, sink).Ok()) std::abort();
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);  // fixed: no dynamic raise after a free
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    const std::string log = GenerateLog(megabytes << 20, seed);

    // The tables are built once, on first use; time that on its own.
    const double tablesMs = BestMs([] { Keep(PaneTextOf("a")); }, 1);

    const QString pane = PaneTextOf(log);
    if (Loaded(log) != pane) {
        std::fprintf(stderr, "Load and the decoding give different texts\n");
        return 1;
    }
    const TLineList lines = SplitLines(log);

    std::u16string reused(MaxViewUnits(log.size()), u' ');
    const double copyMs = BestMs([&] {
        std::string copy(log.size(), '\0');
        std::memcpy(copy.data(), log.data(), log.size());
        Keep(copy);
    });
    const double latin1Ms = BestMs([&] { Keep(QString::fromLatin1(log.data(), static_cast<qsizetype>(log.size()))); });

    struct Row {
        const char* name;
        std::function<void()> run;
    };
    const Row rows[] = {
        {"TDocument::LoadBytes", [&] { Keep(Loaded(log)); }},
        {"DecodeViewText", [&] { Keep(PaneTextOf(log)); }},
        {"DecodeViewText (reused)",
         [&] { Keep(DecodeViewText(log, TEncoding::Cp932, TViewBreaks::Lf, reused.data())); }},
        {"EncodeForFile (Save)", [&] { Keep(FileBytesOf(pane)); }},
        {"EncodeForConversion", [&] { Keep(EncodeForConversion(Utf16View(pane), TEncoding::Cp932)); }},
    };

    std::printf("log: %zu bytes, %zu lines, %lld UTF-16 units in the pane\n", log.size(), lines.size(),
                static_cast<long long>(pane.size()));
    std::printf("tables built once in %.1f ms\n", tablesMs);
    std::printf("%-26s %9s %10s %12s\n", "", "ms", "x memcpy", "x fromLatin1");
    std::printf("%-26s %9.2f %10.2f %12.2f\n", "floor: memcpy", copyMs, 1.0, copyMs / latin1Ms);
    std::printf("%-26s %9.2f %10.2f %12.2f\n", "floor: QString::fromLatin1", latin1Ms, latin1Ms / copyMs, 1.0);
    for (const Row& row : rows) {
        const double ms = BestMs(row.run);
        std::printf("%-26s %9.2f %10.2f %12.2f\n", row.name, ms, ms / copyMs, ms / latin1Ms);
    }
    return 0;
}
