// The AVX-512 back kernels, 64 bytes a window, for the tables under which
// every byte below 0x80 reads back as itself (the code pages' and the line
// ends' tables back from UTF-8): BackScanAvx512, the runs of those bytes
// skipped and the others found by the sign bit; and BackUtf8Avx512, where
// every entry from 0x80 up is a UTF-8 character of two or three bytes looked
// up directly, which reads back a window of such characters whole. Built for
// AVX-512 F, BW, VL, VBMI and VBMI2, BMI2 and POPCNT, the entry functions
// flattened so that the window loop is built into them.
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "stream/back/BackStep.h"
#include "stream/x86/X86BackKernels.h"

#define MIRVO_AVX512 gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi2,popcnt")

namespace mirvo::kernels::x86 {

namespace {

struct SignStops64 {
    static constexpr std::size_t kWindow = 64;
    [[MIRVO_AVX512]] static void CopyWindow(std::uint8_t* to, const std::uint8_t* from) {
        _mm512_storeu_si512(to, _mm512_loadu_si512(from));
    }
    [[MIRVO_AVX512]] std::uint64_t Hits(const std::uint8_t* p) const {
        return _mm512_movepi8_mask(_mm512_loadu_si512(p));
    }
};

constexpr std::size_t kWindow = 64;

// The bytes of a window of ASCII and whole UTF-8 characters of two and
// three bytes, each the entry of one byte alone, read back into out: how
// many bytes of the window it took (up to the character that its end cuts),
// and in put how many it put out; 0 when the window holds anything else (a
// character that no entry is, one that several bytes write, a byte that is
// no part of one), which the steps then read back one by one.
[[MIRVO_AVX512, gnu::always_inline]] inline std::size_t ReadWindow(const BackTable& back,
                                                                   const std::uint8_t* p,
                                                                   std::uint8_t* out,
                                                                   std::size_t& put) {
    const __m512i x = _mm512_loadu_si512(p);
    __mmask64 high = _mm512_movepi8_mask(x);
    if (high == 0) {
        _mm512_storeu_si512(out, x);
        put = kWindow;
        return kWindow;
    }
    __mmask64 leads = _mm512_cmpge_epu8_mask(x, _mm512_set1_epi8(static_cast<char>(0xC0)));
    __mmask64 threes = _mm512_cmpge_epu8_mask(x, _mm512_set1_epi8(static_cast<char>(0xE0)));
    const __mmask64 fours = _mm512_cmpge_epu8_mask(x, _mm512_set1_epi8(static_cast<char>(0xF0)));
    if (fours != 0) return 0;
    // A character that the window's end cuts waits for the next window.
    std::size_t took = kWindow;
    const __mmask64 cut =
        (leads & ~threes & (__mmask64{1} << 63)) | (threes & (__mmask64{3} << 62));
    if (cut != 0) {
        took = static_cast<std::size_t>(std::countr_zero(cut));
        const __mmask64 below = (__mmask64{1} << took) - 1;
        high &= below;
        leads &= below;
        threes &= below;
    }
    const __mmask64 twos = leads & ~threes;
    const __mmask64 continued = high & ~leads;
    // The continuation bytes the lead bytes announce, and no others.
    if (((twos << 1) | (threes << 1) | (threes << 2)) != continued) return 0;
    alignas(64) std::uint8_t first[kWindow];
    alignas(64) std::uint8_t second[kWindow];
    alignas(64) std::uint8_t third[kWindow];
    alignas(64) std::uint8_t read[kWindow];
    _mm512_store_si512(first, _mm512_maskz_compress_epi8(leads, x));
    _mm512_store_si512(second, _mm512_maskz_compress_epi8(leads, _mm512_loadu_si512(p + 1)));
    _mm512_store_si512(third, _mm512_maskz_compress_epi8(leads, _mm512_loadu_si512(p + 2)));
    const auto count = static_cast<std::size_t>(std::popcount(leads));
    std::uint16_t all = BackTable::kSole;
    for (std::size_t j = 0; j < count; ++j) {
        const std::uint16_t value = back.DirectValue(first[j], second[j], third[j]);
        read[j] = static_cast<std::uint8_t>(value);
        all &= value;
    }
    if ((all & BackTable::kSole) == 0) return 0;
    const __m512i whole =
        _mm512_mask_mov_epi8(x, leads, _mm512_maskz_expandloadu_epi8(leads, read));
    const __mmask64 kept = ~continued & ((took == kWindow ? 0 : __mmask64{1} << took) - 1);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(kept, whole));
    put = static_cast<std::size_t>(std::popcount(kept));
    return took;
}

}  // namespace

[[MIRVO_AVX512, gnu::flatten]] bool BackScanAvx512Block(const BackContext& c,
                                                        std::span<const std::uint8_t> in) {
    return BackWindowLoop(SignStops64{}, c, in);
}

// Each window read back whole where it can be; otherwise step by step to
// past its end. The windows stop where a step at the window's last byte
// still has the longest entry at hand.
[[MIRVO_AVX512, gnu::flatten]] bool BackUtf8Avx512Block(const BackContext& c,
                                                        std::span<const std::uint8_t> in) {
    if (c.pass.mode == BackMode::Mend) return BackWindowLoop(SignStops64{}, c, in);
    const BackTable& back = c.back;
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    StreamState& state = c.state;
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    std::size_t i = 0;
    while (i + kWindow + TranslationTable::kMaxEntry <= n) {
        std::size_t put = 0;
        if (const std::size_t took = ReadWindow(back, p + i, out + fill, put); took != 0) {
            fill += put;
            c.pass.changed = c.pass.changed || put < took;
            i += took;
        } else {
            for (const std::size_t end = i + kWindow; i < end;) {
                if (back.ComesBackAsItself(p[i])) {
                    out[fill++] = p[i++];
                    continue;
                }
                StepEnd stepEnd = StepEnd::Took;
                const std::size_t took =
                    StepBack(c, p + i, n - i, true, c.pass.inOffset + i, out, fill, stepEnd);
                if (took == 0) {
                    if (WriteIfFull(c.platform, state, fill)) state.Fill = fill;
                    return false;
                }
                i += took;
            }
        }
        if (!WriteIfFull(c.platform, state, fill)) return false;
    }
    return StepThrough(c, in, i, fill);
}

}  // namespace mirvo::kernels::x86
