// The floor the throughput benchmarks are measured against, and their
// measuring against it: one plain copy of the same bytes, timed in this
// thread's own processor time, which on a shared machine moves much less with
// the load than the wall clock does.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

// The time this thread has run, in seconds.
inline double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds for one plain copy of bytes, best of several.
inline double BestCopySeconds(const std::string& bytes) {
    std::string copy(bytes.size(), '\0');
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
        const double start = ThreadSeconds();
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        best = std::min(best, ThreadSeconds() - start);
    }
    return best;
}

// Runs body once per iteration and reports the throughput over `bytes` and
// the ratio of its processor time to `floorSeconds`, a copy's (x_copy). A
// first, untimed run takes the page faults of fresh heap memory, which would
// otherwise fall on whichever benchmark happens to run first.
template <class Body>
void MeasureAgainstCopy(benchmark::State& state, double floorSeconds, std::size_t bytes, Body&& body) {
    body();
    double total = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        body();
        total += ThreadSeconds() - start;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    state.counters["x_copy"] = total / static_cast<double>(state.iterations()) / floorSeconds;
}
