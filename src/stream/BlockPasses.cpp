#include "stream/BlockPasses.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define MIRVO_X86_64 1
#endif

namespace mirvo::blockpass {

namespace {

// Every loop below keeps the fill count in a local and works on OutBuffer
// through a pointer. A step may store up to kOutSlack bytes behind the fill
// position as long as that position is below kBlockSize; the bytes past the
// new fill are scratch and are overwritten by the next step. Once the fill
// reaches kBlockSize the block is written and what lies behind it moves to
// the front.
constexpr std::size_t kFailed = SIZE_MAX;

[[gnu::noinline]] std::size_t PassOn(Platform& platform, StreamState& state, std::size_t fill) {
    if (!WriteOut(platform, state, {state.OutBuffer.data(), kBlockSize})) {
        state.fill = 0;
        return kFailed;
    }
    const std::size_t rest = fill - kBlockSize;
    std::memmove(state.OutBuffer.data(), state.OutBuffer.data() + kBlockSize, rest);
    return rest;
}

// Writes the block once it is full; afterwards fill is below kBlockSize.
[[gnu::always_inline]] inline bool Settle(Platform& platform, StreamState& state,
                                          std::size_t& fill) {
    if (fill < kBlockSize) return true;
    fill = PassOn(platform, state, fill);
    return fill != kFailed;
}

bool CopyBlock(Platform& platform, StreamState& state, const std::uint8_t* in, std::size_t n) {
    // A whole block meeting an empty OutBuffer is the very write the buffer
    // would make.
    if (state.fill == 0 && n == kBlockSize) {
        return WriteOut(platform, state, {in, n});
    }
    return AppendBytes(platform, state, in, n);
}

// The next two take no more input than OutBuffer has room for, since no byte
// gives more than one byte.
bool MapBlock(Platform& platform, StreamState& state, const TranslationTable& table,
              const std::uint8_t* in, std::size_t n) {
    const std::uint8_t* map = table.ByteMap().data();
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.fill;
    while (n > 0) {
        const std::size_t k = std::min(n, kBlockSize - fill);
        std::uint8_t* to = out + fill;
        for (std::size_t i = 0; i < k; ++i) to[i] = map[in[i]];
        fill += k;
        in += k;
        n -= k;
        if (!Settle(platform, state, fill)) return false;
    }
    state.fill = fill;
    return true;
}

bool SqueezeBlock(Platform& platform, StreamState& state, const TranslationTable& table,
                  const std::uint8_t* in, std::size_t n) {
    const std::uint8_t* map = table.ByteMap().data();
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.fill;
    while (n > 0) {
        const std::size_t k = std::min(n, kBlockSize - fill);
        for (std::size_t i = 0; i < k; ++i) {
            const std::uint8_t b = in[i];
            out[fill] = map[b];
            fill += table.Length(b);
        }
        in += k;
        n -= k;
        if (!Settle(platform, state, fill)) return false;
    }
    state.fill = fill;
    return true;
}

template <std::size_t Copy>
bool SlotsBlock(Platform& platform, StreamState& state, const TranslationTable& table,
                const std::uint8_t* in, std::size_t n) {
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.fill;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = in[i];
        std::memcpy(out + fill, table.Slot(b), Copy);
        fill += table.Length(b);
        if (!Settle(platform, state, fill)) return false;
    }
    state.fill = fill;
    return true;
}

#ifdef MIRVO_X86_64

constexpr std::size_t kStep = 16;

__m128i Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
__m128i Splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }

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
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.fill;
    while (n > 0) {
        const std::size_t k = std::min(n, kBlockSize - fill);
        std::uint8_t* to = out + fill;
        std::size_t i = 0;
        for (; i + kStep <= k; i += kStep) {
            const __m128i x = Load(in + i);
            __m128i y = x;
            for (int r = 0; r < Ranges; ++r) {
                // x - first, unsigned, is at most span inside the range.
                const __m128i t = _mm_sub_epi8(x, first[r]);
                const __m128i inside = _mm_cmpeq_epi8(_mm_min_epu8(t, span[r]), t);
                y = _mm_add_epi8(y, _mm_and_si128(inside, offset[r]));
            }
            Store(to + i, y);
        }
        for (; i < k; ++i) to[i] = map[in[i]];
        fill += k;
        in += k;
        n -= k;
        if (!Settle(platform, state, fill)) return false;
    }
    state.fill = fill;
    return true;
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

template <int Count>
[[gnu::target("ssse3,popcnt")]] bool SqueezeSimdBlock(Platform& platform, StreamState& state,
                                                      const TranslationTable& table,
                                                      const PassPlan& plan,
                                                      const std::uint8_t* in, std::size_t n) {
    __m128i gone[Count];
    SplatSpecials(plan, gone);
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.fill;
    std::size_t i = 0;
    while (i + kStep <= n) {
        // A step gives at most kStep bytes, so while fill is below kBlockSize
        // before each step, the steps that fit in the room left can run
        // without a look at the fill.
        const std::size_t room = kBlockSize - fill;
        const std::size_t steps = std::min((n - i) / kStep, (room + kStep - 1) / kStep);
        const std::size_t stop = i + steps * kStep;
        for (; i < stop; i += kStep) {
            const __m128i x = Load(in + i);
            const auto keep = static_cast<unsigned>(_mm_movemask_epi8(AnyEqual(x, gone))) ^ 0xFFFFU;
            const unsigned low = keep & 0xFFU;
            const unsigned high = keep >> 8;
            const __m128i lowBytes = _mm_shuffle_epi8(
                x, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.low[low].data())));
            const __m128i highBytes = _mm_shuffle_epi8(
                x, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.high[high].data())));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + fill), lowBytes);
            fill += static_cast<std::size_t>(__builtin_popcount(low));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + fill), highBytes);
            fill += static_cast<std::size_t>(__builtin_popcount(high));
        }
        if (!Settle(platform, state, fill)) return false;
    }
    state.fill = fill;
    return SqueezeBlock(platform, state, table, in + i, n - i);
}

// Works through windows of 64 bytes, each read once into registers. The
// window goes out whole at the fill position; at each special byte the fill
// stops there, the byte's entry follows in one copy of SlotCopy bytes, and
// the window's bytes after it go out again in one 64-byte copy. Such a copy
// reads up to 64 bytes past its window, so the windows stop 128 bytes before
// the end of the input.
template <int Count, std::size_t SlotCopy>
bool RunsBlock(Platform& platform, StreamState& state, const TranslationTable& table,
               const PassPlan& plan, const std::uint8_t* in, std::size_t n) {
    constexpr std::size_t kWindow = 64;
    __m128i special[Count];
    SplatSpecials(plan, special);
    __m128i entry[SlotCopy / kStep];
    for (std::size_t q = 0; q < SlotCopy / kStep; ++q) {
        entry[q] = Load(table.Slot(plan.specials[0]) + kStep * q);
    }
    const std::size_t entryLength = table.Length(plan.specials[0]);
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.fill;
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
            if (!Settle(platform, state, fill)) return false;
            if constexpr (Count == 1) {
                // The one special byte's entry, held in registers.
                for (std::size_t q = 0; q < SlotCopy / kStep; ++q) Store(out + fill + kStep * q, entry[q]);
                fill += entryLength;
            } else {
                const std::uint8_t b = in[at];
                std::memcpy(out + fill, table.Slot(b), SlotCopy);
                fill += table.Length(b);
            }
            if (!Settle(platform, state, fill)) return false;
            start = at + 1;
            std::memcpy(out + fill, in + start, kWindow);
        }
        fill += i + kWindow - start;
        if (!Settle(platform, state, fill)) return false;
    }
    state.fill = fill;
    return SlotsBlock<SlotCopy>(platform, state, table, in + i, n - i);
}

template <int Count>
bool RunsBlock(Platform& platform, StreamState& state, const TranslationTable& table,
               const PassPlan& plan, const std::uint8_t* in, std::size_t n) {
    return plan.longest <= 16 ? RunsBlock<Count, 16>(platform, state, table, plan, in, n)
                              : RunsBlock<Count, TranslationTable::kSlot>(platform, state, table,
                                                                          plan, in, n);
}

bool MachineHasSimd() {
    return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
}

#else

bool MachineHasSimd() { return false; }

#endif

constexpr bool kX86 =
#ifdef MIRVO_X86_64
    true;
#else
    false;
#endif

}  // namespace

PassPlan PlanPass(const TranslationTable& table) {
    PassPlan plan;
    plan.identity = table.IsIdentity();
    plan.singleBytes = table.AllSingleBytes();
    plan.atMostOne = true;
    plan.selfOrEmpty = true;
    bool inRange = false;
    for (unsigned b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const std::size_t length = table.Length(byte);
        plan.longest = std::max(plan.longest, length);
        plan.atMostOne = plan.atMostOne && length <= 1;
        if (table.MapsToItself(byte)) {
            inRange = false;
            continue;
        }
        plan.selfOrEmpty = plan.selfOrEmpty && length == 0;
        if (plan.specialCount < kMaxSpecials) plan.specials[plan.specialCount] = byte;
        ++plan.specialCount;
        if (length != 1) {
            inRange = false;
            continue;
        }
        const auto offset = static_cast<std::uint8_t>(table.ByteMap()[byte] - byte);
        ByteRange* last = plan.rangeCount > 0 && plan.rangeCount <= kMaxRanges
                              ? &plan.ranges[plan.rangeCount - 1]
                              : nullptr;
        if (inRange && last != nullptr && last->offset == offset) {
            ++last->span;
        } else {
            if (plan.rangeCount < kMaxRanges) plan.ranges[plan.rangeCount] = {byte, 0, offset};
            ++plan.rangeCount;
            inRange = true;
        }
    }
    plan.hasSimd = MachineHasSimd();
    return plan;
}

bool Fits(PassKind kind, const PassPlan& plan) {
    switch (kind) {
        case PassKind::PerByte: return true;
        case PassKind::Copy: return plan.identity;
        case PassKind::ByteMap: return plan.singleBytes;
        case PassKind::ByteRanges:
            return kX86 && plan.singleBytes && plan.rangeCount <= kMaxRanges;
        case PassKind::Squeeze: return plan.atMostOne;
        case PassKind::SqueezeSimd:
            return plan.hasSimd && plan.selfOrEmpty && plan.specialCount >= 1 &&
                   plan.specialCount <= kMaxSqueezed;
        case PassKind::Runs:
            return kX86 && plan.specialCount >= 1 && plan.specialCount <= kMaxSpecials;
        case PassKind::Slots16: return plan.longest <= 16;
        case PassKind::Slots64: return true;
    }
    return false;
}

bool TranslateBlock(PassKind kind, const PassPlan& plan, Platform& platform, StreamState& state,
                    const TranslationTable& table) {
    const std::uint8_t* in = state.InBuffer.data() + state.BufPos;
    const std::size_t n = state.BytesRead - state.BufPos;
    switch (kind) {
        case PassKind::Copy: return CopyBlock(platform, state, in, n);
        case PassKind::ByteMap: return MapBlock(platform, state, table, in, n);
        case PassKind::Squeeze: return SqueezeBlock(platform, state, table, in, n);
        case PassKind::Slots16: return SlotsBlock<16>(platform, state, table, in, n);
#ifdef MIRVO_X86_64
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
#endif
        default: break;
    }
    return SlotsBlock<TranslationTable::kSlot>(platform, state, table, in, n);
}

}  // namespace mirvo::blockpass
