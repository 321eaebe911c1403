// What the SSE kernels share: loads, stores and splats of 16 bytes, and the
// comparison of 16 bytes with the plan's few changed bytes. SSE2 only, which
// every x86-64 processor has, so a kernel built for more instructions may use
// them too.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "stream/PassPlan.h"

namespace mirvo::kernels::x86 {

inline __m128i Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Store(std::uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

inline __m128i Splat(std::uint8_t b) {
    return _mm_set1_epi8(static_cast<char>(b));
}

// A mask of the bytes of x that equal one of the Count splatted bytes.
template <int Count>
inline __m128i AnyEqual(__m128i x, const __m128i (&bytes)[Count]) {
    __m128i hit = _mm_cmpeq_epi8(x, bytes[0]);
    for (int i = 1; i < Count; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, bytes[i]));
    return hit;
}

// The first Count changed bytes, splatted; a plan with fewer repeats its
// first one, which changes no comparison.
template <int Count>
inline void SplatChanged(const PassPlan& plan, __m128i (&bytes)[Count]) {
    for (int i = 0; i < Count; ++i) {
        bytes[i] = Splat(plan.changedBytes[i < plan.changedCount ? i : 0]);
    }
}

}  // namespace mirvo::kernels::x86
