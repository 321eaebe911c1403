#include "stream/portable/Portable.h"

#include <cstring>

#include "stream/Buffers.h"
#include "stream/parts/Pairs.h"
#include "stream/parts/SlotCopies.h"
#include "stream/parts/WindowLoop.h"

namespace mirvo::kernels {

namespace {

// Eight bytes a window, each looked up in the class; a window with no byte
// from 0x80 up needs no look-up when the sign bit finds the changes.
template <bool Sign>
struct PortableFinder {
    static constexpr std::size_t kWindow = 8;
    const std::uint8_t* changedClass;

    static void CopyWindow(std::uint8_t* to, const std::uint8_t* from) {
        std::memcpy(to, from, kWindow);
    }

    std::uint64_t Hits(const std::uint8_t* p) const {
        if constexpr (Sign) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080U) == 0) return 0;
        }
        std::uint64_t hits = 0;
        for (std::size_t j = 0; j < kWindow; ++j) hits |= std::uint64_t{changedClass[p[j]]} << j;
        return hits;
    }
};

// The Scan loop with the portable finder, for Scan and for the first block of
// Pairs.
bool PortableScan(const PassContext& pass, std::span<const std::uint8_t> in) {
    if (SignFindsChanges(pass.plan)) {
        return ScanWindows(PortableFinder<true>{pass.plan.changedClass.data()}, pass, in);
    }
    return ScanWindows(PortableFinder<false>{pass.plan.changedClass.data()}, pass, in);
}

}  // namespace

bool CopyBlock(const PassContext& pass, std::span<const std::uint8_t> in) {
    // A whole block meeting an empty OutBuffer is the very write the buffer
    // would make.
    if (pass.state.Fill == 0 && in.size() == kBlockSize)
        return WriteOut(pass.platform, pass.state, in);
    return AppendBytes(pass.platform, pass.state, in.data(), in.size());
}

bool MapBlock(const PassContext& pass, std::span<const std::uint8_t> in) {
    const std::uint8_t* map = pass.table.ByteMap().data();
    return TranslateInChunks(pass.platform, pass.state, in.data(), in.size(),
                             [map](const std::uint8_t* from, std::size_t k, std::uint8_t* to) {
                                 for (std::size_t i = 0; i < k; ++i) to[i] = map[from[i]];
                                 return k;
                             });
}

bool SqueezeBlock(const PassContext& pass, std::span<const std::uint8_t> in) {
    const TranslationTable& table = pass.table;
    const std::uint8_t* map = table.ByteMap().data();
    return TranslateInChunks(
        pass.platform, pass.state, in.data(), in.size(),
        [map, &table](const std::uint8_t* from, std::size_t k, std::uint8_t* to) {
            std::size_t length = 0;
            for (std::size_t i = 0; i < k; ++i) {
                const std::uint8_t b = from[i];
                to[length] = map[b];
                length += table.Length(b);
            }
            return length;
        });
}

bool ScanBlock(const PassContext& pass, std::span<const std::uint8_t> in) {
    return PortableScan(pass, in);
}

// The first block of a pass through the Scan loop, the others through the
// pass's pair table.
bool PairsBlock(const PassContext& pass, std::span<const std::uint8_t> in) {
    if (pass.state.Scratch.pairPass.blocks++ == 0) return PortableScan(pass, in);
    return PutPairs(BuiltPairTable(pass), pass, in);
}

bool Slots16Block(const PassContext& pass, std::span<const std::uint8_t> in) {
    return PutSlots<16>(pass, in);
}

bool Slots64Block(const PassContext& pass, std::span<const std::uint8_t> in) {
    return PutSlots<TranslationTable::kSlot>(pass, in);
}

}  // namespace mirvo::kernels
