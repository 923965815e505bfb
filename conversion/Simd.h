// Whether the SSE2 paths are compiled: wherever the processor has SSE2,
// unless the build turns them off (MIRELO_SIMD=OFF), so that the portable
// paths beside them are built and tested too.
#pragma once

#if (!defined(MIRELO_SIMD) || MIRELO_SIMD) && (defined(__SSE2__) || defined(_M_X64))
#define MIRELO_SSE2 1
#include <emmintrin.h>
#else
#define MIRELO_SSE2 0
#endif
