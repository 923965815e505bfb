// The vector kernels beyond the build's own that the UTF-8 check and the
// UTF-16 transcoders use. The build assumes no more than SSE2 (and none at
// all with MIRELO_SIMD=OFF), so that one binary runs on any x86-64; the
// SSSE3 and AVX2 kernels are compiled for their instruction sets alone
// (__attribute__((target))) and chosen once at run time from what the
// processor has (and the system saves the registers of). Every kernel gives the bytes and counts the build's own
// path gives; the choice only changes the speed.
#pragma once

#include "encoding/ByteBlocks.h"

// GCC and clang can compile a function for more than the build assumes;
// the kernels are x86 code.
#if MIRELO_ENCODING_SSE2 && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MIRELO_VECTOR_KERNELS 1
#else
#define MIRELO_VECTOR_KERNELS 0
#endif

#if MIRELO_VECTOR_KERNELS
// The instructions of the AVX-512 kernels.
#define MIRELO_AVX512_TARGET "avx2,avx512f,avx512bw,avx512vbmi2,popcnt"
#endif

enum class TVectorKernels : int {
    Base,   // the build's own paths: SSE2 on x86, portable code otherwise
    Ssse3,  // byte shuffles: 16 bytes a step
    Avx2,   // 32 bytes a step
    // AVX-512 with its byte and word forms and compress (VBMI2): 64 bytes
    // a step.
    Avx512,
};

// The best this build and this processor allow.
TVectorKernels SupportedVectorKernels() noexcept;

// The kernels in use: the supported ones unless lowered.
TVectorKernels VectorKernels() noexcept;

// Uses at most `kernels` (and never more than the supported ones) from now
// on and returns the choice before: the differential tests run every path
// on one processor. Not while another thread transcodes.
TVectorKernels UseVectorKernels(TVectorKernels kernels) noexcept;
