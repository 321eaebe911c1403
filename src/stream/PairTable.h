// The pair table: for every pair of input bytes, the concatenation of their
// two entries in one 8-byte slot, so that a text with many changed bytes goes
// out with one load and one store per two input bytes, whatever it holds.
//
// Layout: 65536 slots of 8 bytes (512 KiB), indexed by first | second << 8,
// the two bytes as they stand in the input read as a little-endian 16-bit
// number. In memory a slot holds the pair's bytes (0 to 6), then unspecified
// bytes up to its last byte, the pair's length: one load gives all that a
// pair needs, and the slot goes out whole. The table is built at the second
// block of a pass that takes it: a pass of one block, a small file, is done
// before its cost would pay off, and never touches its pages.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "table/TranslationTable.h"

namespace mirvo {

struct PairTable {
    static constexpr std::size_t kPairs = 256 * 256;
    static constexpr std::size_t kSlot = 8;
    // The longest entry a table may have: two of them leave the slot's
    // last byte free.
    static constexpr std::size_t kMaxEntry = 3;
    static constexpr std::size_t kLengthByte = kSlot - 1;
    static_assert(2 * kMaxEntry <= kLengthByte);

    alignas(64) std::array<std::uint64_t, kPairs> slots;

    // Fills every slot from the table, whose entries must all fit.
    void Build(const TranslationTable& table);

    static std::size_t Key(const std::uint8_t* pair) {
        return static_cast<std::size_t>(pair[0]) | static_cast<std::size_t>(pair[1]) << 8;
    }
    // Puts a pair out at to, 8 bytes in all, and answers the pair's length.
    static std::size_t Put(std::uint8_t* to, std::uint64_t slot) {
        std::memcpy(to, &slot, kSlot);
        return static_cast<std::size_t>(std::endian::native == std::endian::little ? slot >> 56
                                                                                   : slot & 0xFF);
    }
};

// What the pair kernels keep from one block of a pass to the next, in the
// pass's scratch (StreamState.h); StartPass sets it anew.
struct PairPass {
    std::size_t blocks = 0;      // blocks of the pass so far
    bool built = false;          // the pair table holds this pass's table
    std::size_t scanBlocks = 0;  // blocks still to go through the scan
};

}  // namespace mirvo
