/*
 * Translates input two bytes at a time by looking up both entries already joined in one slot.
 * Build must have filled the pair table from the same TranslationTable that PairsBlock is given,
 * and only after Fits has accepted it. PairsBlock cuts the input into chunks, PairsChunk stores
 * their output without checking for space, and WriteIfFull runs between chunks to make room for
 * the next.
 */
#include "stream/PairTable.h"

#include <cstring>

#include "stream/PassOutput.h"

namespace mirvo {

namespace {

// The one table that RunPairTable hands out, so a new Build replaces the contents for every holder
// of the reference.
PairTable thePairTable;

// A pair puts out at most one slot; a chunk of this many input bytes thus
// stays within kOutSlack of a fill below kBlockSize.
constexpr std::size_t kChunk = 256;
// 256 input bytes are 128 pairs of at most 8 bytes, 1024 in all, and one more slot makes 1032.
static_assert(kChunk / 2 * PairTable::kSlot + PairTable::kSlot <= kOutSlack);

template <bool Sign>
std::size_t PairsChunk(const PairTable& pairs, const TranslationTable& table,
                       const std::uint8_t* in, std::size_t k, std::uint8_t* out, std::size_t fill,
                       std::size_t& changed) {
    std::size_t i = 0;
    std::size_t count = 0;
    if constexpr (Sign) {
        for (; i + 8 <= k; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, in + i, sizeof word);
            // True when no byte has its top bit set, whatever the byte order. Such bytes map to
            // themselves when Sign holds, so the count stays as it is.
            if ((word & 0x8080808080808080U) == 0) {
                std::memcpy(out + fill, &word, sizeof word);
                fill += 8;
                continue;
            }
            for (std::size_t j = i; j < i + 8; j += 2) {
                const std::size_t key = PairTable::Key(in + j);
                std::memcpy(out + fill, pairs.slots[key].data(), PairTable::kSlot);
                fill += pairs.info[key] & PairTable::kLengthBits;
                count += pairs.info[key] >> PairTable::kChangedShift;
            }
        }
    }
    for (; i + 2 <= k; i += 2) {
        const std::size_t key = PairTable::Key(in + i);
        // All 8 bytes are stored but fill moves on by the pair's length only, so the next store
        // covers the unspecified rest. An info byte of 0x13 means 3 bytes out and one input byte
        // changed.
        std::memcpy(out + fill, pairs.slots[key].data(), PairTable::kSlot);
        fill += pairs.info[key] & PairTable::kLengthBits;
        count += pairs.info[key] >> PairTable::kChangedShift;
    }
    // Only a block's last chunk can be odd, so no pair ever spans two blocks.
    if (i < k) {
        // The last byte of an odd count goes out alone.
        const std::uint8_t b = in[i];
        std::memcpy(out + fill, table.Slot(b), PairTable::kSlot);
        fill += table.Length(b);
        count += table.MapsToItself(b) ? 0 : 1;
    }
    changed += count;
    return fill;
}

}  // namespace

bool PairTable::Fits(const TranslationTable& table) {
    for (unsigned b = 0; b < 256; ++b) {
        if (table.Length(static_cast<std::uint8_t>(b)) > kMaxEntry) return false;
    }
    return true;
}

// With an entry longer than kMaxEntry, the second copy could run past the slot and the length
// could spill into the count bits.
void PairTable::Build(const TranslationTable& table) {
    for (unsigned second = 0; second < 256; ++second) {
        const auto b = static_cast<std::uint8_t>(second);
        // Lengths and change counts add up without a carry, since two lengths make at most 8. A
        // first byte that stays and a second that becomes 3 bytes give 1 + 3 + 16 = 0x14.
        const unsigned secondInfo =
            table.Length(b) + (table.MapsToItself(b) ? 0U : 1U << kChangedShift);
        for (unsigned first = 0; first < 256; ++first) {
            const auto a = static_cast<std::uint8_t>(first);
            const std::size_t key = first | second << 8;
            std::uint8_t* slot = slots[key].data();
            // A table slot holds at least kMaxEntry bytes, so both copies
            // are whole; the second overwrites what follows the first entry.
            std::memcpy(slot, table.Slot(a), kMaxEntry);
            std::memcpy(slot + table.Length(a), table.Slot(b), kMaxEntry);
            info[key] = static_cast<std::uint8_t>(
                secondInfo + table.Length(a) + (table.MapsToItself(a) ? 0U : 1U << kChangedShift));
        }
    }
}

PairTable& RunPairTable() {
    return thePairTable;
}

namespace blockpass {

bool PairsBlock(const PairTable& pairs, bool sign, Platform& platform, StreamState& state,
                const TranslationTable& table, const std::uint8_t* in, std::size_t n,
                std::size_t& changed) {
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    // For n = 600 the chunks are 256, 256 and 88 bytes; for n = 0 nothing is done and the result
    // is true.
    for (std::size_t i = 0; i < n; i += kChunk) {
        const std::size_t k = std::min(kChunk, n - i);
        fill = sign ? PairsChunk<true>(pairs, table, in + i, k, out, fill, changed)
                    : PairsChunk<false>(pairs, table, in + i, k, out, fill, changed);
        if (!WriteIfFull(platform, state, fill)) return false;
    }
    state.Fill = fill;
    return true;
}

}  // namespace blockpass
}  // namespace mirvo
