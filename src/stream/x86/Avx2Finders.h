// The finders of the AVX2 window loops, 32 bytes a window, shared by the
// forward kernels (Avx2.cpp) and the way back (BackAvx2.cpp): the sign bit,
// and a class of bytes looked up by shuffles. Built for AVX2, for functions
// built for it.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace mirvo::kernels::x86 {

[[gnu::target("avx2")]] inline __m256i Load32(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

[[gnu::target("avx2")]] inline void CopyWindow32(std::uint8_t* to, const std::uint8_t* from) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), Load32(from));
}

// Every byte from 0x80 up, when only those change (or, the way back, do not
// read back as themselves).
struct SignFinder {
    static constexpr std::size_t kWindow = 32;
    [[gnu::target("avx2")]] static void CopyWindow(std::uint8_t* to, const std::uint8_t* from) {
        CopyWindow32(to, from);
    }
    [[gnu::target("avx2")]] std::uint64_t Hits(const std::uint8_t* p) const {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(Load32(p)));
    }
};

// The bytes of a class of 256 bits, as two tables of 16 bytes (PassPlan's
// classLow and classHigh). A byte's class bit: its low four bits pick a byte
// of classLow (the byte below 0x80) or classHigh, its high four bits the bit
// in it. A shuffle gives 0 where its index has the top bit set, so each
// table answers only for its own half.
struct ClassFinder {
    static constexpr std::size_t kWindow = 32;
    [[gnu::target("avx2")]] static void CopyWindow(std::uint8_t* to, const std::uint8_t* from) {
        CopyWindow32(to, from);
    }
    __m256i low;
    __m256i high;
    __m256i bits;

    [[gnu::target("avx2")]] ClassFinder(const std::array<std::uint8_t, 16>& classLow,
                                        const std::array<std::uint8_t, 16>& classHigh)
        : low(_mm256_broadcastsi128_si256(
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(classLow.data())))),
          high(_mm256_broadcastsi128_si256(
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(classHigh.data())))),
          bits(_mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4,
                                8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128)) {}

    [[gnu::target("avx2")]] std::uint64_t Hits(const std::uint8_t* p) const {
        const __m256i x = Load32(p);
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

}  // namespace mirvo::kernels::x86
