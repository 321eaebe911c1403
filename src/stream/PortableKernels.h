// The block functions of the portable kernels (Kernels.h); the slot copies
// are in Slots.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"
#include "stream/PassPlan.h"
#include "stream/StreamState.h"
#include "table/TranslationTable.h"

namespace mirvo::kernels {

bool CopyBlock(const PassPlan& plan, Platform& platform, StreamState& state,
               const TranslationTable& table, const std::uint8_t* in, std::size_t n);
bool MapBlock(const PassPlan& plan, Platform& platform, StreamState& state,
              const TranslationTable& table, const std::uint8_t* in, std::size_t n);
bool SqueezeBlock(const PassPlan& plan, Platform& platform, StreamState& state,
                  const TranslationTable& table, const std::uint8_t* in, std::size_t n);
bool PortableScanBlock(const PassPlan& plan, Platform& platform, StreamState& state,
                       const TranslationTable& table, const std::uint8_t* in, std::size_t n);

}  // namespace mirvo::kernels
