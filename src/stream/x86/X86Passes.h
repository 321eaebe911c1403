// The ways of the pass that use x86 vector instructions: SSE2, which every
// x86-64 processor has, and SSSE3 and AVX2, used where the processor running
// the program has them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stream/PassPlan.h"
#include "stream/Stream.h"

namespace mirvo::blockpass::x86 {

// Whether the processor-specific kind fits a table of this plan on this
// processor; false for every other kind.
bool Fits(PassKind kind, const PassPlan& plan);

// Translates in[0..n) the given way, which must fit; the arguments as for
// blockpass::TranslateBlock.
bool TranslateBlock(PassKind kind, const PassPlan& plan, Platform& platform, StreamState& state,
                    const TranslationTable& table, const std::uint8_t* in, std::size_t n);

// ScanAvx2 (ScanAvx2.cpp, built for AVX2); only where the processor has it.
bool ScanAvx2Block(const PassPlan& plan, Platform& platform, StreamState& state,
                   const TranslationTable& table, const std::uint8_t* in, std::size_t n);

}  // namespace mirvo::blockpass::x86
