// The block-at-a-time ways of the pass (PassKind other than PerByte): the
// portable ones here, the processor-specific ones behind this one switch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stream/PassPlan.h"
#include "stream/Stream.h"

namespace mirvo::blockpass {

// Whether the kind fits a table of this plan on this machine.
bool Fits(PassKind kind, const PassPlan& plan);

// Translates InBuffer from BufPos up to BytesRead into OutBuffer, writing
// every block that fills; false once a write has failed. The kind must fit.
bool TranslateBlock(PassKind kind, const PassPlan& plan, Platform& platform, StreamState& state,
                    const TranslationTable& table);

// Portable ways that the processor-specific ones finish a block with.
bool SqueezeBlock(Platform& platform, StreamState& state, const TranslationTable& table,
                  const std::uint8_t* in, std::size_t n);
bool Slots16Block(Platform& platform, StreamState& state, const TranslationTable& table,
                  const std::uint8_t* in, std::size_t n);
bool Slots64Block(Platform& platform, StreamState& state, const TranslationTable& table,
                  const std::uint8_t* in, std::size_t n);

}  // namespace mirvo::blockpass
