#include "stream/parts/Pairs.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "stream/Buffers.h"
#include "stream/PassContext.h"

namespace mirvo {

namespace {

// A pair puts out one slot; a chunk of this many input bytes thus stays
// within kOutSlack of a fill below kBlockSize.
constexpr std::size_t kChunk = 256;
static_assert(kChunk / 2 * PairTable::kSlot + PairTable::kSlot <= kOutSlack);

template <bool Sign>
std::size_t PairsChunk(const PairTable& pairs, const TranslationTable& table,
                       const std::uint8_t* in, std::size_t k, std::uint8_t* out, std::size_t fill) {
    std::size_t i = 0;
    if constexpr (Sign) {
        for (; i + 8 <= k; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, in + i, sizeof word);
            if ((word & 0x8080808080808080U) == 0) {
                std::memcpy(out + fill, &word, sizeof word);
                fill += 8;
                continue;
            }
            for (std::size_t j = i; j < i + 8; j += 2) {
                const std::uint64_t slot = pairs.slots[PairTable::Key(in + j)];
                fill += PairTable::Put(out + fill, slot);
            }
        }
    }
    for (; i + 2 <= k; i += 2) {
        const std::uint64_t slot = pairs.slots[PairTable::Key(in + i)];
        fill += PairTable::Put(out + fill, slot);
    }
    if (i < k) {
        // The last byte of an odd count goes out alone.
        const std::uint8_t b = in[i];
        std::memcpy(out + fill, table.Slot(b), PairTable::kSlot);
        fill += table.Length(b);
    }
    return fill;
}

}  // namespace

namespace kernels {

const PairTable& BuiltPairTable(const PassContext& pass) {
    PassScratch& scratch = pass.state.Scratch;
    if (!scratch.pairPass.built) {
        // The table begins in the scratch's storage, its bytes unset (no
        // allocation: the storage is the state's), and Build sets them all.
        PairTable* pairs = ::new (static_cast<void*>(&scratch.pairs.table)) PairTable;
        pairs->Build(pass.table);
        scratch.pairPass.built = true;
    }
    return scratch.pairs.table;
}

bool PutPairs(const PairTable& pairs, const PassContext& pass, std::span<const std::uint8_t> in) {
    const std::size_t n = in.size();
    std::uint8_t* out = pass.state.OutBuffer.data();
    std::size_t fill = pass.state.Fill;
    for (std::size_t i = 0; i < n; i += kChunk) {
        const std::size_t k = std::min(kChunk, n - i);
        fill = pass.plan.lowUnchanged
                   ? PairsChunk<true>(pairs, pass.table, in.data() + i, k, out, fill)
                   : PairsChunk<false>(pairs, pass.table, in.data() + i, k, out, fill);
        if (!WriteIfFull(pass.platform, pass.state, fill)) return false;
    }
    pass.state.Fill = fill;
    return true;
}

}  // namespace kernels
}  // namespace mirvo
