// The pair table over windows of 32 bytes. Only this file is built for AVX2,
// and the program calls it only where the processor has it.
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stream/Buffers.h"
#include "stream/PairTable.h"
#include "stream/x86/X86Kernels.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt,bmi"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt,bmi")
#endif

#include "stream/x86/Avx2Finders.h"

namespace mirvo::kernels::x86 {

namespace {

// A window with more changed bytes than this goes through the pair table:
// on code page text, finding each changed byte and copying its entry and the
// bytes after it costs about what four pairs cost.
constexpr int kScanAtMost = 3;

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
             std::size_t n) {
    constexpr std::size_t kWindow = Finder::kWindow;
    static_assert(kWindow / 2 * PairTable::kSlot + PairTable::kSlot <= kOutSlack);
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    std::size_t i = 0;
    for (; i + 2 * kWindow <= n; i += kWindow) {
        std::uint64_t hits = finder.Hits(in + i);
        if (std::popcount(hits) > kScanAtMost) {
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
    state.Fill = fill;
    return PairsBlock(plan, platform, state, entries, in + i, n - i);
}

}  // namespace

bool PairWindowsBlock(const PassPlan& plan, Platform& platform, StreamState& state,
                      const TranslationTable& table, const std::uint8_t* in, std::size_t n) {
    const PairTable& pairs = RunPairTable();
    if (SignFindsChanges(plan)) {
        return Windows(SignFinder{}, plan, pairs, platform, state, table, in, n);
    }
    return Windows(ClassFinder(plan), plan, pairs, platform, state, table, in, n);
}

}  // namespace mirvo::kernels::x86

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
