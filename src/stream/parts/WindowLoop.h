// The window loop of the kernels that find the bytes that change (Scan,
// ScanAvx2, Runs, PairWindows), written once, and the loop over a block's
// list of them (ScanAvx512, PutListed). Each kernel gives it a finder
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

// The places of a block's bytes that change, in order, listed by a kernel
// before PutListed puts the block out: each window may store up to 64
// places behind those of the windows before it, of which only its count are
// its own.
struct ListedPlaces {
    alignas(64) std::uint16_t at[kBlockSize + 64];
    std::size_t count = 0;
};

// The list stops a window of 64 bytes before the end of a block of n bytes
// (at most kBlockSize), since a run's copy reads up to 64 bytes past its own.
constexpr std::size_t ListedEnd(std::size_t n) {
    return n >= 128 && n <= kBlockSize ? (n - 64) / 64 * 64 : 0;
}

// The bytes a run's copy takes.
inline constexpr std::size_t kListedRun = 64;

// Puts out in[0..end) from the list of its bytes that change: the run of
// bytes before each in one copy of 64 bytes (more where it is longer), then
// its entry in one copy of its slot; the bytes from end on in slot copies.
// In text a window holds a few such bytes, a different count each time: one
// loop over the block's list, not one per window, leaves no branch on that
// count, and a run is longer than 64 bytes only now and then. Finder's
// CopyWindow copies a window of kWindow bytes, 64 or 32.
template <class Finder, std::size_t Copy>
[[gnu::always_inline]] inline bool PutListed(const PassContext& pass,
                                             std::span<const std::uint8_t> input,
                                             const ListedPlaces& places, std::size_t end) {
    constexpr std::size_t kRun = kListedRun;
    static_assert(kRun % Finder::kWindow == 0 && kRun + Copy + kRun <= kOutSlack);
    const auto copyRun = [](std::uint8_t* to, const std::uint8_t* from) {
        for (std::size_t j = 0; j < kRun; j += Finder::kWindow)
            Finder::CopyWindow(to + j, from + j);
    };
    const TranslationTable& table = pass.table;
    const std::uint8_t* in = input.data();
    StreamState& state = pass.state;
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    std::size_t from = 0;  // the first byte not yet put out
    // Puts out in[from..to) a run's copy at a time.
    const auto putRun = [&](std::size_t to) {
        while (from < to) {
            copyRun(out + fill, in + from);
            const std::size_t take = std::min(to - from, kRun);
            fill += take;
            from += take;
            if (!WriteIfFull(pass.platform, state, fill)) return false;
        }
        return true;
    };
    for (std::size_t k = 0; k < places.count; ++k) {
        const std::size_t at = places.at[k];
        if (at - from <= kRun) [[likely]] {
            copyRun(out + fill, in + from);
            fill += at - from;
        } else if (!putRun(at)) {
            return false;
        }
        const std::uint8_t b = in[at];
        std::memcpy(out + fill, table.Slot(b), Copy);
        fill += table.Length(b);
        from = at + 1;
        if (!WriteIfFull(pass.platform, state, fill)) return false;
    }
    if (!putRun(end)) return false;
    state.Fill = fill;
    return PutSlots < Copy <= 16 ? 16 : TranslationTable::kSlot > (pass, input.subspan(end));
}

// The same with the copy of an entry as short as the longest entry allows.
template <class Finder>
[[gnu::always_inline]] inline bool PutListed(const PassContext& pass,
                                             std::span<const std::uint8_t> in,
                                             const ListedPlaces& places, std::size_t end) {
    if (pass.plan.longest <= 16) return PutListed<Finder, 16>(pass, in, places, end);
    if (pass.plan.longest <= 32) return PutListed<Finder, 32>(pass, in, places, end);
    return PutListed<Finder, TranslationTable::kSlot>(pass, in, places, end);
}

}  // namespace mirvo::kernels
