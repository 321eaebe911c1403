// What the back kernels share: one step of the way back at a place, and the
// window loop of the kernels that skip the runs of bytes that read back as
// themselves, written once. A kernel gives the loop a finder: kWindow, at
// most 64; Hits(p), a mask with bit j set when byte p[j] of the window does
// not read back as itself alone (BackTable::ComesBackAsItself); and
// CopyWindow(to, from), which copies kWindow bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "stream/Buffers.h"
#include "stream/back/BackPass.h"
#include "text/Utf8.h"

namespace mirvo::kernels {

enum class StepEnd : std::uint8_t { Took, Stopped, MoreNeeded };

// Reads back the bytes at p, room of them at hand and more after them when
// more is set, at offset `at` of infile: puts what they read back as at
// out + fill, storing up to TranslationTable::kSlot bytes there, and answers
// how many bytes it took. 0 with end Stopped at an unmatched byte that ends
// the pass, MoreNeeded when the entry there may go on past the bytes at hand.
[[gnu::always_inline]] inline std::size_t StepBack(const BackContext& c, const std::uint8_t* p,
                                                   std::size_t room, bool more, std::uint64_t at,
                                                   std::uint8_t* out, std::size_t& fill,
                                                   StepEnd& end) {
    BackPass& pass = c.pass;
    if (c.back.ComesBackAsItself(p[0])) {
        out[fill++] = p[0];
        return 1;
    }
    // Where every entry that begins with the byte has one length of two or
    // three, the direct look-up answers alone.
    std::uint16_t value = 0;
    const std::size_t direct = room >= 3 ? c.back.Direct(p, value) : 0;
    if (direct != 0 && (value & BackTable::kFound) != 0 && pass.mode == BackMode::Mend) {
        std::memcpy(out + fill, p, 3);
        fill += direct;
        pass.entriesFound = true;
        return direct;
    }
    if (direct != 0 && (value & BackTable::kSole) != 0) {
        out[fill++] = static_cast<std::uint8_t>(value);
        pass.changed = true;
        return direct;
    }
    if (direct == 0) {
        const BackTable::Match match = c.back.Longest(p, room, more);
        if (match.what == BackTable::Match::MoreNeeded) {
            end = StepEnd::MoreNeeded;
            return 0;
        }
        const bool selfEntry = match.length == 1 && match.source == p[0];
        if (match.what == BackTable::Match::Found && pass.mode == BackMode::Mend) {
            std::memcpy(out + fill, p, match.length);
            fill += match.length;
            pass.entriesFound = pass.entriesFound || !selfEntry;
            return match.length;
        }
        if (match.what == BackTable::Match::Found && match.sole) {
            out[fill++] = match.source;
            pass.changed = pass.changed || !selfEntry;
            return match.length;
        }
    }
    switch (pass.mode) {
        case BackMode::Keep: out[fill++] = p[0]; return 1;
        case BackMode::Mend: {
            const TranslationTable& table = c.back.Table();
            std::memcpy(out + fill, table.Slot(p[0]), TranslationTable::kSlot);
            fill += table.Length(p[0]);
            pass.changed = pass.changed || !table.MapsToItself(p[0]);
            return 1;
        }
        case BackMode::Stop: break;
    }
    const std::string_view rest(reinterpret_cast<const char*>(p), room < 4 ? room : 4);
    const std::size_t length = Utf8CharacterLength(rest);
    pass.unmatched = true;
    pass.unmatchedAt = at;
    pass.unmatchedLength = length > 0 ? length : 1;
    std::memcpy(pass.unmatchedBytes.data(), p, pass.unmatchedLength);
    end = StepEnd::Stopped;
    return 0;
}

// Steps through in from offset `from` to its end, writing each full block:
// the bytes where an entry may go on in the next block are left undecided.
// False once a write failed or the pass stopped.
inline bool StepThrough(const BackContext& c, std::span<const std::uint8_t> in, std::size_t from,
                        std::size_t fill) {
    StreamState& state = c.state;
    std::uint8_t* out = state.OutBuffer.data();
    const std::size_t n = in.size();
    std::size_t i = from;
    while (i < n) {
        StepEnd end = StepEnd::Took;
        const std::size_t took =
            StepBack(c, in.data() + i, n - i, true, c.pass.inOffset + i, out, fill, end);
        if (took == 0) {
            state.Fill = fill;
            if (end == StepEnd::Stopped) return false;
            c.pass.undecided = n - i;
            return true;
        }
        i += took;
        if (!WriteIfFull(c.platform, state, fill)) return false;
    }
    state.Fill = fill;
    c.pass.undecided = 0;
    return true;
}

// One window from i: it goes out whole at the fill position; at each byte
// that does not read back as itself, the fill stops there, what the entry
// there reads back as follows, and the bytes after the entry go out again in
// one copy of a window. i and fill move past it (i up to an entry past the
// window's end). An entry reaches up to kMaxEntry bytes and a copy a window
// past its start, so two windows and the longest entry must be at hand.
template <class Finder>
[[gnu::always_inline]] inline bool BackWindow(const Finder& finder, const BackContext& c,
                                              const std::uint8_t* in, std::size_t n, std::size_t& i,
                                              std::size_t& fill) {
    constexpr std::size_t kWindow = Finder::kWindow;
    StreamState& state = c.state;
    std::uint8_t* out = state.OutBuffer.data();
    std::uint64_t hits = finder.Hits(in + i);
    Finder::CopyWindow(out + fill, in + i);
    const std::size_t end = i + kWindow;
    std::size_t start = i;  // the first byte not yet taken
    while (hits != 0) {
        const std::size_t at = i + static_cast<unsigned>(std::countr_zero(hits));
        fill += at - start;
        StepEnd stepEnd = StepEnd::Took;
        const std::size_t took =
            StepBack(c, in + at, n - at, true, c.pass.inOffset + at, out, fill, stepEnd);
        if (took == 0) {
            // Room for the longest entry is at hand: only a stop ends here,
            // after the bytes before it.
            if (WriteIfFull(c.platform, state, fill)) state.Fill = fill;
            return false;
        }
        start = at + took;
        if (!WriteIfFull(c.platform, state, fill)) return false;
        // The bytes the entry took are no stops of their own.
        const std::size_t past = start - i;
        hits = past >= kWindow ? 0 : hits & (~std::uint64_t{0} << past);
        Finder::CopyWindow(out + fill, in + start);
    }
    if (start < end) {
        fill += end - start;
        start = end;
    }
    i = start;
    return WriteIfFull(c.platform, state, fill);
}

// The windows stop two windows and the longest entry before the end of the
// input; the rest goes step by step.
template <class Finder>
[[gnu::always_inline]] inline bool BackWindowLoop(const Finder& finder, const BackContext& c,
                                                  std::span<const std::uint8_t> input) {
    constexpr std::size_t kWindow = Finder::kWindow;
    static_assert(kWindow <= 64 && 2 * kWindow + TranslationTable::kSlot <= kOutSlack);
    const std::uint8_t* in = input.data();
    const std::size_t n = input.size();
    std::size_t fill = c.state.Fill;
    std::size_t i = 0;
    while (i + 2 * kWindow + TranslationTable::kMaxEntry <= n) {
        if (!BackWindow(finder, c, in, n, i, fill)) return false;
    }
    return StepThrough(c, input, i, fill);
}

}  // namespace mirvo::kernels
