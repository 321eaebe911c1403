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
#include <cstring>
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

// The 16-bit values of table at the 16 places at, where mask is set (0
// elsewhere): the 32-bit words that hold them gathered, each value shifted
// down out of its word.
[[MIRVO_AVX512, gnu::always_inline]] inline __m512i Gather16(__mmask16 mask, __m512i at,
                                                             const std::uint16_t* table) {
    const __m512i words = _mm512_mask_i32gather_epi32(
        _mm512_setzero_si512(), mask, _mm512_maskz_srli_epi32(mask, at, 1), table, 4);
    const __m512i shift =
        _mm512_maskz_slli_epi32(mask, _mm512_and_si512(at, _mm512_set1_epi32(1)), 4);
    return _mm512_and_si512(_mm512_maskz_srlv_epi32(mask, words, shift), _mm512_set1_epi32(0xFFFF));
}

// Bytes from to from + 15 of x, each in the low byte of a 32-bit lane.
[[MIRVO_AVX512, gnu::always_inline]] inline __m512i Widen(__m512i x, int from) {
    const __m512i at =
        _mm512_add_epi32(_mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0),
                         _mm512_set1_epi32(from));
    return _mm512_maskz_permutexvar_epi8(0x1111111111111111, at, x);
}

// BackTable::DirectValue of 16 characters at once, where active is set: the
// bytes of each, widened, in first, second and third (a character of two
// bytes ignores its third).
[[MIRVO_AVX512, gnu::always_inline]] inline __m512i LookUp16(const BackTable& back,
                                                             __mmask16 active, __m512i first,
                                                             __m512i second, __m512i third) {
    const __m512i a = first;
    const __m512i pairAt = _mm512_or_si512(_mm512_maskz_slli_epi32(active, a, 8), second);
    const __m512i pair = Gather16(active, pairAt, back.PairValues());
    const __mmask16 threes = _mm512_mask_cmpge_epu32_mask(active, a, _mm512_set1_epi32(0xE0));
    if (threes == 0) return pair;
    const __m512i page =
        _mm512_maskz_slli_epi32(threes, _mm512_and_si512(pair, _mm512_set1_epi32(0xFF)), 8);
    const __m512i thirdAt = _mm512_or_si512(page, third);
    return _mm512_mask_mov_epi32(pair, threes, Gather16(threes, thirdAt, back.ThirdValues()));
}

// What the characters of a window read back as, at their lead bytes' places,
// looked up in the table's pages (BackTable::WindowPages): the byte that
// alone writes each (Mend: 0x80 where it is an entry), 0 where none does.
// next and after are the window from one and two bytes on.
template <bool Mend>
[[MIRVO_AVX512, gnu::always_inline]] inline __m512i PagedValues(const BackTable::WindowPages& w,
                                                                __m512i x, __m512i next,
                                                                __m512i after, __mmask64 threes) {
    constexpr __mmask64 kAll = ~__mmask64{0};
    __m512i page = _mm512_maskz_permutexvar_epi8(kAll, x, _mm512_loadu_si512(w.twoLeads.data()));
    for (std::size_t lead = 0; lead < BackTable::WindowPages::kThreeLeads; ++lead) {
        const __mmask64 these =
            threes &
            _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(static_cast<char>(w.threeLeads[lead])));
        page = _mm512_mask_permutexvar_epi8(page, these, next,
                                            _mm512_loadu_si512(w.threeSeconds[lead].data()));
    }
    // Within a pair of pages: the page's low bit over the last byte's low six.
    const __m512i last = _mm512_mask_mov_epi8(next, threes, after);
    const __m512i at =
        _mm512_ternarylogic_epi32(last, _mm512_slli_epi16(page, 6), _mm512_set1_epi8(0x3F), 0xE4);
    const __m512i pair = _mm512_and_si512(_mm512_srli_epi16(page, 1), _mm512_set1_epi8(0x7F));
    const auto& pages = Mend ? w.found : w.sole;
    __m512i values = _mm512_setzero_si512();
    for (std::size_t k = 0; 2 * k < w.pages; ++k) {
        const __mmask64 in = _mm512_cmpeq_epi8_mask(pair, _mm512_set1_epi8(static_cast<char>(k)));
        values = _mm512_or_si512(
            values, _mm512_maskz_permutex2var_epi8(in, _mm512_loadu_si512(pages[2 * k].data()), at,
                                                   _mm512_loadu_si512(pages[2 * k + 1].data())));
    }
    return values;
}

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
    const __m512i next = _mm512_loadu_si512(p + 1);
    const __m512i after = _mm512_loadu_si512(p + 2);
    const __mmask64 kept = ~continued & ((took == kWindow ? 0 : __mmask64{1} << took) - 1);
    if (const BackTable::WindowPages* pages = back.Pages(); pages != nullptr) {
        const __m512i values = PagedValues<Mend>(*pages, x, next, after, threes);
        if ((leads & ~_mm512_movepi8_mask(values)) != 0) return 0;
        if constexpr (Mend) {
            _mm512_storeu_si512(out, x);
        } else {
            _mm512_storeu_si512(
                out, _mm512_maskz_compress_epi8(kept, _mm512_mask_mov_epi8(x, leads, values)));
        }
        put = Mend ? took : static_cast<std::size_t>(std::popcount(kept));
        return took;
    }
    // The characters' bytes packed, a lane for each (at most 32, as each has
    // two bytes or more), and their values looked up together; the bytes
    // kept then go out packed, each value over its lead byte's place there.
    const auto count = static_cast<unsigned>(std::popcount(leads));
    const __mmask32 active = _bzhi_u32(~0U, count);
    const __m512i first = _mm512_maskz_compress_epi8(leads, x);
    const __m512i second = _mm512_maskz_compress_epi8(leads, next);
    const __m512i third = _mm512_maskz_compress_epi8(leads, after);
    constexpr std::uint16_t kNeeded = Mend ? BackTable::kFound : BackTable::kSole;
    const __m512i needed = _mm512_set1_epi32(kNeeded);
    const auto lowActive = static_cast<__mmask16>(active);
    const auto highActive = static_cast<__mmask16>(active >> 16);
    const __m512i lowValues =
        LookUp16(back, lowActive, Widen(first, 0), Widen(second, 0), Widen(third, 0));
    if (_mm512_mask_test_epi32_mask(lowActive, lowValues, needed) != lowActive) return 0;
    __m512i highValues = _mm512_setzero_si512();
    if (highActive != 0) {
        highValues =
            LookUp16(back, highActive, Widen(first, 16), Widen(second, 16), Widen(third, 16));
        if (_mm512_mask_test_epi32_mask(highActive, highValues, needed) != highActive) return 0;
    }
    if constexpr (Mend) {
        _mm512_storeu_si512(out, x);
        put = took;
        return took;
    }
    // The low byte of each value, the first 16 lanes' then the others'.
    const __m512i lowBytes =
        _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0x7C787470, 0x6C686460, 0x5C585450, 0x4C484440,
                         0x3C383430, 0x2C282420, 0x1C181410, 0x0C080400);
    const __m512i values = _mm512_permutex2var_epi8(lowValues, lowBytes, highValues);
    const __m512i packed = _mm512_maskz_compress_epi8(kept, x);
    _mm512_storeu_si512(out, _mm512_mask_expand_epi8(packed, _pext_u64(leads, kept), values));
    put = static_cast<std::size_t>(std::popcount(kept));
    return took;
}

// The mend of a window in which no entry of the table begins (raw code page
// bytes): every byte from 0x80 up is then unmatched and translated, the
// others copied as themselves. False when an entry begins somewhere in it
// (or the table's entries do not fit the pages), with nothing taken; else i
// and fill move past the window, as BackWindow moves them, and ok tells
// whether every write went well.
[[MIRVO_AVX512, gnu::always_inline]] inline bool MendUnmatched(const BackContext& c,
                                                               const std::uint8_t* in,
                                                               std::size_t& i, std::size_t& fill,
                                                               bool& ok) {
    const BackTable::WindowPages* pages = c.back.Pages();
    if (pages == nullptr) return false;
    const std::uint8_t* p = in + i;
    const __m512i x = _mm512_loadu_si512(p);
    const __m512i next = _mm512_loadu_si512(p + 1);
    const __m512i after = _mm512_loadu_si512(p + 2);
    const __m512i c0 = _mm512_set1_epi8(static_cast<char>(0xC0));
    const __mmask64 leads = _mm512_cmpge_epu8_mask(x, c0);
    const __mmask64 threes = _mm512_cmpge_epu8_mask(x, _mm512_set1_epi8(static_cast<char>(0xE0)));
    // The bytes after each lead byte that continue a character.
    const __mmask64 nextGoesOn = _mm512_movepi8_mask(next) & _mm512_cmplt_epu8_mask(next, c0);
    const __mmask64 afterGoesOn = _mm512_movepi8_mask(after) & _mm512_cmplt_epu8_mask(after, c0);
    const __mmask64 characters = leads & nextGoesOn & (~threes | afterGoesOn);
    const __m512i found = PagedValues<true>(*pages, x, next, after, threes);
    if ((characters & _mm512_movepi8_mask(found)) != 0) return false;
    const TranslationTable& table = c.back.Table();
    StreamState& state = c.state;
    std::uint8_t* out = state.OutBuffer.data();
    _mm512_storeu_si512(out + fill, x);
    std::size_t start = 0;  // of the window, the first byte not yet put out
    ok = true;
    for (__mmask64 rest = _mm512_movepi8_mask(x); rest != 0; rest &= rest - 1) {
        const auto at = static_cast<std::size_t>(std::countr_zero(rest));
        fill += at - start;
        std::memcpy(out + fill, table.Slot(p[at]), TranslationTable::kSlot);
        fill += table.Length(p[at]);
        c.pass.changed = c.pass.changed || !table.MapsToItself(p[at]);
        start = at + 1;
        if (!WriteIfFull(c.platform, state, fill)) {
            ok = false;
            return true;
        }
        _mm512_storeu_si512(out + fill, _mm512_loadu_si512(p + start));
    }
    fill += kWindow - start;
    i += kWindow;
    return true;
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
    // A window read back whole needs the two bytes after it at hand; the
    // scan's window, two windows and the longest entry.
    while (i + kWindow + 2 <= n) {
        const bool scan = i + 2 * kWindow + TranslationTable::kMaxEntry <= n;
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
        } else if (!scan) {
            break;
        } else if (bool ok = true; Mend && MendUnmatched(c, p, i, fill, ok)) {
            if (!ok) return false;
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
