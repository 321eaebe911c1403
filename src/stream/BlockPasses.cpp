/*
 * Translates the unread part of InBuffer in one call, by the way that the kind of pass names, and
 * hands kinds it has no way for to the processor-specific code where that is built in. Some ways
 * leave out work that only certain tables need, so a kind has to pass Fits for the plan before
 * TranslateBlock is given it. Output goes on from the Fill that the last block left, so it runs on
 * across blocks.
 */
#include "stream/BlockPasses.h"

#include <cstring>

#include "stream/PassOutput.h"
#include "stream/ScanCore.h"

#if MIRVO_X86
#include "stream/x86/X86Passes.h"
#endif

namespace mirvo::blockpass {

namespace {

bool CopyBlock(Platform& platform, StreamState& state, const std::uint8_t* in, std::size_t n) {
    // A whole block meeting an empty OutBuffer is the very write the buffer
    // would make.
    if (state.Fill == 0 && n == kBlockSize) return WriteOut(platform, state, {in, n});
    // Bytes already waiting have to go out first, and a short block is gathered with what follows.
    return AppendBytes(platform, state, in, n);
}

bool MapBlock(Platform& platform, StreamState& state, const TranslationTable& table,
              const std::uint8_t* in, std::size_t n) {
    const std::uint8_t* map = table.ByteMap().data();
    return TranslateInChunks(platform, state, in, n,
                             [map](const std::uint8_t* from, std::size_t k, std::uint8_t* to) {
                                 for (std::size_t i = 0; i < k; ++i) to[i] = map[from[i]];
                                 return k;
                             });
}

// Copies a fixed Copy bytes, then moves on by the entry's true length: with Copy 16 and a 3-byte
// entry at fill 10, bytes 10 to 25 are stored, fill becomes 13 and the next entry overwrites the
// rest. No entry may be longer than Copy, or its tail would be lost, and Copy may not exceed
// kOutSlack.
template <std::size_t Copy>
bool SlotsBlock(Platform& platform, StreamState& state, const TranslationTable& table,
                const std::uint8_t* in, std::size_t n) {
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = in[i];
        std::memcpy(out + fill, table.Slot(b), Copy);
        fill += table.Length(b);
        // Tested after each entry, since the next store relies on a fill below kBlockSize.
        if (!WriteIfFull(platform, state, fill)) return false;
    }
    state.Fill = fill;
    return true;
}

// Eight bytes a window, each looked up in the class; a window with no byte
// from 0x80 up needs no look-up when the sign bit finds the changes.
template <bool Sign>
struct PortableFinder {
    static constexpr std::size_t kWindow = 8;
    // Indexed by byte value; the entries must be 0 or 1, as Hits shifts each into a single bit.
    const std::uint8_t* changes;

    static void CopyWindow(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, kWindow); }

    // Bit j stands for byte j of the window: if only p[2] changes, the answer is 4.
    std::uint64_t Hits(const std::uint8_t* p) const {
        if constexpr (Sign) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            // This is right only when no byte below 0x80 changes. A window with a high byte still
            // goes on to the look-up, which tells whether that byte changes.
            if ((word & 0x8080808080808080U) == 0) return 0;
        }
        std::uint64_t hits = 0;
        for (std::size_t j = 0; j < kWindow; ++j) hits |= std::uint64_t{changes[p[j]]} << j;
        return hits;
    }
};

bool PortableScanBlock(const PassPlan& plan, Platform& platform, StreamState& state,
                       const TranslationTable& table, const std::uint8_t* in, std::size_t n) {
    if (SignFindsChanges(plan)) {
        return ScanBlock(PortableFinder<true>{plan.changes.data()}, plan, platform, state, table,
                         in, n);
    }
    return ScanBlock(PortableFinder<false>{plan.changes.data()}, plan, platform, state, table, in,
                     n);
}

}  // namespace

bool SqueezeBlock(Platform& platform, StreamState& state, const TranslationTable& table,
                  const std::uint8_t* in, std::size_t n) {
    const std::uint8_t* map = table.ByteMap().data();
    return TranslateInChunks(platform, state, in, n,
                             [map, &table](const std::uint8_t* from, std::size_t k,
                                           std::uint8_t* to) {
                                 std::size_t length = 0;
                                 for (std::size_t i = 0; i < k; ++i) {
                                     const std::uint8_t b = from[i];
                                     // The byte is stored whether or not it counts: for entries of
                                     // length 1, 0, 1 the second goes to to[1] and is overwritten
                                     // by the third, giving length 2. length never passes i, so
                                     // the stores stay within k bytes.
                                     to[length] = map[b];
                                     length += table.Length(b);
                                 }
                                 return length;
                             });
}

bool Slots16Block(Platform& platform, StreamState& state, const TranslationTable& table,
                  const std::uint8_t* in, std::size_t n) {
    return SlotsBlock<16>(platform, state, table, in, n);
}

bool Slots64Block(Platform& platform, StreamState& state, const TranslationTable& table,
                  const std::uint8_t* in, std::size_t n) {
    return SlotsBlock<TranslationTable::kSlot>(platform, state, table, in, n);
}

bool Fits(PassKind kind, const PassPlan& plan) {
    switch (kind) {
        case PassKind::PerByte: return true;
        case PassKind::Copy: return plan.identity;
        case PassKind::ByteMap: return plan.singleBytes;
        case PassKind::Squeeze: return plan.atMostOne;
        case PassKind::Scan: return true;
        case PassKind::Slots16: return plan.longest <= 16;
        case PassKind::Slots64: return true;
        default: break;
    }
#if MIRVO_X86
    return x86::Fits(kind, plan);
#else
    return false;
#endif
}

bool TranslateBlock(PassKind kind, const PassPlan& plan, Platform& platform, StreamState& state,
                    const TranslationTable& table) {
    const std::uint8_t* in = state.InBuffer.data() + state.BufPos;
    // BufPos must not be past BytesRead, or the difference wraps around; when they are equal, n is
    // 0.
    const std::size_t n = state.BytesRead - state.BufPos;
    switch (kind) {
        case PassKind::Copy: return CopyBlock(platform, state, in, n);
        case PassKind::ByteMap: return MapBlock(platform, state, table, in, n);
        case PassKind::Squeeze: return SqueezeBlock(platform, state, table, in, n);
        case PassKind::Scan: return PortableScanBlock(plan, platform, state, table, in, n);
        case PassKind::Slots16: return Slots16Block(platform, state, table, in, n);
        // PerByte asks nothing of the plan, so it shares the way that copies whole slots.
        case PassKind::PerByte:
        case PassKind::Slots64: return Slots64Block(platform, state, table, in, n);
        default: break;
    }
#if MIRVO_X86
    return x86::TranslateBlock(kind, plan, platform, state, table, in, n);
#else
    return Slots64Block(platform, state, table, in, n);
#endif
}

}  // namespace mirvo::blockpass
