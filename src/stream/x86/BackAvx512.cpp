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

// The two bytes of a pair, found by comparison.
struct PairStops64 {
    static constexpr std::size_t kWindow = 64;
    __m512i first;
    __m512i second;
    [[MIRVO_AVX512]] static void CopyWindow(std::uint8_t* to, const std::uint8_t* from) {
        _mm512_storeu_si512(to, _mm512_loadu_si512(from));
    }
    [[MIRVO_AVX512]] std::uint64_t Hits(const std::uint8_t* p) const {
        const __m512i x = _mm512_loadu_si512(p);
        return _mm512_cmpeq_epi8_mask(x, first) | _mm512_cmpeq_epi8_mask(x, second);
    }
};

// The bytes of a window of ASCII and whole UTF-8 characters of two and
// three bytes, each the entry of one byte alone, read back into out: how
// many bytes of the window it took (up to the character that its end cuts),
// and in put how many it put out; 0 when the window holds anything else (a
// character that no entry is, one that several bytes write, a byte that is
// no part of one), which the steps then read back one by one. The mend keeps
// the window as it is where every character is an entry, whoever writes it.
template <bool Mend>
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
    // The bytes kept go out packed; then each character's byte over its lead
    // byte's place there, looked up from the input where it stands.
    const __mmask64 kept = ~continued & ((took == kWindow ? 0 : __mmask64{1} << took) - 1);
    if constexpr (!Mend) _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(kept, x));
    constexpr std::uint16_t kNeeded = Mend ? BackTable::kFound : BackTable::kSole;
    std::uint16_t all = kNeeded;
    for (__mmask64 rest = leads; rest != 0; rest &= rest - 1) {
        const auto at = static_cast<unsigned>(std::countr_zero(rest));
        const std::uint16_t value = back.DirectValue(p[at], p[at + 1], p[at + 2]);
        all &= value;
        if constexpr (!Mend) {
            out[std::popcount(kept & ((__mmask64{1} << at) - 1))] =
                static_cast<std::uint8_t>(value);
        }
    }
    if ((all & kNeeded) == 0) return 0;
    if constexpr (Mend) {
        _mm512_storeu_si512(out, x);
        put = took;
        return took;
    }
    put = static_cast<std::size_t>(std::popcount(kept));
    return took;
}

// Each window read back whole where it can be; otherwise as the scan reads
// it back. The windows stop where the scan's window still has the longest
// entry at hand past it.
template <bool Mend>
[[MIRVO_AVX512, gnu::always_inline]] inline bool Utf8Windows(const BackContext& c,
                                                             std::span<const std::uint8_t> in) {
    const BackTable& back = c.back;
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    StreamState& state = c.state;
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    std::size_t i = 0;
    while (i + 2 * kWindow + TranslationTable::kMaxEntry <= n) {
        std::size_t put = 0;
        if (const std::size_t took = ReadWindow<Mend>(back, p + i, out + fill, put); took != 0) {
            fill += put;
            if constexpr (Mend) {
                c.pass.entriesFound =
                    c.pass.entriesFound || _mm512_movepi8_mask(_mm512_loadu_si512(p + i)) != 0;
            } else {
                c.pass.changed = c.pass.changed || put < took;
            }
            i += took;
        } else if (!BackWindow(SignStops64{}, c, p, n, i, fill)) {
            return false;
        }
        if (!WriteIfFull(c.platform, state, fill)) return false;
    }
    return StepThrough(c, in, i, fill);
}

}  // namespace

[[MIRVO_AVX512, gnu::flatten]] bool BackScanAvx512Block(const BackContext& c,
                                                        std::span<const std::uint8_t> in) {
    return BackWindowLoop(SignStops64{}, c, in);
}

[[MIRVO_AVX512, gnu::flatten]] bool BackUtf8Avx512Block(const BackContext& c,
                                                        std::span<const std::uint8_t> in) {
    if (c.pass.mode == BackMode::Mend) return Utf8Windows<true>(c, in);
    return Utf8Windows<false>(c, in);
}

// The pairs (CR LF under unix2pc) found by comparison, their first bytes
// dropped; a second byte alone, unmatched, is kept under --keep-unmatched
// and otherwise read back step by step, which stops there. A pair that the
// window's end cuts waits for the next window. The mend goes the way of the
// scan, the two bytes found by comparison.
[[MIRVO_AVX512, gnu::flatten]] bool BackPairAvx512Block(const BackContext& c,
                                                        std::span<const std::uint8_t> in) {
    const BackTable& back = c.back;
    const __m512i first = _mm512_set1_epi8(static_cast<char>(back.PairFirst()));
    const __m512i second = _mm512_set1_epi8(static_cast<char>(back.PairSecond()));
    if (c.pass.mode == BackMode::Mend) {
        return BackWindowLoop(PairStops64{first, second}, c, in);
    }
    const bool stop = c.pass.mode == BackMode::Stop;
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    StreamState& state = c.state;
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    std::size_t i = 0;
    while (i + 2 * kWindow + TranslationTable::kMaxEntry <= n) {
        const __m512i x = _mm512_loadu_si512(p + i);
        __mmask64 pairs = _mm512_cmpeq_epi8_mask(x, first) &
                          _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + i + 1), second);
        __mmask64 below = ~__mmask64{0};
        std::size_t took = kWindow;
        if ((pairs >> 63) != 0) {
            took = kWindow - 1;
            below >>= 1;
            pairs &= below;
        }
        const __mmask64 alone = _mm512_cmpeq_epi8_mask(x, second) & ~(pairs << 1) & below;
        if (stop && alone != 0) {
            if (!BackWindow(PairStops64{first, second}, c, p, n, i, fill)) return false;
        } else {
            const __mmask64 kept = ~pairs & below;
            _mm512_storeu_si512(out + fill, _mm512_maskz_compress_epi8(kept, x));
            fill += static_cast<std::size_t>(std::popcount(kept));
            c.pass.changed = c.pass.changed || pairs != 0;
            i += took;
        }
        if (!WriteIfFull(c.platform, state, fill)) return false;
    }
    return StepThrough(c, in, i, fill);
}

}  // namespace mirvo::kernels::x86
