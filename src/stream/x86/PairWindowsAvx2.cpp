// The pair table over windows of 32 bytes. Only this file is built for AVX2,
// and the program calls it only where the processor has it.
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stream/PairTable.h"
#include "stream/PassOutput.h"
#include "stream/x86/DenseWays.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt,bmi"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt,bmi")
#endif

#include "stream/x86/Avx2Finders.h"

namespace mirvo::blockpass::x86 {

namespace {

// A window goes out whole at the fill position. When it holds a byte that
// changes, the pair table puts out its 16 pairs, one slot each, over it; or,
// the other way, at each byte that changes the fill stops there, the byte's
// entry follows in one copy of a slot, and the window's bytes after it go out
// again in one copy of a window. Such a copy reads up to a window past its
// own, so the windows stop two windows before the end of the input, and the
// pairs finish it. A window puts out at most 16 slots or 32 entries of
// kMaxEntry, well within kOutSlack, so the fill is looked at once a window.
template <bool Pairs, class Finder>
bool Windows(const Finder& finder, const PairTable& table, Platform& platform, StreamState& state,
             const TranslationTable& entries, const std::uint8_t* in, std::size_t n,
             std::size_t& changed) {
    constexpr std::size_t kWindow = Finder::kWindow;
    static_assert(kWindow / 2 * PairTable::kSlot + PairTable::kSlot <= kOutSlack);
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + 2 * kWindow <= n; i += kWindow) {
        std::uint64_t hits = finder.Hits(in + i);
        count += static_cast<std::size_t>(std::popcount(hits));
        if (hits == 0) {
            Finder::CopyWindow(out + fill, in + i);
            fill += kWindow;
        } else if constexpr (Pairs) {
            for (std::size_t j = i; j < i + kWindow; j += 2) {
                const std::size_t key = PairTable::Key(in + j);
                std::memcpy(out + fill, table.slots[key].data(), PairTable::kSlot);
                fill += table.info[key] & PairTable::kLengthBits;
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
    changed += count;
    return PairsBlock(table, false, platform, state, entries, in + i, n - i, changed);
}

template <class Finder>
bool Windows(const Finder& finder, const PairTable& table, bool pairs, Platform& platform,
             StreamState& state, const TranslationTable& entries, const std::uint8_t* in,
             std::size_t n, std::size_t& changed) {
    return pairs ? Windows<true>(finder, table, platform, state, entries, in, n, changed)
                 : Windows<false>(finder, table, platform, state, entries, in, n, changed);
}

}  // namespace

bool PairWindowsFit(const TranslationTable& table) {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
           __builtin_cpu_supports("bmi") && PairTable::Fits(table);
}

bool PairWindowsBlock(const PassPlan& plan, const PairTable& table, bool pairs, Platform& platform,
                      StreamState& state, const TranslationTable& entries, const std::uint8_t* in,
                      std::size_t n, std::size_t& changed) {
    if (SignFindsChanges(plan)) {
        return Windows(SignFinder{}, table, pairs, platform, state, entries, in, n, changed);
    }
    return Windows(ClassFinder(plan), table, pairs, platform, state, entries, in, n, changed);
}

}  // namespace mirvo::blockpass::x86

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
