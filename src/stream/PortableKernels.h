// The block functions of the portable kernels (Kernels.h); the slot copies
// are in Slots.h.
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

bool CopyBlock(const PassContext& pass, std::span<const std::uint8_t> in);
bool MapBlock(const PassContext& pass, std::span<const std::uint8_t> in);
bool SqueezeBlock(const PassContext& pass, std::span<const std::uint8_t> in);
bool PortableScanBlock(const PassContext& pass, std::span<const std::uint8_t> in);

}  // namespace mirvo::kernels
