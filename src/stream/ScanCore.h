// The loop of Scan and ScanAvx2, for a finder of the bytes that change: each
// instantiates it with its own. A file that builds it for other instructions
// includes it after everything else, inside its target region, so that
// nothing else is built for them; for the same reason it lives in an unnamed
// namespace.
//
// Finder: kWindow, at most 32; Hits(p), a mask with bit j set when byte p[j]
// of the window p[0..kWindow) goes through its entry; and CopyWindow(to,
// from), which copies kWindow bytes. A byte that maps to itself may be in the
// mask too: its entry gives the same byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stream/BlockPasses.h"
#include "stream/PassOutput.h"

namespace mirvo::blockpass {
namespace {

// A window goes out whole at the fill position; at each byte that changes,
// the fill stops there, the byte's entry follows in one copy of SlotCopy
// bytes, and the window's bytes after it go out again in one copy of a
// window. Such a copy reads up to a window past its own, so the windows stop
// two windows before the end of the input, and the slots finish it. A window
// puts out at most kOutSlack bytes (Stream.h), so the fill is looked at once a
// window.
template <std::size_t SlotCopy, class Finder>
[[gnu::always_inline]] inline bool ScanWindows(const Finder& finder, Platform& platform,
                                               StreamState& state, const TranslationTable& table,
                                               const std::uint8_t* in, std::size_t n) {
    constexpr std::size_t kWindow = Finder::kWindow;
    static_assert(kWindow * TranslationTable::kMaxEntry + TranslationTable::kSlot + kWindow <=
                  kOutSlack);
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    std::size_t i = 0;
    for (; i + 2 * kWindow <= n; i += kWindow) {
        std::uint64_t hits = finder.Hits(in + i);
        Finder::CopyWindow(out + fill, in + i);
        std::size_t start = i;  // the first byte of the window not yet counted
        while (hits != 0) {
            const std::size_t at = i + static_cast<unsigned>(std::countr_zero(hits));
            hits &= hits - 1;
            fill += at - start;
            const std::uint8_t b = in[at];
            std::memcpy(out + fill, table.Slot(b), SlotCopy);
            fill += table.Length(b);
            start = at + 1;
            Finder::CopyWindow(out + fill, in + start);
        }
        fill += i + kWindow - start;
        if (!WriteIfFull(platform, state, fill)) return false;
    }
    state.Fill = fill;
    return SlotCopy <= 16 ? Slots16Block(platform, state, table, in + i, n - i)
                          : Slots64Block(platform, state, table, in + i, n - i);
}

template <class Finder>
[[gnu::always_inline]] inline bool ScanBlock(const Finder& finder, const PassPlan& plan,
                                             Platform& platform, StreamState& state,
                                             const TranslationTable& table,
                                             const std::uint8_t* in, std::size_t n) {
    if (plan.longest <= 16) return ScanWindows<16>(finder, platform, state, table, in, n);
    if (plan.longest <= 32) return ScanWindows<32>(finder, platform, state, table, in, n);
    return ScanWindows<TranslationTable::kSlot>(finder, platform, state, table, in, n);
}

}  // namespace
}  // namespace mirvo::blockpass
