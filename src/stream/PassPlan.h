// What the kernels of the pass need to know of the table, worked out once a
// pass.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "table/TranslationTable.h"

namespace mirvo {

// The limits of what the plan keeps, as large as the kernels that use them
// need: ByteRanges takes up to kMaxRanges ranges, Runs up to kMaxListedChanged
// changed bytes, SqueezeSimd up to kMaxSqueezed deleted bytes, Insert up to
// kMaxInserted changed bytes.
inline constexpr int kMaxRanges = 4;
inline constexpr int kMaxListedChanged = 8;
inline constexpr int kMaxSqueezed = 4;
inline constexpr int kMaxInserted = 4;
static_assert(kMaxInserted <= kMaxListedChanged);

// The longest entries of Compress, whose four-byte slots hold an entry and
// its length, and of Expand, which puts out each byte's first and second.
inline constexpr std::size_t kCompressLongest = 3;
inline constexpr std::size_t kExpandLongest = 2;

// Bytes first to first + span map to the byte plus offset (modulo 256).
struct ByteRange {
    std::uint8_t first = 0;
    std::uint8_t span = 0;
    std::uint8_t offset = 0;
};

// The table as byte permutes look it up, 256 bytes a plane: each byte's
// entry bytes 0, 1 and 2 (0 past the entry's end) and its length.
struct EntryPlanes {
    alignas(64) std::array<std::uint8_t, 256> first{};
    alignas(64) std::array<std::uint8_t, 256> second{};
    alignas(64) std::array<std::uint8_t, 256> third{};
    alignas(64) std::array<std::uint8_t, 256> length{};
};

struct PassPlan {
    bool identity = false;
    bool singleBytes = false;  // every entry one byte
    bool atMostOne = false;    // every entry 0 or 1 byte
    bool selfOrEmpty = false;  // every entry the byte itself or empty
    std::size_t shortest = 0;  // the shortest entry
    std::size_t longest = 0;   // the longest entry
    // The shortest entry of a byte that changes (kMaxEntry when none does).
    std::size_t changedShortest = 0;
    // The ranges of one-byte entries that change their byte; a count above
    // kMaxRanges means there are more than the array keeps.
    int rangeCount = 0;
    std::array<ByteRange, kMaxRanges> ranges{};
    // The changed bytes (whose entry is not the byte itself), counted and
    // kept as the ranges are.
    int changedCount = 0;
    std::array<std::uint8_t, kMaxListedChanged> changedBytes{};
    // Whether every byte below 0x80 maps to itself, and how many from 0x80 up
    // do too: with few of those, the sign bit alone finds the bytes to change.
    bool lowUnchanged = false;
    int highUnchanged = 0;
    // The class of the bytes that change: 1 at their index.
    std::array<std::uint8_t, 256> changedClass{};
    // The same class as two tables of 16 bytes indexed by a byte's low four
    // bits: bit h of entry l of low is byte h * 16 + l, of high byte
    // (h + 8) * 16 + l.
    alignas(16) std::array<std::uint8_t, 16> classLow{};
    alignas(16) std::array<std::uint8_t, 16> classHigh{};
    EntryPlanes planes{};
};

PassPlan PlanPass(const TranslationTable& table);

// Whether the sign bit serves to find the bytes that change.
inline bool SignFindsChanges(const PassPlan& plan) {
    return plan.lowUnchanged && plan.highUnchanged <= 8;
}

}  // namespace mirvo
