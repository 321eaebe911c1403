// The SSE kernels. SSE2 is part of x86-64; SqueezeSimd's shuffles need SSSE3,
// looked up on the processor running the program.
#include "stream/x86/X86Kernels.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "stream/Buffers.h"
#include "stream/ScanCore.h"

namespace mirvo::kernels::x86 {

namespace {

// Translates blocks of bytes sixteen at a time in one of three ways: adding offsets to bytes
// inside ranges, dropping changed bytes with a shuffle, or finding changed bytes as bits of a
// 64-bit mask. The block functions at the end turn a count from the plan into a template argument,
// so the inner loops over ranges or compared bytes have a fixed length. The first two ways hand
// TranslateInChunks a callable that fills an output pointer and returns how many bytes count; the
// third hands ScanBlock a finder object. The bool these return is passed back unchanged.
constexpr std::size_t kStep = 16;

__m128i Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
void Store(std::uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
__m128i Splat(std::uint8_t b) {
    return _mm_set1_epi8(static_cast<char>(b));
}

// A mask of the bytes of x that equal one of the Count splatted bytes.
template <int Count>
__m128i AnyEqual(__m128i x, const __m128i (&bytes)[Count]) {
    // The first comparison stands outside the loop, so Count must be at least 1.
    __m128i hit = _mm_cmpeq_epi8(x, bytes[0]);
    for (int i = 1; i < Count; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, bytes[i]));
    return hit;
}

// The first Count special bytes, splatted; a plan with fewer repeats its
// first one, which changes no comparison.
template <int Count>
void SplatSpecials(const PassPlan& plan, __m128i (&bytes)[Count]) {
    // With Count 4 and three changed bytes, the slots hold bytes 0, 1, 2 and 0 again. The plan
    // needs at least one changed byte, since slot 0 is read regardless, and no more than Count,
    // since later ones would not be compared.
    for (int i = 0; i < Count; ++i)
        bytes[i] = Splat(plan.changedBytes[i < plan.changedCount ? i : 0]);
}

// Puts out one byte for each byte read. With first 97, span 25 and offset 224, byte 99 gives t =
// 2, which is inside, and becomes 99 + 224 = 67 modulo 256; byte 33 gives t = 192 and stays as it
// is.
template <int Ranges>
bool MapRangesBlock(Platform& platform, StreamState& state, const TranslationTable& table,
                    const PassPlan& plan, const std::uint8_t* in, std::size_t n) {
    // C++ has no arrays of length zero, so a plan without ranges still gets one unused element;
    // its steps then copy the input.
    constexpr int kSize = Ranges > 0 ? Ranges : 1;
    __m128i first[kSize];
    __m128i span[kSize];
    __m128i offset[kSize];
    for (int r = 0; r < Ranges; ++r) {
        first[r] = Splat(plan.ranges[r].first);
        span[r] = Splat(plan.ranges[r].span);
        offset[r] = Splat(plan.ranges[r].offset);
    }
    const std::uint8_t* map = table.ByteMap().data();
    return TranslateInChunks(
        platform, state, in, n, [&](const std::uint8_t* from, std::size_t k, std::uint8_t* to) {
            std::size_t i = 0;
            for (; i + kStep <= k; i += kStep) {
                const __m128i x = Load(from + i);
                __m128i y = x;
                for (int r = 0; r < Ranges; ++r) {
                    // x - first, unsigned, is at most span inside the range.
                    const __m128i t = _mm_sub_epi8(x, first[r]);
                    // SSE2 has no unsigned byte comparison, so t <= span is tested as min(t, span)
                    // == t.
                    const __m128i inside = _mm_cmpeq_epi8(_mm_min_epu8(t, span[r]), t);
                    // Each range tests x, not y, so a byte moved by one range is not moved again
                    // by landing in another. The addition wraps, which lets an offset also lower a
                    // byte.
                    y = _mm_add_epi8(y, _mm_and_si128(inside, offset[r]));
                }
                Store(to + i, y);
            }
            // Fewer than 16 bytes are left, and a full load would read past the chunk. The map
            // must agree with the ranges, or a byte's result would depend on its position.
            for (; i < k; ++i) to[i] = map[from[i]];
            return k;
        });
}

// For each 8-bit mask of bytes to keep, the shuffle that packs them to the
// front: for the low and for the high half of a 16-byte step.
struct PackTables {
    std::array<std::array<std::uint8_t, 8>, 256> low{};
    std::array<std::array<std::uint8_t, 8>, 256> high{};
};

// Mask 5 keeps bytes 0 and 2: its low row is 0, 2 and six fillers, its high row 8, 10 and six
// fillers.
constexpr PackTables MakePackTables() {
    PackTables tables;
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::size_t j = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((mask >> bit) & 1U) {
                tables.low[mask][j] = static_cast<std::uint8_t>(bit);
                tables.high[mask][j] = static_cast<std::uint8_t>(bit + 8);
                ++j;
            }
        }
        // A shuffle index with its top bit set yields a zero byte, so the places after the kept
        // bytes are zero and are not counted in the length.
        for (; j < 8; ++j) tables.low[mask][j] = tables.high[mask][j] = 0x80;
    }
    return tables;
}

alignas(64) constexpr PackTables kPack = MakePackTables();

// Drops the Count special bytes of a chunk, 16 bytes a step; the chunk's last
// bytes that fill no step go through the byte map.
template <int Count>
struct Squeezer {
    const TranslationTable& table;
    const PassPlan& plan;

    // Only this function is built for SSSE3 and POPCNT, and it makes no check itself, so the
    // caller must know that the processor has both.
    [[gnu::target("ssse3,popcnt")]] std::size_t operator()(const std::uint8_t* from, std::size_t k,
                                                           std::uint8_t* to) const {
        __m128i gone[Count];
        SplatSpecials(plan, gone);
        std::size_t length = 0;
        std::size_t i = 0;
        for (; i + kStep <= k; i += kStep) {
            const __m128i x = Load(from + i);
            // The comparison marks bytes to drop, and the exclusive or turns that into bytes to
            // keep. Dropping bytes 3 and 9 gives 0x0208, so keep is 0xFDF7, low 0xF7 and high
            // 0xFD: seven bytes from each half.
            const auto keep = static_cast<unsigned>(_mm_movemask_epi8(AnyEqual(x, gone))) ^ 0xFFFFU;
            const unsigned low = keep & 0xFFU;
            const unsigned high = keep >> 8;
            const __m128i lowBytes = _mm_shuffle_epi8(
                x, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.low[low].data())));
            const __m128i highBytes = _mm_shuffle_epi8(
                x, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.high[high].data())));
            // Each store writes eight bytes but length grows only by those kept, so the next store
            // covers the filler. Length must be raised between the two stores. As it never exceeds
            // the bytes read, the stores stay within k bytes of output.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + length), lowBytes);
            length += static_cast<std::size_t>(__builtin_popcount(low));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + length), highBytes);
            length += static_cast<std::size_t>(__builtin_popcount(high));
        }
        const std::uint8_t* map = table.ByteMap().data();
        for (; i < k; ++i) {
            // The byte is stored without a test; where its length is 0, the next one overwrites
            // it.
            to[length] = map[from[i]];
            length += table.Length(from[i]);
        }
        return length;
    }
};

template <int Count>
bool SqueezeWith(Platform& platform, StreamState& state, const TranslationTable& table,
                 const PassPlan& plan, const std::uint8_t* in, std::size_t n) {
    return TranslateInChunks(platform, state, in, n, Squeezer<Count>{table, plan});
}

// Runs: the Scan loop over windows of 64 bytes, the few changed bytes found
// by comparison with each of them.
template <int Count>
struct RunsFinder {
    static constexpr std::size_t kWindow = 64;
    __m128i special[Count];

    explicit RunsFinder(const PassPlan& plan) { SplatSpecials(plan, special); }

    static void CopyWindow(std::uint8_t* to, const std::uint8_t* from) {
        for (std::size_t q = 0; q < kWindow; q += kStep) Store(to + q, Load(from + q));
    }

    // Bit j of the result stands for p[j]. A changed byte at offset 20 is bit 4 of the second
    // part, shifted by 16 to bit 20.
    std::uint64_t Hits(const std::uint8_t* p) const {
        std::uint64_t hits = 0;
        for (std::size_t q = 0; q < kWindow; q += kStep) {
            const auto part =
                static_cast<std::uint32_t>(_mm_movemask_epi8(AnyEqual(Load(p + q), special)));
            // The part is widened before the shift, because q reaches 48 and would exceed a 32-bit
            // value.
            hits |= static_cast<std::uint64_t>(part) << q;
        }
        return hits;
    }
};

// With one changed byte, its entry is held in registers: EntryCopy bytes.
template <std::size_t EntryCopy>
struct OneRunsFinder : RunsFinder<1> {
    __m128i entry[EntryCopy / kStep];
    std::size_t length;

    OneRunsFinder(const PassPlan& plan, const TranslationTable& table)
        : RunsFinder<1>(plan), length(table.Length(plan.changedBytes[0])) {
        for (std::size_t q = 0; q < EntryCopy / kStep; ++q) {
            // Loads EntryCopy bytes whatever the entry's length, so the slot must be readable that
            // far.
            entry[q] = Load(table.Slot(plan.changedBytes[0]) + kStep * q);
        }
    }

    std::size_t PutEntry(std::uint8_t* to) const {
        // Stores whole registers but returns the true length: a 5-byte entry with EntryCopy 16
        // writes 16 bytes and counts 5. The output needs room for the full copy, and what follows
        // must be written after this call.
        for (std::size_t q = 0; q < EntryCopy / kStep; ++q) Store(to + kStep * q, entry[q]);
        return length;
    }
};

bool OneRunsBlock(const PassPlan& plan, Platform& platform, StreamState& state,
                  const TranslationTable& table, const std::uint8_t* in, std::size_t n) {
    // Takes the narrowest copy that holds the longest entry: a longest of 20 needs two registers.
    // A copy narrower than the entry would cut it short while its full length was still counted.
    if (plan.longest <= 16) {
        return ScanBlock(OneRunsFinder<16>(plan, table), plan, platform, state, table, in, n);
    }
    if (plan.longest <= 32) {
        return ScanBlock(OneRunsFinder<32>(plan, table), plan, platform, state, table, in, n);
    }
    return ScanBlock(OneRunsFinder<TranslationTable::kSlot>(plan, table), plan, platform, state,
                     table, in, n);
}

template <int Count>
bool RunsWith(const PassPlan& plan, Platform& platform, StreamState& state,
              const TranslationTable& table, const std::uint8_t* in, std::size_t n) {
    return ScanBlock(RunsFinder<Count>(plan), plan, platform, state, table, in, n);
}

}  // namespace

bool ByteRangesBlock(const PassContext& pass, std::span<const std::uint8_t> span) {
    const std::uint8_t* in = span.data();
    const std::size_t n = span.size();
    const PassPlan& plan = pass.plan;
    Platform& platform = pass.platform;
    StreamState& state = pass.state;
    const TranslationTable& table = pass.table;

    // The default serves four ranges; any beyond the fourth would be missed by the vector steps.
    switch (plan.rangeCount) {
        case 0: return MapRangesBlock<0>(platform, state, table, plan, in, n);
        case 1: return MapRangesBlock<1>(platform, state, table, plan, in, n);
        case 2: return MapRangesBlock<2>(platform, state, table, plan, in, n);
        case 3: return MapRangesBlock<3>(platform, state, table, plan, in, n);
        default: return MapRangesBlock<4>(platform, state, table, plan, in, n);
    }
}

bool SqueezeSimdBlock(const PassContext& pass, std::span<const std::uint8_t> span) {
    const std::uint8_t* in = span.data();
    const std::size_t n = span.size();
    const PassPlan& plan = pass.plan;
    Platform& platform = pass.platform;
    StreamState& state = pass.state;
    const TranslationTable& table = pass.table;

    // Three changed bytes share the four-byte version, where the repeated first byte costs one
    // extra comparison but alters nothing.
    switch (plan.changedCount) {
        case 1: return SqueezeWith<1>(platform, state, table, plan, in, n);
        case 2: return SqueezeWith<2>(platform, state, table, plan, in, n);
        default: return SqueezeWith<4>(platform, state, table, plan, in, n);
    }
}

bool RunsBlock(const PassContext& pass, std::span<const std::uint8_t> span) {
    const std::uint8_t* in = span.data();
    const std::size_t n = span.size();
    const PassPlan& plan = pass.plan;
    Platform& platform = pass.platform;
    StreamState& state = pass.state;
    const TranslationTable& table = pass.table;

    // A single changed byte has its own path because its entry can stay in registers. Other counts
    // round up to 2, 4 or 8 comparisons, so five use eight; a count above 8 would leave some
    // changed bytes unfound.
    switch (plan.changedCount) {
        case 1: return OneRunsBlock(plan, platform, state, table, in, n);
        case 2: return RunsWith<2>(plan, platform, state, table, in, n);
        case 3:
        case 4: return RunsWith<4>(plan, platform, state, table, in, n);
        default: return RunsWith<8>(plan, platform, state, table, in, n);
    }
}

}  // namespace mirvo::kernels::x86
