// What the SSE kernels share: loads, stores and splats of 16 bytes, and the
// comparison of 16 bytes with the plan's few changed bytes. SSE2 only, which
// every x86-64 processor has, so a kernel built for more instructions may use
// them too.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "stream/PassPlan.h"
#include "stream/parts/LeadPairs.h"
#include "stream/parts/Utf8Tally.h"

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

// The guard's search (parts/LeadPairs.h): from at on, the first i where a
// lead byte (0xC2 to 0xF4) followed by a continuation byte (0x80 to 0xBF) is
// one of pairs, 16 bytes a step while 17 are left; where there is none, the
// first i the steps did not cover. Bytes compare as signed: the leads lie
// between -63 and -11, the continuations below -64.
inline std::size_t LeadPairSteps16(const std::uint8_t* p, std::size_t at, std::size_t n,
                                   const std::uint64_t* pairs) {
    const __m128i aboveLeads = Splat(0xC1);
    const __m128i belowLeads = Splat(0xF5);
    const __m128i belowContinuations = Splat(0xC0);
    std::size_t i = at;
    for (; i + 17 <= n; i += 16) {
        const __m128i v = Load(p + i);
        const __m128i w = Load(p + i + 1);
        const __m128i lead =
            _mm_and_si128(_mm_cmpgt_epi8(v, aboveLeads), _mm_cmplt_epi8(v, belowLeads));
        const __m128i continued = _mm_cmplt_epi8(w, belowContinuations);
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(lead, continued)));
             mask != 0; mask &= mask - 1) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
            if (PairIn(pairs, p[at], p[at + 1])) return at;
        }
    }
    return i;
}

// The guard's count of UTF-8 (Utf8Tally.h) over [at, end), 16 bytes a step
// while 17 are left: a step without a byte from 0x80 up counts nothing, and
// only a lead byte followed by a continuation byte can begin a character.
inline std::size_t Utf8TallySteps16(const std::uint8_t* p, std::size_t at, std::size_t end,
                                    Utf8Tally& tally) {
    const __m128i aboveLeads = Splat(0xC1);
    const __m128i belowLeads = Splat(0xF5);
    const __m128i belowContinuations = Splat(0xC0);
    std::size_t i = at;
    std::uint64_t high = 0;
    for (; i + 17 <= end; i += 16) {
        const __m128i v = Load(p + i);
        const auto highs = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (highs == 0) continue;
        high += static_cast<std::uint64_t>(std::popcount(highs));
        const __m128i w = Load(p + i + 1);
        const __m128i lead =
            _mm_and_si128(_mm_cmpgt_epi8(v, aboveLeads), _mm_cmplt_epi8(v, belowLeads));
        const __m128i continued = _mm_cmplt_epi8(w, belowContinuations);
        for (auto pairs = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(lead, continued)));
             pairs != 0; pairs &= pairs - 1) {
            TallyCharacterAt(p, i + static_cast<std::size_t>(std::countr_zero(pairs)), end, tally);
        }
    }
    tally.high += high;
    return i;
}

}  // namespace mirvo::kernels::x86
