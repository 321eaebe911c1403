// The SSE ways, and the choice among the x86 ways. SSE2 is part of x86-64;
// SqueezeSimd's shuffles need SSSE3 and ScanAvx2 needs AVX2, both looked up
// on the processor running the program.
#include "stream/x86/X86Passes.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "stream/BlockPasses.h"
#include "stream/PassOutput.h"

namespace mirvo::blockpass::x86 {

namespace {

constexpr std::size_t kStep = 16;

__m128i Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
__m128i Splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }

bool HasSsse3() { return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt"); }
bool HasAvx2() { return __builtin_cpu_supports("avx2"); }

// A mask of the bytes of x that equal one of the Count splatted bytes.
template <int Count>
__m128i AnyEqual(__m128i x, const __m128i (&bytes)[Count]) {
    __m128i hit = _mm_cmpeq_epi8(x, bytes[0]);
    for (int i = 1; i < Count; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, bytes[i]));
    return hit;
}

// The first Count special bytes, splatted; a plan with fewer repeats its
// first one, which changes no comparison.
template <int Count>
void SplatSpecials(const PassPlan& plan, __m128i (&bytes)[Count]) {
    for (int i = 0; i < Count; ++i) bytes[i] = Splat(plan.specials[i < plan.specialCount ? i : 0]);
}

template <int Ranges>
bool MapRangesBlock(Platform& platform, StreamState& state, const TranslationTable& table,
                    const PassPlan& plan, const std::uint8_t* in, std::size_t n) {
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
    return TranslateInChunks(platform, state, in, n,
                             [&](const std::uint8_t* from, std::size_t k, std::uint8_t* to) {
        std::size_t i = 0;
        for (; i + kStep <= k; i += kStep) {
            const __m128i x = Load(from + i);
            __m128i y = x;
            for (int r = 0; r < Ranges; ++r) {
                // x - first, unsigned, is at most span inside the range.
                const __m128i t = _mm_sub_epi8(x, first[r]);
                const __m128i inside = _mm_cmpeq_epi8(_mm_min_epu8(t, span[r]), t);
                y = _mm_add_epi8(y, _mm_and_si128(inside, offset[r]));
            }
            Store(to + i, y);
        }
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

    [[gnu::target("ssse3,popcnt")]] std::size_t operator()(const std::uint8_t* from, std::size_t k,
                                                           std::uint8_t* to) const {
        __m128i gone[Count];
        SplatSpecials(plan, gone);
        std::size_t length = 0;
        std::size_t i = 0;
        for (; i + kStep <= k; i += kStep) {
            const __m128i x = Load(from + i);
            const auto keep = static_cast<unsigned>(_mm_movemask_epi8(AnyEqual(x, gone))) ^ 0xFFFFU;
            const unsigned low = keep & 0xFFU;
            const unsigned high = keep >> 8;
            const __m128i lowBytes = _mm_shuffle_epi8(
                x, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.low[low].data())));
            const __m128i highBytes = _mm_shuffle_epi8(
                x, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.high[high].data())));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + length), lowBytes);
            length += static_cast<std::size_t>(__builtin_popcount(low));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + length), highBytes);
            length += static_cast<std::size_t>(__builtin_popcount(high));
        }
        const std::uint8_t* map = table.ByteMap().data();
        for (; i < k; ++i) {
            to[length] = map[from[i]];
            length += table.Length(from[i]);
        }
        return length;
    }
};

template <int Count>
bool SqueezeSimdBlock(Platform& platform, StreamState& state, const TranslationTable& table,
                      const PassPlan& plan, const std::uint8_t* in, std::size_t n) {
    return TranslateInChunks(platform, state, in, n, Squeezer<Count>{table, plan});
}

// Windows of 64 bytes, each read once into registers; otherwise the Scan loop
// (ScanCore.h), with the changed bytes found by comparison. The one special
// byte's entry is held in registers. A window of 64 bytes can put out more
// than kOutSlack, so the fill is looked at after each entry as well: below
// kBlockSize then, it stays within the slack until the next entry is in,
// since no run and no slot copy is longer than a window.
template <int Count, std::size_t SlotCopy>
bool RunsBlock(Platform& platform, StreamState& state, const TranslationTable& table,
               const PassPlan& plan, const std::uint8_t* in, std::size_t n) {
    constexpr std::size_t kWindow = 64;
    static_assert(kWindow + TranslationTable::kSlot + kWindow <= kOutSlack);
    __m128i special[Count];
    SplatSpecials(plan, special);
    __m128i entry[SlotCopy / kStep];
    for (std::size_t q = 0; q < SlotCopy / kStep; ++q) {
        entry[q] = Load(table.Slot(plan.specials[0]) + kStep * q);
    }
    const std::size_t entryLength = table.Length(plan.specials[0]);
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    std::size_t i = 0;
    for (; i + 2 * kWindow <= n; i += kWindow) {
        __m128i x[4];
        std::uint64_t hits = 0;
        for (int q = 0; q < 4; ++q) {
            x[q] = Load(in + i + kStep * q);
            const auto part = static_cast<std::uint32_t>(_mm_movemask_epi8(AnyEqual(x[q], special)));
            hits |= static_cast<std::uint64_t>(part) << (kStep * q);
        }
        for (int q = 0; q < 4; ++q) Store(out + fill + kStep * q, x[q]);
        std::size_t start = i;  // the first byte of the window not yet counted
        while (hits != 0) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(hits));
            hits &= hits - 1;
            fill += at - start;
            if constexpr (Count == 1) {
                for (std::size_t q = 0; q < SlotCopy / kStep; ++q) Store(out + fill + kStep * q, entry[q]);
                fill += entryLength;
            } else {
                const std::uint8_t b = in[at];
                std::memcpy(out + fill, table.Slot(b), SlotCopy);
                fill += table.Length(b);
            }
            if (!WriteIfFull(platform, state, fill)) return false;
            start = at + 1;
            std::memcpy(out + fill, in + start, kWindow);
        }
        fill += i + kWindow - start;
        if (!WriteIfFull(platform, state, fill)) return false;
    }
    state.Fill = fill;
    return SlotCopy <= 16 ? Slots16Block(platform, state, table, in + i, n - i)
                          : Slots64Block(platform, state, table, in + i, n - i);
}

template <int Count>
bool RunsBlock(Platform& platform, StreamState& state, const TranslationTable& table,
               const PassPlan& plan, const std::uint8_t* in, std::size_t n) {
    return plan.longest <= 16 ? RunsBlock<Count, 16>(platform, state, table, plan, in, n)
                              : RunsBlock<Count, TranslationTable::kSlot>(platform, state, table,
                                                                          plan, in, n);
}

}  // namespace

bool Fits(PassKind kind, const PassPlan& plan) {
    switch (kind) {
        case PassKind::ByteRanges: return plan.singleBytes && plan.rangeCount <= kMaxRanges;
        case PassKind::SqueezeSimd:
            return HasSsse3() && plan.selfOrEmpty && plan.specialCount >= 1 &&
                   plan.specialCount <= kMaxSqueezed;
        case PassKind::Runs: return plan.specialCount >= 1 && plan.specialCount <= kMaxSpecials;
        case PassKind::ScanAvx2: return HasAvx2();
        default: return false;
    }
}

bool TranslateBlock(PassKind kind, const PassPlan& plan, Platform& platform, StreamState& state,
                    const TranslationTable& table, const std::uint8_t* in, std::size_t n) {
    switch (kind) {
        case PassKind::ByteRanges:
            switch (plan.rangeCount) {
                case 0: return MapRangesBlock<0>(platform, state, table, plan, in, n);
                case 1: return MapRangesBlock<1>(platform, state, table, plan, in, n);
                case 2: return MapRangesBlock<2>(platform, state, table, plan, in, n);
                case 3: return MapRangesBlock<3>(platform, state, table, plan, in, n);
                default: return MapRangesBlock<4>(platform, state, table, plan, in, n);
            }
        case PassKind::SqueezeSimd:
            switch (plan.specialCount) {
                case 1: return SqueezeSimdBlock<1>(platform, state, table, plan, in, n);
                case 2: return SqueezeSimdBlock<2>(platform, state, table, plan, in, n);
                default: return SqueezeSimdBlock<4>(platform, state, table, plan, in, n);
            }
        case PassKind::Runs:
            switch (plan.specialCount) {
                case 1: return RunsBlock<1>(platform, state, table, plan, in, n);
                case 2: return RunsBlock<2>(platform, state, table, plan, in, n);
                case 3:
                case 4: return RunsBlock<4>(platform, state, table, plan, in, n);
                default: return RunsBlock<8>(platform, state, table, plan, in, n);
            }
        case PassKind::ScanAvx2: return ScanAvx2Block(plan, platform, state, table, in, n);
        default: return Slots64Block(platform, state, table, in, n);
    }
}

}  // namespace mirvo::blockpass::x86
