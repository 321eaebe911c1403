// The block functions of the portable kernels (Kernels.h), in plain C++.
#pragma once

#include <cstdint>
#include <span>

#include "stream/PassContext.h"

namespace mirvo::kernels {

bool CopyBlock(const PassContext& pass, std::span<const std::uint8_t> in);
// Every entry must be one byte long, since no length is looked up.
bool MapBlock(const PassContext& pass, std::span<const std::uint8_t> in);
// Entries must be 0 or 1 byte long; after a 0 the next byte overwrites the one stored.
bool SqueezeBlock(const PassContext& pass, std::span<const std::uint8_t> in);
bool ScanBlock(const PassContext& pass, std::span<const std::uint8_t> in);
bool PairsBlock(const PassContext& pass, std::span<const std::uint8_t> in);
// An entry over 16 bytes would be cut short yet counted in full.
bool Slots16Block(const PassContext& pass, std::span<const std::uint8_t> in);
bool Slots64Block(const PassContext& pass, std::span<const std::uint8_t> in);

}  // namespace mirvo::kernels
