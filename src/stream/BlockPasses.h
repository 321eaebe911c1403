// The block-at-a-time ways of the translating pass (PassKind other than
// PerByte), and what they need to know of the table, worked out once a pass.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "stream/Stream.h"

namespace mirvo::blockpass {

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
    bool hasSimd = false;  // the machine has the instructions SqueezeSimd uses
};

PassPlan PlanPass(const TranslationTable& table);

bool Fits(PassKind kind, const PassPlan& plan);

// Translates InBuffer from BufPos up to BytesRead into OutBuffer, writing
// every block that fills; false once a write has failed. The kind must fit.
bool TranslateBlock(PassKind kind, const PassPlan& plan, Platform& platform, StreamState& state,
                    const TranslationTable& table);

}  // namespace mirvo::blockpass
