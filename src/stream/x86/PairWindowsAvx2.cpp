// The pair table over windows of 32 bytes. Its entry function is built for
// AVX2, POPCNT and BMI1, its loop and the finders flattened into it; the
// program calls it only where the processor has them.
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stream/Buffers.h"
#include "stream/PairTable.h"
#include "stream/x86/Avx2Finders.h"
#include "stream/x86/X86Kernels.h"

namespace mirvo::kernels::x86 {

namespace {

// A window with more changed bytes than this goes through the pair table:
// finding each changed byte and copying its entry and the bytes after it
// costs about what four pairs cost.
constexpr int kScanAtMost = 3;

// What a block's windows held.
struct Counts {
    std::size_t windows = 0;
    std::size_t dense = 0;  // windows of more than kScanAtMost changed bytes
    std::size_t hits = 0;   // changed bytes (from 0x80 up, for the sign finder)
};

// Each window is found out first. With more than kScanAtMost changed bytes,
// its 16 pairs go out one slot each. Otherwise it goes out whole at the fill
// position, and at each byte that changes the fill stops there, the byte's
// entry follows in one copy of a slot, and the window's bytes after it go out
// again in one copy of a window. Such a copy reads up to a window past its
// own, so the windows stop two windows before the end of the input, and the
// pairs finish it. A window puts out at most 16 slots or 32 entries of
// kMaxEntry, well within kOutSlack, so the fill is looked at once a window.
template <class Finder>
bool Windows(const Finder& finder, const PassPlan& plan, const PairTable& table, Platform& platform,
             StreamState& state, const TranslationTable& entries, const std::uint8_t* in,
             std::size_t n, Counts& counts) {
    constexpr std::size_t kWindow = Finder::kWindow;
    static_assert(kWindow / 2 * PairTable::kSlot + PairTable::kSlot <= kOutSlack);
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    std::size_t dense = 0;
    std::size_t total = 0;
    std::size_t i = 0;
    for (; i + 2 * kWindow <= n; i += kWindow) {
        std::uint64_t hits = finder.Hits(in + i);
        const int count = std::popcount(hits);
        total += static_cast<std::size_t>(count);
        if (count > kScanAtMost) {
            ++dense;
            for (std::size_t j = i; j < i + kWindow; j += 2) {
                fill += PairTable::Put(out + fill, table.slots[PairTable::Key(in + j)]);
            }
        } else {
            Finder::CopyWindow(out + fill, in + i);
            std::size_t start = i;  // the first byte of the window not yet counted
            while (hits != 0) {
                const std::size_t at = i + static_cast<unsigned>(std::countr_zero(hits));
                hits &= hits - 1;
                fill += at - start;
                const std::uint8_t b = in[at];
                std::memcpy(out + fill, entries.Slot(b), PairTable::kSlot);
                fill += entries.Length(b);
                start = at + 1;
                Finder::CopyWindow(out + fill, in + start);
            }
            fill += i + kWindow - start;
        }
        if (!WriteIfFull(platform, state, fill)) return false;
    }
    counts = {i / kWindow, dense, total};
    state.Fill = fill;
    return PutPairs(table, plan.lowUnchanged, platform, state, entries, in + i, n - i);
}

// Where many windows are dense but few bytes change, the changed bytes are
// spread thinly and a window's choice between pairs and entries is a guess;
// ScanAvx2 alone is faster then, on this many blocks before the windows are
// counted again: more than 3 in 10 windows dense, under 14 in 100 bytes
// changed.
constexpr std::size_t kScanBlocks = 15;

bool Spread(const Counts& counts) {
    return counts.dense * 10 > counts.windows * 3 && counts.hits * 100 < counts.windows * 32 * 14;
}

template <class Finder>
bool PairWindows(const Finder& finder, const PassPlan& plan, Platform& platform, StreamState& state,
                 const TranslationTable& table, const std::uint8_t* in, std::size_t n) {
    PairPass& pass = RunPairPass();
    if (pass.blocks++ == 0 || pass.scanBlocks > 0) {
        pass.scanBlocks -= pass.scanBlocks > 0 ? 1 : 0;
        return ScanAvx2Block({plan, table, platform, state}, {in, n});
    }
    PairTable& pairs = RunPairTable();
    if (!pass.built) {
        pairs.Build(table);
        pass.built = true;
    }
    Counts counts;
    const bool ok = Windows(finder, plan, pairs, platform, state, table, in, n, counts);
    if (Spread(counts)) pass.scanBlocks = kScanBlocks;
    return ok;
}

}  // namespace

[[gnu::target("avx2,popcnt,bmi"), gnu::flatten]] bool PairWindowsBlock(
    const PassContext& pass, std::span<const std::uint8_t> span) {
    const std::uint8_t* in = span.data();
    const std::size_t n = span.size();
    const PassPlan& plan = pass.plan;
    Platform& platform = pass.platform;
    StreamState& state = pass.state;
    const TranslationTable& table = pass.table;

    if (SignFindsChanges(plan))
        return PairWindows(SignFinder{}, plan, platform, state, table, in, n);
    return PairWindows(ClassFinder(plan), plan, platform, state, table, in, n);
}

}  // namespace mirvo::kernels::x86
