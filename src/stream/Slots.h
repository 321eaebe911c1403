// The slot copies: one fixed-size copy of a byte's entry slot per input byte.
// Kernels of their own, and the end of a block for the Scan kernels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/Platform.h"
#include "stream/PassContext.h"
#include "stream/PassPlan.h"
#include "stream/StreamState.h"
#include "table/TranslationTable.h"

namespace mirvo::kernels {

// Entries of up to 16 bytes, in one 16-byte copy each.
bool Slots16Block(const PassContext& pass, std::span<const std::uint8_t> in);

// Any entries, in one copy of the whole 64-byte slot each.
bool Slots64Block(const PassContext& pass, std::span<const std::uint8_t> in);

}  // namespace mirvo::kernels
