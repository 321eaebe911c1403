// The loop of the Scan kernels (Scan, ScanAvx2, Runs), for a finder of the
// bytes that change: each kernel instantiates it with its own. A kernel built
// for other instructions gives its entry function those instructions and
// gnu::flatten, so that the loop and the finder are built into it for them.
//
// Finder: kWindow, at most 64; Hits(p), a mask with bit j set when byte p[j]
// of the window p[0..kWindow) goes through its entry; and CopyWindow(to,
// from), which copies kWindow bytes. A byte that maps to itself may be in the
// mask too: its entry is the same byte. A finder of one changed byte may hold
// its entry: PutEntry(to) stores it, in at most SlotCopy bytes, and answers
// its length.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stream/Buffers.h"
#include "stream/PassPlan.h"
#include "stream/Slots.h"

namespace mirvo::kernels {

// A window goes out whole at the fill position; at each byte that changes,
// the fill stops there, the byte's entry follows in one copy of SlotCopy
// bytes, and the window's bytes after it go out again in one copy of a
// window. Such a copy reads up to a window past its own, so the windows stop
// two windows before the end of the input, and the slot copies finish it.
//
// A window of up to 32 bytes puts out at most kOutSlack bytes (StreamState.h),
// so the fill is looked at once a window. A longer window can put out more,
// so the fill is looked at after each entry as well: below kBlockSize then,
// it stays within the slack until the next entry is in, since no run and no
// slot copy is longer than a window.
template <std::size_t SlotCopy, class Finder>
[[gnu::always_inline]] inline bool ScanWindows(const Finder& finder, const PassPlan& plan,
                                               Platform& platform, StreamState& state,
                                               const TranslationTable& table,
                                               const std::uint8_t* in, std::size_t n) {
    constexpr std::size_t kWindow = Finder::kWindow;
    constexpr bool kCheckEachEntry =
        kWindow * TranslationTable::kMaxEntry + TranslationTable::kSlot + kWindow > kOutSlack;
    static_assert(kWindow <= 64 && kWindow + TranslationTable::kSlot + kWindow <= kOutSlack);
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
            if constexpr (requires { finder.PutEntry(out); }) {
                fill += finder.PutEntry(out + fill);
            } else {
                const std::uint8_t b = in[at];
                std::memcpy(out + fill, table.Slot(b), SlotCopy);
                fill += table.Length(b);
            }
            if constexpr (kCheckEachEntry) {
                if (!WriteIfFull(platform, state, fill)) return false;
            }
            start = at + 1;
            Finder::CopyWindow(out + fill, in + start);
        }
        fill += i + kWindow - start;
        if (!WriteIfFull(platform, state, fill)) return false;
    }
    state.Fill = fill;
    const PassContext pass{plan, table, platform, state};
    return SlotCopy <= 16 ? Slots16Block(pass, {in + i, n - i})
                          : Slots64Block(pass, {in + i, n - i});
}

// The copy of an entry as short as the longest entry allows.
template <class Finder>
[[gnu::always_inline]] inline bool ScanBlock(const Finder& finder, const PassPlan& plan,
                                             Platform& platform, StreamState& state,
                                             const TranslationTable& table, const std::uint8_t* in,
                                             std::size_t n) {
    if (plan.longest <= 16) return ScanWindows<16>(finder, plan, platform, state, table, in, n);
    if (plan.longest <= 32) return ScanWindows<32>(finder, plan, platform, state, table, in, n);
    return ScanWindows<TranslationTable::kSlot>(finder, plan, platform, state, table, in, n);
}

}  // namespace mirvo::kernels
