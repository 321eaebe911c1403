// The pair table: for every pair of input bytes, the concatenation of their
// two entries in one 8-byte slot, so that a text with many changed bytes goes
// out with one load and one store per two input bytes, whatever it holds.
//
// Layout: 65536 slots of 8 bytes (512 KiB) and one byte of information per
// slot (64 KiB), indexed by first | second << 8, the two bytes as they stand
// in the input read as a little-endian 16-bit number. A slot holds its pair's
// bytes, then unspecified bytes up to 8; its information byte holds the
// pair's length (0 to 8) in the low four bits and how many of its two bytes
// change in the bits above. The table lives in static storage and is built
// at the start of a pass that takes it, so a pass that does not take it never
// touches its pages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "stream/Stream.h"
#include "table/TranslationTable.h"

namespace mirvo {

struct PairTable {
    static constexpr std::size_t kPairs = 256 * 256;
    static constexpr std::size_t kSlot = 8;
    // The longest entry a table may have: two of them fill a slot.
    static constexpr std::size_t kMaxEntry = kSlot / 2;
    static constexpr std::uint8_t kLengthBits = 0x0F;
    static constexpr unsigned kChangedShift = 4;

    alignas(64) std::array<std::array<std::uint8_t, kSlot>, kPairs> slots;
    alignas(64) std::array<std::uint8_t, kPairs> info;

    // Whether every pair of the table's entries fits a slot.
    static bool Fits(const TranslationTable& table);
    // Fills every slot from the table, which must fit.
    void Build(const TranslationTable& table);

    static std::size_t Key(const std::uint8_t* pair) {
        return static_cast<std::size_t>(pair[0]) | static_cast<std::size_t>(pair[1]) << 8;
    }
};

// The pair table of the run.
PairTable& RunPairTable();

// Where the pair table beats finding the changed bytes one by one: once at
// least this many per mille of a block's bytes change.
inline constexpr std::size_t kPairsFromPerMille = 80;

inline bool PairsPayFor(std::size_t changed, std::size_t n) {
    return changed * 1000 >= n * kPairsFromPerMille;
}

namespace blockpass {

// Translates in[0..n) through the pair table, writing every block that fills,
// and adds to changed how many of its bytes change; false once a write has
// failed. With sign set, the bytes below 0x80 all map to themselves, and
// windows of 8 such bytes go out whole.
bool PairsBlock(const PairTable& pairs, bool sign, Platform& platform, StreamState& state,
                const TranslationTable& table, const std::uint8_t* in, std::size_t n,
                std::size_t& changed);

}  // namespace blockpass
}  // namespace mirvo
