// The SSE2 kernels, 16 bytes a step: ByteRanges and Runs, and the guard's
// search for UTF-8 characters. SSE2 is part of x86-64, so they need nothing
// looked up.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "stream/Buffers.h"
#include "stream/parts/WindowLoop.h"
#include "stream/x86/Sse.h"
#include "stream/x86/X86Kernels.h"

namespace mirvo::kernels::x86 {

namespace {

// Translates input in 16-byte SSE2 steps, and offers the guard two searches at the same step size.
// ByteRangesBlock and RunsBlock read a count from the plan and pick a template instance for it, so
// the loops over ranges or changed bytes have a fixed length. Range mapping runs as a callback
// over chunks and puts out one byte for each byte read. Runs marks the changed bytes of a window
// as bits and leaves the walk over them to the shared window loops.
constexpr std::size_t kStep = 16;

template <int Ranges>
bool MapRanges(const PassContext& pass, std::span<const std::uint8_t> in) {
    // An array may not have zero elements, so Ranges == 0 still gets one, which stays unused; the
    // step is then a plain copy.
    constexpr int kSize = Ranges > 0 ? Ranges : 1;
    const PassPlan& plan = pass.plan;
    __m128i first[kSize];
    __m128i span[kSize];
    __m128i offset[kSize];
    for (int r = 0; r < Ranges; ++r) {
        first[r] = Splat(plan.ranges[r].first);
        span[r] = Splat(plan.ranges[r].span);
        offset[r] = Splat(plan.ranges[r].offset);
    }
    const std::uint8_t* map = pass.table.ByteMap().data();
    return TranslateInChunks(pass.platform, pass.state, in.data(), in.size(),
                             [&](const std::uint8_t* from, std::size_t k, std::uint8_t* to) {
                                 std::size_t i = 0;
                                 for (; i + kStep <= k; i += kStep) {
                                     const __m128i x = Load(from + i);
                                     __m128i y = x;
                                     for (int r = 0; r < Ranges; ++r) {
                                         // x - first, unsigned, is at most span inside the range.
                                         const __m128i t = _mm_sub_epi8(x, first[r]);
                                         const __m128i inside =
                                             _mm_cmpeq_epi8(_mm_min_epu8(t, span[r]), t);
                                         y = _mm_add_epi8(y, _mm_and_si128(inside, offset[r]));
                                     }
                                     Store(to + i, y);
                                 }
                                 // The last k % 16 bytes go through the byte map, which must agree
                                 // with the ranges, or a byte's result would depend on its place
                                 // in the chunk.
                                 for (; i < k; ++i) to[i] = map[from[i]];
                                 return k;
                             });
}

// Runs: the window loop over 64 bytes, the few changed bytes found by
// comparison with each of them.
template <int Count>
struct RunsFinder {
    static constexpr std::size_t kWindow = 64;
    __m128i changed[Count];

    explicit RunsFinder(const PassPlan& plan) { SplatChanged(plan, changed); }

    static void CopyWindow(std::uint8_t* to, const std::uint8_t* from) {
        for (std::size_t q = 0; q < kWindow; q += kStep) Store(to + q, Load(from + q));
    }

    std::uint64_t Hits(const std::uint8_t* p) const {
        std::uint64_t hits = 0;
        for (std::size_t q = 0; q < kWindow; q += kStep) {
            const auto part =
                static_cast<std::uint32_t>(_mm_movemask_epi8(AnyEqual(Load(p + q), changed)));
            // Bit b of the result stands for p[b]: a match at byte 35 is bit 3 of the part at q =
            // 32. The part is widened first, as a 32-bit shift by 32 or more is undefined.
            hits |= static_cast<std::uint64_t>(part) << q;
        }
        return hits;
    }
};

// With one changed byte, its entry is held in registers: EntryCopy bytes,
// as many as the entry needs.
template <std::size_t EntryCopy>
struct OneEntry {
    static constexpr std::size_t kEntryCopy = EntryCopy;
    static constexpr std::size_t kLongest =
        EntryCopy < TranslationTable::kMaxEntry ? EntryCopy : TranslationTable::kMaxEntry;
    __m128i entry[EntryCopy / kStep];
    std::size_t length;

    OneEntry(const PassPlan& plan, const TranslationTable& table)
        : length(table.Length(plan.changedBytes[0])) {
        for (std::size_t q = 0; q < EntryCopy / kStep; ++q) {
            entry[q] = Load(table.Slot(plan.changedBytes[0]) + kStep * q);
        }
    }

    // Stores all EntryCopy bytes whatever the entry's length, so the output needs that much room;
    // only the returned length counts as put out. EntryCopy must be a multiple of kStep, or the
    // entry's end would be lost.
    std::size_t PutEntry(std::uint8_t* to, std::uint8_t) const {
        for (std::size_t q = 0; q < EntryCopy / kStep; ++q) Store(to + kStep * q, entry[q]);
        return length;
    }
    static bool Finish(const PassContext& pass, std::span<const std::uint8_t> in) {
        return EntrySlots<EntryCopy>::Finish(pass, in);
    }
};

template <std::size_t EntryCopy>
bool OneRuns(const PassContext& pass, std::span<const std::uint8_t> in) {
    OneEntry<EntryCopy> policy(pass.plan, pass.table);
    return WindowLoop(RunsFinder<1>(pass.plan), policy, pass, in);
}

template <int Count>
bool RunsWith(const PassContext& pass, std::span<const std::uint8_t> in) {
    return ScanWindows(RunsFinder<Count>(pass.plan), pass, in);
}

}  // namespace

bool ByteRangesBlock(const PassContext& pass, std::span<const std::uint8_t> in) {
    switch (pass.plan.rangeCount) {
        case 0: return MapRanges<0>(pass, in);
        case 1: return MapRanges<1>(pass, in);
        case 2: return MapRanges<2>(pass, in);
        case 3: return MapRanges<3>(pass, in);
        // At most four ranges are applied here.
        default: return MapRanges<4>(pass, in);
    }
}

bool RunsBlock(const PassContext& pass, std::span<const std::uint8_t> in) {
    switch (pass.plan.changedCount) {
        case 1:
            // The smallest copy that holds the longest entry is taken: a longest of 17 needs two
            // stores.
            if (pass.plan.longest <= 16) return OneRuns<16>(pass, in);
            if (pass.plan.longest <= 32) return OneRuns<32>(pass, in);
            return OneRuns<TranslationTable::kSlot>(pass, in);
        case 2: return RunsWith<2>(pass, in);
        case 3:
        case 4: return RunsWith<4>(pass, in);
        // Only the first eight changed bytes are compared, so a plan with more must not come here.
        default: return RunsWith<8>(pass, in);
    }
}

// The result may be a match or just where the steps ended, so the caller must test from there;
// with under 17 bytes left it is at itself.
std::size_t LeadPairStepsSse2(const std::uint8_t* p, std::size_t at, std::size_t n,
                              const std::uint64_t* pairs) {
    return LeadPairSteps16(p, at, n, pairs);
}

std::size_t Utf8TallyStepsSse2(const std::uint8_t* p, std::size_t at, std::size_t end,
                               Utf8Tally& tally) {
    return Utf8TallySteps16(p, at, end, tally);
}

}  // namespace mirvo::kernels::x86
