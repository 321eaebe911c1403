// The AVX-512 kernels: their steps (Avx512.h) and their block functions
// (X86Kernels.h). Every function here is built for AVX-512 F, BW, VL, VBMI,
// VBMI2, BMI2 and POPCNT itself; the entry functions are flattened, so that
// what they call is built into them.
#include "stream/x86/Avx512.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "stream/Buffers.h"
#include "stream/parts/WindowLoop.h"
#include "stream/x86/X86Kernels.h"

#define MIRVO_AVX512 gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi2,popcnt")

namespace mirvo::kernels::x86 {

namespace {

constexpr std::size_t kStep = 64;
// Every byte of a register. The intrinsics without a mask leave GCC 12
// warning of their undefined fill.
constexpr __mmask64 kAll = ~__mmask64{0};

// The compress kernel puts out a step as four registers of 16 four-byte
// slots, one slot per input byte: its entry's bytes 0, 1 and 2, then its
// length. The unpacks that build them interleave within 16-byte lanes, so the
// step's bytes are first put in the order in which they come out whole:
// lane q of register r then holds input bytes 16r + 4q to 16r + 4q + 3.
// Position 16q + 4r + j takes byte 16r + 4q + j, a transpose of the 4 by 4
// blocks of four bytes, its own inverse.
struct CompressIndexes {
    alignas(64) std::uint8_t transpose[kStep];
    alignas(64) std::uint8_t lengths[kStep];    // byte 3 of each slot, over the slot
    alignas(64) std::uint8_t positions[kStep];  // 0, 1, 2, 3 in every slot
};

constexpr CompressIndexes MakeCompressIndexes() {
    CompressIndexes x{};
    for (unsigned q = 0; q < 4; ++q) {
        for (unsigned r = 0; r < 4; ++r) {
            for (unsigned j = 0; j < 4; ++j) {
                const unsigned at = 16 * q + 4 * r + j;
                x.transpose[at] = static_cast<std::uint8_t>(16 * r + 4 * q + j);
                x.lengths[at] = static_cast<std::uint8_t>(4 * r + 3);
                x.positions[at] = static_cast<std::uint8_t>(j);
            }
        }
    }
    return x;
}

alignas(64) constexpr CompressIndexes kCompress = MakeCompressIndexes();

[[MIRVO_AVX512, gnu::always_inline]] inline __m512i Load64(const std::uint8_t* p) {
    return _mm512_load_si512(p);
}

// A plane in registers: with Whole, all 256 bytes in four; otherwise only
// the upper half, bytes 0x80 to 0xFF, in two.
template <bool Whole>
struct Plane {
    __m512i r[Whole ? 4 : 2];

    [[MIRVO_AVX512, gnu::always_inline]] explicit Plane(const std::array<std::uint8_t, 256>& p) {
        if constexpr (Whole) {
            for (int q = 0; q < 4; ++q) r[q] = _mm512_loadu_si512(p.data() + 64 * q);
        } else {
            r[0] = _mm512_loadu_si512(p.data() + 128);
            r[1] = _mm512_loadu_si512(p.data() + 192);
        }
    }

    // Each byte of x looked up; high holds the bytes of x from 0x80 up. A
    // permute of two registers takes the index's low seven bits.
    [[MIRVO_AVX512, gnu::always_inline]] __m512i Look(__m512i x, __mmask64 high) const {
        if constexpr (Whole) {
            const __m512i low = _mm512_permutex2var_epi8(r[0], x, r[1]);
            const __m512i up = _mm512_permutex2var_epi8(r[2], x, r[3]);
            return _mm512_mask_blend_epi8(high, low, up);
        } else {
            (void)high;
            return _mm512_permutex2var_epi8(r[0], x, r[1]);
        }
    }
};

// The bytes of a step: 64, or the k < 64 of the input's end, loaded under a
// mask (the bytes past the end are neither read nor faulted on).
struct StepBytes {
    __m512i x;
    __mmask64 valid;
    std::size_t count;
};

[[MIRVO_AVX512, gnu::always_inline]] inline StepBytes LoadStep(const std::uint8_t* in,
                                                               std::size_t left) {
    if (left >= kStep) return {_mm512_loadu_si512(in), kAll, kStep};
    const __mmask64 valid = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(left));
    return {_mm512_maskz_loadu_epi8(valid, in), valid, left};
}

[[MIRVO_AVX512, gnu::always_inline]] inline void Store64(std::uint8_t* p, __m512i v) {
    _mm512_storeu_si512(p, v);
}

[[MIRVO_AVX512, gnu::always_inline]] inline std::size_t Count(__mmask64 m) {
    return static_cast<std::size_t>(_mm_popcnt_u64(m));
}

// Puts out the entries' bytes of 16 slots, each slot's length in its byte 3.
[[MIRVO_AVX512, gnu::always_inline]] inline std::uint8_t* PutSlots(std::uint8_t* out, __m512i slots,
                                                                   __m512i slotLengths,
                                                                   __m512i positions) {
    const __m512i each = _mm512_shuffle_epi8(slots, slotLengths);
    const __mmask64 keep = _mm512_cmpgt_epu8_mask(each, positions);
    Store64(out, _mm512_maskz_compress_epi8(keep, slots));
    return out + Count(keep);
}

template <bool Whole>
[[MIRVO_AVX512, gnu::always_inline]] inline std::size_t Compress(const PassPlan& plan,
                                                                 const std::uint8_t* in,
                                                                 std::size_t n, std::uint8_t* out) {
    const Plane<Whole> first(plan.planes.first);
    const Plane<Whole> second(plan.planes.second);
    const Plane<Whole> third(plan.planes.third);
    const Plane<Whole> length(plan.planes.length);
    const __m512i transpose = Load64(kCompress.transpose);
    const __m512i slotLengths = Load64(kCompress.lengths);
    const __m512i positions = Load64(kCompress.positions);
    const __m512i ones = _mm512_set1_epi8(1);
    std::uint8_t* const start = out;
    for (std::size_t i = 0; i < n; i += kStep) {
        const StepBytes step = LoadStep(in + i, n - i);
        const __m512i x = _mm512_maskz_permutexvar_epi8(kAll, transpose, step.x);
        __mmask64 valid = kAll;
        if (step.count < kStep) {
            valid = _mm512_movepi8_mask(
                _mm512_maskz_permutexvar_epi8(kAll, transpose, _mm512_movm_epi8(step.valid)));
        }
        const __mmask64 high = _mm512_movepi8_mask(x);
        __m512i e0;
        __m512i lengths;
        __mmask64 changed;
        if constexpr (Whole) {
            e0 = first.Look(x, high);
            lengths = length.Look(x, high);
            changed =
                (_mm512_cmpneq_epi8_mask(e0, x) | _mm512_cmpneq_epi8_mask(lengths, ones)) & valid;
        } else {
            changed = high & valid;
        }
        if (changed == 0) {
            Store64(out, step.x);
            out += step.count;
            continue;
        }
        if constexpr (!Whole) {
            e0 = _mm512_mask_mov_epi8(x, changed, first.Look(x, high));
            lengths = _mm512_mask_mov_epi8(ones, changed, length.Look(x, high));
        }
        lengths = _mm512_maskz_mov_epi8(valid, lengths);
        const __m512i e1 = second.Look(x, high);
        const __m512i e2 = third.Look(x, high);
        const __m512i pairsLow = _mm512_unpacklo_epi8(e0, e1);
        const __m512i pairsHigh = _mm512_unpackhi_epi8(e0, e1);
        const __m512i restLow = _mm512_unpacklo_epi8(e2, lengths);
        const __m512i restHigh = _mm512_unpackhi_epi8(e2, lengths);
        out = PutSlots(out, _mm512_unpacklo_epi16(pairsLow, restLow), slotLengths, positions);
        out = PutSlots(out, _mm512_unpackhi_epi16(pairsLow, restLow), slotLengths, positions);
        out = PutSlots(out, _mm512_unpacklo_epi16(pairsHigh, restHigh), slotLengths, positions);
        out = PutSlots(out, _mm512_unpackhi_epi16(pairsHigh, restHigh), slotLengths, positions);
    }
    return static_cast<std::size_t>(out - start);
}

// Where a step's 32-byte half goes out: first holds the positions of the
// input bytes' first bytes, second those of the changed bytes' second bytes,
// in the output of the half. Each input byte stands for two bits, its first
// byte at the even one and, if it changes, its second byte at the odd one;
// pext drops the bits of the bytes that are not there.
struct Spread {
    std::uint64_t first;
    std::uint64_t second;
    std::size_t length;
};

[[MIRVO_AVX512, gnu::always_inline]] inline Spread SpreadHalf(std::uint32_t valid,
                                                              std::uint32_t changed) {
    constexpr std::uint64_t kEven = 0x5555555555555555;
    constexpr std::uint64_t kOdd = 0xAAAAAAAAAAAAAAAA;
    const std::uint64_t firsts = _pdep_u64(valid, kEven);
    const std::uint64_t seconds = _pdep_u64(changed, kOdd);
    const std::uint64_t both = firsts | seconds;
    return {_pext_u64(firsts, both), _pext_u64(seconds, both), Count(both)};
}

// What Expand looks up: the changed bytes of a step, their first bytes in
// place of the bytes, and their second bytes packed, in order; from the
// planes, or for a table that changes one byte, from that byte's entry.
template <bool Whole>
struct PlaneEntries {
    static constexpr bool kSeconds = true;  // the second bytes differ
    Plane<Whole> first;
    Plane<Whole> second;
    Plane<Whole> length;

    [[MIRVO_AVX512, gnu::always_inline]] explicit PlaneEntries(const PassPlan& plan)
        : first(plan.planes.first), second(plan.planes.second), length(plan.planes.length) {}

    [[MIRVO_AVX512, gnu::always_inline]] __mmask64 Changed(__m512i x, __mmask64 high,
                                                           __mmask64 valid) const {
        if constexpr (!Whole) valid &= high;
        if (valid == 0) return 0;
        return _mm512_mask_cmpeq_epi8_mask(valid, length.Look(x, high), _mm512_set1_epi8(2));
    }
    [[MIRVO_AVX512, gnu::always_inline]] __m512i Firsts(__m512i x, __mmask64 high,
                                                        __mmask64 changed) const {
        return _mm512_mask_mov_epi8(x, changed, first.Look(x, high));
    }
    [[MIRVO_AVX512, gnu::always_inline]] __m512i Seconds(__m512i x, __mmask64 high,
                                                         __mmask64 changed) const {
        return _mm512_maskz_compress_epi8(changed, second.Look(x, high));
    }
};

struct OneEntry {
    static constexpr bool kSeconds = false;  // every second byte the same
    __m512i byte;
    __m512i first;
    __m512i second;

    [[MIRVO_AVX512, gnu::always_inline]] explicit OneEntry(const PassPlan& plan)
        : byte(_mm512_set1_epi8(static_cast<char>(plan.changedBytes[0]))),
          first(_mm512_set1_epi8(static_cast<char>(plan.planes.first[plan.changedBytes[0]]))),
          second(_mm512_set1_epi8(static_cast<char>(plan.planes.second[plan.changedBytes[0]]))) {}

    [[MIRVO_AVX512, gnu::always_inline]] __mmask64 Changed(__m512i x, __mmask64,
                                                           __mmask64 valid) const {
        return _mm512_mask_cmpeq_epi8_mask(valid, x, byte);
    }
    [[MIRVO_AVX512, gnu::always_inline]] __m512i Firsts(__m512i x, __mmask64,
                                                        __mmask64 changed) const {
        return _mm512_mask_mov_epi8(x, changed, first);
    }
    [[MIRVO_AVX512, gnu::always_inline]] __m512i Seconds(__m512i, __mmask64, __mmask64) const {
        return second;
    }
};

template <class Entries>
[[MIRVO_AVX512, gnu::always_inline]] inline std::size_t Expand(const Entries& entries,
                                                               const std::uint8_t* in,
                                                               std::size_t n, std::uint8_t* out) {
    std::uint8_t* const start = out;
    for (std::size_t i = 0; i < n; i += kStep) {
        const StepBytes step = LoadStep(in + i, n - i);
        const __m512i x = step.x;
        const __mmask64 high = _mm512_movepi8_mask(x);
        const __mmask64 changed = entries.Changed(x, high, step.valid);
        if (changed == 0) {
            Store64(out, x);
            out += step.count;
            continue;
        }
        __m512i e0 = entries.Firsts(x, high, changed);
        __m512i e1 = entries.Seconds(x, high, changed);
        for (int h = 0; h < 2; ++h) {
            const auto valid = static_cast<std::uint32_t>(step.valid >> (32 * h));
            const auto halfChanged = static_cast<std::uint32_t>(changed >> (32 * h));
            const Spread spread = SpreadHalf(valid, halfChanged);
            const __m512i firsts = _mm512_maskz_expand_epi8(spread.first, e0);
            Store64(out, _mm512_mask_expand_epi8(firsts, spread.second, e1));
            out += spread.length;
            // The second half's bytes to the front, and its changed bytes'
            // second bytes after those of the first half.
            e0 = _mm512_maskz_shuffle_i64x2(0xFF, e0, e0, _MM_SHUFFLE(3, 2, 3, 2));
            if constexpr (Entries::kSeconds) {
                e1 = _mm512_maskz_compress_epi8(
                    ~_bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(Count(halfChanged))), e1);
            }
        }
    }
    return static_cast<std::size_t>(out - start);
}

// ScanAvx512's finders, 64 bytes a window (parts/WindowLoop.h): every byte
// from 0x80 up when only those change, or the class of the changed bytes
// looked up as a plane.
[[MIRVO_AVX512, gnu::always_inline]] inline void CopyWindow64(std::uint8_t* to,
                                                              const std::uint8_t* from) {
    Store64(to, _mm512_loadu_si512(from));
}

struct SignFinder64 {
    static constexpr std::size_t kWindow = kStep;
    [[MIRVO_AVX512]] static void CopyWindow(std::uint8_t* to, const std::uint8_t* from) {
        CopyWindow64(to, from);
    }
    [[MIRVO_AVX512]] std::uint64_t Hits(const std::uint8_t* p) const {
        return _mm512_movepi8_mask(_mm512_loadu_si512(p));
    }
};

struct ClassFinder64 {
    static constexpr std::size_t kWindow = kStep;
    [[MIRVO_AVX512]] static void CopyWindow(std::uint8_t* to, const std::uint8_t* from) {
        CopyWindow64(to, from);
    }
    Plane<true> changed;

    [[MIRVO_AVX512]] explicit ClassFinder64(const PassPlan& plan) : changed(plan.changedClass) {}

    [[MIRVO_AVX512]] std::uint64_t Hits(const std::uint8_t* p) const {
        const __m512i x = _mm512_loadu_si512(p);
        const __m512i hit = changed.Look(x, _mm512_movepi8_mask(x));
        return _mm512_test_epi8_mask(hit, hit);
    }
};

// ScanAvx512's loop over a block (parts/WindowLoop.h, PutListed): the
// places of the bytes that change listed a window at a time, by vpcompressb
// of the window's places.
template <class Finder>
[[MIRVO_AVX512, gnu::always_inline]] inline bool ListedChanges(const Finder& finder,
                                                               const PassContext& pass,
                                                               std::span<const std::uint8_t> in) {
    alignas(64) static constexpr std::array<std::uint8_t, kStep> kIota = [] {
        std::array<std::uint8_t, kStep> iota{};
        for (std::size_t j = 0; j < kStep; ++j) iota[j] = static_cast<std::uint8_t>(j);
        return iota;
    }();
    const __m512i iota = _mm512_load_si512(kIota.data());
    ListedPlaces places;
    const std::size_t end = ListedEnd(in.size());
    for (std::size_t i = 0; i < end; i += kStep) {
        const __mmask64 hits = finder.Hits(in.data() + i);
        const __m512i packed = _mm512_maskz_compress_epi8(hits, iota);
        const __m512i base = _mm512_set1_epi16(static_cast<short>(i));
        const __m256i low = _mm512_maskz_extracti64x4_epi64(0xFF, packed, 0);
        const __m256i high = _mm512_maskz_extracti64x4_epi64(0xFF, packed, 1);
        std::uint16_t* to = places.at + places.count;
        _mm512_storeu_si512(to, _mm512_add_epi16(base, _mm512_cvtepu8_epi16(low)));
        _mm512_storeu_si512(to + kStep / 2, _mm512_add_epi16(base, _mm512_cvtepu8_epi16(high)));
        places.count += Count(hits);
    }
    return PutListed<Finder>(pass, in, places, end);
}

// A block in chunks whose output fits the slack behind any fill below
// kBlockSize, each through step; Longest is the longest entry.
template <std::size_t Longest, class Step>
[[MIRVO_AVX512, gnu::always_inline]] inline bool InChunks(const PassContext& pass,
                                                          std::span<const std::uint8_t> input,
                                                          Step step) {
    constexpr std::size_t kChunk = (kOutSlack - kStep) / Longest / kStep * kStep;
    static_assert(kChunk >= kStep && kChunk * Longest + kStep <= kOutSlack);
    StreamState& state = pass.state;
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    const std::uint8_t* in = input.data();
    std::size_t n = input.size();
    while (n > 0) {
        const std::size_t k = std::min(n, kChunk);
        fill += step(pass.plan, in, k, out + fill);
        in += k;
        n -= k;
        if (!WriteIfFull(pass.platform, state, fill)) return false;
    }
    state.Fill = fill;
    return true;
}

}  // namespace

[[MIRVO_AVX512, gnu::flatten]] std::size_t CompressStep(const PassPlan& plan,
                                                        const std::uint8_t* in, std::size_t n,
                                                        std::uint8_t* out) {
    return plan.lowUnchanged ? Compress<false>(plan, in, n, out) : Compress<true>(plan, in, n, out);
}

[[MIRVO_AVX512, gnu::flatten]] std::size_t PermuteStep(const PassPlan& plan, const std::uint8_t* in,
                                                       std::size_t n, std::uint8_t* out) {
    const Plane<true> map(plan.planes.first);
    for (std::size_t i = 0; i < n; i += kStep) {
        const StepBytes step = LoadStep(in + i, n - i);
        Store64(out + i, map.Look(step.x, _mm512_movepi8_mask(step.x)));
    }
    return n;
}

[[MIRVO_AVX512, gnu::flatten]] std::size_t PackStep(const PassPlan& plan, const std::uint8_t* in,
                                                    std::size_t n, std::uint8_t* out) {
    const Plane<true> map(plan.planes.first);
    const Plane<true> length(plan.planes.length);
    std::uint8_t* const start = out;
    for (std::size_t i = 0; i < n; i += kStep) {
        const StepBytes step = LoadStep(in + i, n - i);
        const __mmask64 high = _mm512_movepi8_mask(step.x);
        const __m512i lengths = length.Look(step.x, high);
        const __mmask64 keep = _mm512_mask_test_epi8_mask(step.valid, lengths, lengths);
        Store64(out, _mm512_maskz_compress_epi8(keep, map.Look(step.x, high)));
        out += Count(keep);
    }
    return static_cast<std::size_t>(out - start);
}

[[MIRVO_AVX512, gnu::flatten]] std::size_t ExpandStep(const PassPlan& plan, const std::uint8_t* in,
                                                      std::size_t n, std::uint8_t* out) {
    if (plan.changedCount == 1) return Expand(OneEntry(plan), in, n, out);
    if (plan.lowUnchanged) return Expand(PlaneEntries<false>(plan), in, n, out);
    return Expand(PlaneEntries<true>(plan), in, n, out);
}

[[MIRVO_AVX512, gnu::flatten]] bool CompressBlock(const PassContext& pass,
                                                  std::span<const std::uint8_t> in) {
    return InChunks<kCompressLongest>(pass, in, CompressStep);
}

[[MIRVO_AVX512, gnu::flatten]] bool PermuteBlock(const PassContext& pass,
                                                 std::span<const std::uint8_t> in) {
    return InChunks<1>(pass, in, PermuteStep);
}

[[MIRVO_AVX512, gnu::flatten]] bool PackBlock(const PassContext& pass,
                                              std::span<const std::uint8_t> in) {
    return InChunks<1>(pass, in, PackStep);
}

[[MIRVO_AVX512, gnu::flatten]] bool ExpandBlock(const PassContext& pass,
                                                std::span<const std::uint8_t> in) {
    return InChunks<kExpandLongest>(pass, in, ExpandStep);
}

[[MIRVO_AVX512, gnu::flatten]] bool ScanAvx512Block(const PassContext& pass,
                                                    std::span<const std::uint8_t> in) {
    if (SignFindsChanges(pass.plan)) return ListedChanges(SignFinder64{}, pass, in);
    return ListedChanges(ClassFinder64(pass.plan), pass, in);
}

// The guard's scans, 64 bytes a step to the end: a last, short step loads
// only the bytes that are there, and the zeros in place of the others are
// neither lead nor continuation bytes.
namespace {

// The bytes of a step at p that are there, and those after each of them.
[[MIRVO_AVX512, gnu::always_inline]] inline __mmask64 LeadPairsAt(const std::uint8_t* p,
                                                                  std::size_t left,
                                                                  __m512i& bytes) {
    const __mmask64 valid =
        left >= kStep ? kAll : _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(left));
    const __mmask64 next =
        left > kStep ? kAll : _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(left - 1));
    bytes = _mm512_maskz_loadu_epi8(valid, p);
    const __m512i after = _mm512_maskz_loadu_epi8(next, p + 1);
    // Signed: the leads 0xC2 to 0xF4 lie between -63 and -11, the
    // continuations below -64.
    const __mmask64 lead =
        _mm512_cmpgt_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xC1))) &
        _mm512_cmplt_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xF5)));
    return lead & _mm512_cmplt_epi8_mask(after, _mm512_set1_epi8(static_cast<char>(0xC0)));
}

// The count of one step: the characters at its lead pairs into tally, and
// its bytes from 0x80 up returned, which the caller sums where no store
// waits on another.
[[MIRVO_AVX512, gnu::always_inline]] inline std::uint64_t TallyStep(const std::uint8_t* p,
                                                                    std::size_t i, std::size_t end,
                                                                    __m512i bytes, __mmask64 pairs,
                                                                    Utf8Tally& tally) {
    for (; pairs != 0; pairs &= pairs - 1) {
        TallyCharacterAt(p, i + static_cast<std::size_t>(std::countr_zero(pairs)), end, tally);
    }
    return static_cast<std::uint64_t>(std::popcount(_mm512_movepi8_mask(bytes)));
}

}  // namespace

[[MIRVO_AVX512]] std::size_t LeadPairStepsAvx512(const std::uint8_t* p, std::size_t at,
                                                 std::size_t n, const std::uint64_t* pairs) {
    for (std::size_t i = at; i + 1 < n; i += kStep) {
        __m512i bytes;
        for (__mmask64 found = LeadPairsAt(p + i, n - i, bytes); found != 0; found &= found - 1) {
            const std::size_t pair = i + static_cast<std::size_t>(std::countr_zero(found));
            if (PairIn(pairs, p[pair], p[pair + 1])) return pair;
        }
    }
    return n;
}

[[MIRVO_AVX512]] std::size_t Utf8TallyStepsAvx512(const std::uint8_t* p, std::size_t at,
                                                  std::size_t end, Utf8Tally& tally) {
    std::size_t i = at;
    std::uint64_t high = 0;
    // Whole steps while the byte after them is there, then one of what is
    // left.
    for (; i + kStep < end; i += kStep) {
        const __m512i bytes = _mm512_loadu_si512(p + i);
        const __m512i after = _mm512_loadu_si512(p + i + 1);
        const __mmask64 lead = _mm512_cmplt_epu8_mask(
            _mm512_sub_epi8(bytes, _mm512_set1_epi8(static_cast<char>(0xC2))),
            _mm512_set1_epi8(0xF5 - 0xC2));
        high += TallyStep(
            p, i, end, bytes,
            lead & _mm512_cmplt_epi8_mask(after, _mm512_set1_epi8(static_cast<char>(0xC0))), tally);
    }
    if (i < end) {
        __m512i bytes;
        const __mmask64 pairs = LeadPairsAt(p + i, end - i, bytes);
        high += TallyStep(p, i, end, bytes, pairs, tally);
    }
    tally.high += high;
    return end;
}

}  // namespace mirvo::kernels::x86
