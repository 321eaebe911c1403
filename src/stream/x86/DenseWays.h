// The x86 ways for tables that change many bytes into short entries, or a
// few bytes into two: the pair table over windows of 32 bytes (AVX2), and the
// insert way (SSSE3).
#pragma once

#include <cstddef>
#include <cstdint>

#include "stream/PairTable.h"
#include "stream/PassPlan.h"
#include "stream/Stream.h"

namespace mirvo::blockpass::x86 {

// The most bytes the insert way may change.
inline constexpr int kMaxInserted = 4;

// Whether the table fits the pair table and the processor has AVX2.
bool PairWindowsFit(const TranslationTable& table);

// Windows of 32 bytes, found by the plan's class: a window with a few bytes
// that change goes out whole, each of those bytes followed by its entry and
// the rest of the window; a window with more goes through the pair table.
// Only where PairWindowsFit; table must be built from entries.
bool PairWindowsBlock(const PassPlan& plan, const PairTable& table, Platform& platform,
                      StreamState& state, const TranslationTable& entries, const std::uint8_t* in,
                      std::size_t n);

// Whether every byte that changes, 1 to kMaxInserted of them, becomes 2 bytes,
// and the processor has SSSE3.
bool InsertFits(const PassPlan& plan, const TranslationTable& table);

// 8 bytes a step: the output of the step is a shuffle of the step's bytes and
// the bytes that the changed ones put before or after themselves, chosen by
// the mask of the changed bytes.
bool InsertBlock(const PassPlan& plan, Platform& platform, StreamState& state,
                 const TranslationTable& table, const std::uint8_t* in, std::size_t n);

}  // namespace mirvo::blockpass::x86
