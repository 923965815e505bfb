/*
 * Picks the vector kernels by asking the processor once and caching the answer. The choice in use
 * starts at that answer and can later be lowered or raised, but not past it.
 */
#include "encoding/VectorKernels.h"

#include <algorithm>
#include <atomic>

namespace {

TVectorKernels Detect() noexcept {
#if MIRELO_VECTOR_KERNELS
    // __builtin_cpu_supports also checks that the system saves the
    // registers the instructions use.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2") &&
        __builtin_cpu_supports("popcnt"))
        return TVectorKernels::Avx512;
    // Tested from widest to narrowest, so the first match is the best one.
    if (__builtin_cpu_supports("avx2")) return TVectorKernels::Avx2;
    if (__builtin_cpu_supports("ssse3")) return TVectorKernels::Ssse3;
#endif
    return TVectorKernels::Base;
}

std::atomic<TVectorKernels>& Chosen() noexcept {
    static std::atomic<TVectorKernels> chosen{SupportedVectorKernels()};
    return chosen;
}

}  // namespace

TVectorKernels SupportedVectorKernels() noexcept {
    static const TVectorKernels supported = Detect();
    return supported;
}

TVectorKernels VectorKernels() noexcept { return Chosen().load(std::memory_order_relaxed); }

TVectorKernels UseVectorKernels(TVectorKernels kernels) noexcept {
    // The minimum relies on the enumerators being in rising order: asking for Avx512 where Avx2 is
    // supported stores Avx2.
    return Chosen().exchange(std::min(kernels, SupportedVectorKernels()), std::memory_order_relaxed);
}
