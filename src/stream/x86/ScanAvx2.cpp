// ScanAvx2: the Scan loop over windows of 32 bytes. Its finders and its entry
// function are built for AVX2, the loop inlined into the entry function; the
// program calls it only where the processor has AVX2.
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stream/ScanCore.h"
#include "stream/x86/X86Kernels.h"

// The finders only: the loop comes from ScanCore.h, and gnu::flatten builds it
// into ScanAvx2Block, which is built for AVX2 itself.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace mirvo::kernels::x86 {

namespace {

__m256i Load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

void CopyWindow32(std::uint8_t* to, const std::uint8_t* from) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), Load(from));
}

struct SignFinder {
    static constexpr std::size_t kWindow = 32;
    static void CopyWindow(std::uint8_t* to, const std::uint8_t* from) { CopyWindow32(to, from); }
    std::uint64_t Hits(const std::uint8_t* p) const {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(Load(p)));
    }
};

// A byte's class bit: its low four bits pick a byte of classLow (the byte
// below 0x80) or classHigh, its high four bits the bit in it. A shuffle gives
// 0 where its index has the top bit set, so each table answers only for its
// own half.
struct ClassFinder {
    static constexpr std::size_t kWindow = 32;
    static void CopyWindow(std::uint8_t* to, const std::uint8_t* from) { CopyWindow32(to, from); }
    __m256i low;
    __m256i high;
    __m256i bits;

    explicit ClassFinder(const PassPlan& plan)
        : low(_mm256_broadcastsi128_si256(
              _mm_load_si128(reinterpret_cast<const __m128i*>(plan.classLow.data())))),
          high(_mm256_broadcastsi128_si256(
              _mm_load_si128(reinterpret_cast<const __m128i*>(plan.classHigh.data())))),
          bits(_mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4,
                                8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128)) {}

    std::uint64_t Hits(const std::uint8_t* p) const {
        const __m256i x = Load(p);
        const __m256i index = _mm256_and_si256(x, _mm256_set1_epi8(static_cast<char>(0x8F)));
        const __m256i rows = _mm256_or_si256(
            _mm256_shuffle_epi8(low, index),
            _mm256_shuffle_epi8(
                high, _mm256_xor_si256(index, _mm256_set1_epi8(static_cast<char>(0x80)))));
        const __m256i row = _mm256_and_si256(_mm256_srli_epi16(x, 4), _mm256_set1_epi8(0x07));
        const __m256i bit = _mm256_shuffle_epi8(bits, row);
        const __m256i hit = _mm256_cmpeq_epi8(_mm256_and_si256(rows, bit), bit);
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(hit));
    }
};

}  // namespace

}  // namespace mirvo::kernels::x86

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace mirvo::kernels::x86 {

[[gnu::target("avx2"), gnu::flatten]] bool ScanAvx2Block(const PassPlan& plan, Platform& platform,
                                                         StreamState& state,
                                                         const TranslationTable& table,
                                                         const std::uint8_t* in, std::size_t n) {
    if (SignFindsChanges(plan)) return ScanBlock(SignFinder{}, plan, platform, state, table, in, n);
    return ScanBlock(ClassFinder(plan), plan, platform, state, table, in, n);
}

}  // namespace mirvo::kernels::x86
