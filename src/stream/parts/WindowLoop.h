// The window loop of the kernels that find the bytes that change (Scan,
// ScanAvx2, ScanAvx512, Runs, PairWindows), written once. Each kernel gives it a finder
// of the bytes that change and a policy for what a window does. A kernel
// built for other instructions gives its entry function those instructions
// and gnu::flatten, so that the loop, the finder and the policy are built
// into it for them.
//
// Finder: kWindow, at most 64; Hits(p), a mask with bit j set when byte p[j]
// of the window p[0..kWindow) goes through its entry; and CopyWindow(to,
// from), which copies kWindow bytes. A byte that maps to itself may be in the
// mask too: its entry is the same byte.
//
// Policy: PutEntry(to, b), which stores the entry of byte b at to, in
// kEntryCopy bytes, and answers its length, at most kLongest; Finish(pass,
// in), which translates the bytes after the last window. Optionally
// PutsWhole(hits), whether this window goes out otherwise, and then
// PutWhole(to, window), which puts it out so and answers how many bytes it
// put out, storing at most kWholeStores.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "stream/Buffers.h"
#include "stream/PassContext.h"
#include "stream/parts/SlotCopies.h"

namespace mirvo::kernels {

// The Scan kernels put out the first this many changed bytes of a window
// without a branch on whether they are there (WindowLoop): in text a window
// holds none of them or a few, and a loop that stops at the last one would
// mostly guess its end wrong. A window with more goes on in the loop.
inline constexpr std::size_t kScanFirstHits = 4;

// A window goes out whole at the fill position; at each byte that changes,
// the fill stops there, the byte's entry follows in one copy, and the
// window's bytes after it go out again in one copy of a window. Such a copy
// reads up to a window past its own, so the windows stop two windows before
// the end of the input, and the policy finishes it.
//
// A window whose entries can put out no more than kOutSlack bytes
// (StreamState.h) has the fill looked at once a window. One that can put out
// more has the fill looked at after each entry as well: below kBlockSize
// then, it stays within the slack until the next entry is in, since no run
// and no entry copy is longer than a window.
template <class Finder, class Policy>
[[gnu::always_inline]] inline bool WindowLoop(const Finder& finder, Policy& policy,
                                              const PassContext& pass,
                                              std::span<const std::uint8_t> input) {
    constexpr std::size_t kWindow = Finder::kWindow;
    constexpr bool kCheckEachEntry =
        kWindow * Policy::kLongest + Policy::kEntryCopy + kWindow > kOutSlack;
    static_assert(kWindow <= 64 && kWindow + Policy::kEntryCopy + kWindow <= kOutSlack);
    constexpr std::size_t kFirstHits = [] {
        if constexpr (requires { Policy::kFirstHits; }) return Policy::kFirstHits;
        return std::size_t{0};
    }();
    const std::uint8_t* in = input.data();
    const std::size_t n = input.size();
    StreamState& state = pass.state;
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    std::size_t i = 0;
    for (; i + 2 * kWindow <= n; i += kWindow) {
        std::uint64_t hits = finder.Hits(in + i);
        if constexpr (requires { policy.PutsWhole(hits); }) {
            static_assert(Policy::kWholeStores <= kOutSlack);
            if (policy.PutsWhole(hits)) {
                fill += policy.PutWhole(out + fill, in + i);
                if (!WriteIfFull(pass.platform, state, fill)) return false;
                continue;
            }
        }
        Finder::CopyWindow(out + fill, in + i);
        std::size_t start = i;  // the first byte of the window not yet counted
        if constexpr (kFirstHits > 0) {
            // The first hits without a branch on whether they are there
            // (kScanFirstHits): one that is not there counts the rest of the
            // window, puts out an entry of no bytes (its copy is overwritten
            // by the next), and stays at the window's end.
            if (hits != 0) {
                for (std::size_t k = 0; k < kFirstHits; ++k) {
                    const std::size_t there = hits != 0;
                    const std::size_t at =
                        i + std::min<std::size_t>(static_cast<unsigned>(std::countr_zero(hits)),
                                                  kWindow);
                    hits &= hits - 1;
                    fill += at - start;
                    fill += policy.PutEntry(out + fill, in[at - (1 - there)]) & -there;
                    if constexpr (kCheckEachEntry) {
                        if (!WriteIfFull(pass.platform, state, fill)) return false;
                    }
                    start = at + there;
                    Finder::CopyWindow(out + fill, in + start);
                }
            }
        }
        while (hits != 0) {
            const std::size_t at = i + static_cast<unsigned>(std::countr_zero(hits));
            hits &= hits - 1;
            fill += at - start;
            fill += policy.PutEntry(out + fill, in[at]);
            if constexpr (kCheckEachEntry) {
                if (!WriteIfFull(pass.platform, state, fill)) return false;
            }
            start = at + 1;
            Finder::CopyWindow(out + fill, in + start);
        }
        fill += i + kWindow - start;
        if (!WriteIfFull(pass.platform, state, fill)) return false;
    }
    state.Fill = fill;
    return policy.Finish(pass, input.subspan(i));
}

// The policy of the Scan kernels: each entry from its table slot, in a copy
// of Copy bytes, and the last bytes in slot copies.
template <std::size_t Copy>
struct EntrySlots {
    static constexpr std::size_t kEntryCopy = Copy;
    static constexpr std::size_t kLongest =
        Copy < TranslationTable::kMaxEntry ? Copy : TranslationTable::kMaxEntry;
    static constexpr std::size_t kFirstHits = kScanFirstHits;
    const TranslationTable& table;

    std::size_t PutEntry(std::uint8_t* to, std::uint8_t b) const {
        std::memcpy(to, table.Slot(b), Copy);
        return table.Length(b);
    }
    static bool Finish(const PassContext& pass, std::span<const std::uint8_t> in) {
        return PutSlots < Copy <= 16 ? 16 : TranslationTable::kSlot > (pass, in);
    }
};

// The Scan loop for a finder: the copy of an entry as short as the longest
// entry allows.
template <class Finder>
[[gnu::always_inline]] inline bool ScanWindows(const Finder& finder, const PassContext& pass,
                                               std::span<const std::uint8_t> in) {
    if (pass.plan.longest <= 16) {
        EntrySlots<16> policy{pass.table};
        return WindowLoop(finder, policy, pass, in);
    }
    if (pass.plan.longest <= 32) {
        EntrySlots<32> policy{pass.table};
        return WindowLoop(finder, policy, pass, in);
    }
    EntrySlots<TranslationTable::kSlot> policy{pass.table};
    return WindowLoop(finder, policy, pass, in);
}

}  // namespace mirvo::kernels
