// The ways of carrying out the pass, and what they need to know of the table,
// worked out once a pass.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "table/TranslationTable.h"

namespace mirvo {

// Every way gives outfile the same bytes in the same writes as PerByte, the
// plain loop; the others use what the table knows of itself to do a block's
// work in fewer steps. Each needs a table of its kind (PassFits). The ways
// marked x86 are in stream/x86/ and exist only there.
enum class PassKind {
    PerByte,      // NextByte and one append per entry
    Copy,         // the identity: blocks are passed on whole
    ByteMap,      // every entry one byte: a block goes through the 256-byte map
    ByteRanges,   // x86: every entry one byte, the changed ones in a few ranges
                  // that share one offset each: 16 bytes a step
    Squeeze,      // every entry 0 or 1 byte
    SqueezeSimd,  // x86: every entry itself or empty, only a few empty: 16 bytes a step
    Runs,         // x86: only a few bytes do not map to themselves, found by
                  // comparison: the runs of the others are copied whole
    Scan,         // any table: the bytes that change are found through their
                  // class, 8 bytes a step, and the runs of the others are
                  // copied whole
    ScanAvx2,     // x86: Scan 32 bytes a step, the 256-bit class looked up by
                  // shuffles, or the sign bit alone when only bytes from 0x80
                  // up change
    Slots16,      // no entry longer than 16 bytes: one 16-byte copy per byte
    Slots64,      // any table: one slot copy per byte
};

inline constexpr PassKind kPassKinds[] = {
    PassKind::PerByte, PassKind::Copy, PassKind::ByteMap,  PassKind::ByteRanges,
    PassKind::Squeeze, PassKind::SqueezeSimd, PassKind::Runs, PassKind::Scan,
    PassKind::ScanAvx2, PassKind::Slots16, PassKind::Slots64,
};

const char* PassKindName(PassKind kind);

inline constexpr int kMaxRanges = 4;
inline constexpr int kMaxSpecials = 8;
inline constexpr int kMaxSqueezed = 4;

// Bytes first to first + span map to the byte plus offset (modulo 256).
struct ByteRange {
    std::uint8_t first = 0;
    std::uint8_t span = 0;
    std::uint8_t offset = 0;
};

struct PassPlan {
    bool identity = false;
    bool singleBytes = false;  // every entry one byte
    bool atMostOne = false;    // every entry 0 or 1 byte
    bool selfOrEmpty = false;  // every entry the byte itself or empty
    std::size_t longest = 0;   // the longest entry
    // The ranges of one-byte entries that change their byte; a count above
    // kMaxRanges means there are more than the array keeps.
    int rangeCount = 0;
    std::array<ByteRange, kMaxRanges> ranges{};
    // The bytes whose entry is not the byte itself, in the same way.
    int specialCount = 0;
    std::array<std::uint8_t, kMaxSpecials> specials{};
    // Whether every byte below 0x80 maps to itself, and how many from 0x80 up
    // do too: with few of those, the sign bit alone finds the bytes to change.
    bool lowUnchanged = false;
    int highUnchanged = 0;
    // The class of the bytes that change: 1 at their index.
    std::array<std::uint8_t, 256> changes{};
    // The same class as two tables of 16 bytes indexed by a byte's low four
    // bits: bit h of entry l of low is byte h * 16 + l, of high byte
    // (h + 8) * 16 + l.
    alignas(16) std::array<std::uint8_t, 16> classLow{};
    alignas(16) std::array<std::uint8_t, 16> classHigh{};
};

PassPlan PlanPass(const TranslationTable& table);

// Whether the sign bit serves to find the bytes that change.
inline bool SignFindsChanges(const PassPlan& plan) {
    return plan.lowUnchanged && plan.highUnchanged <= 8;
}

}  // namespace mirvo
