// The block functions of the portable back kernels (BackKernels.h), in plain
// C++.
#pragma once

#include <cstdint>
#include <span>

#include "stream/back/BackPass.h"

namespace mirvo::kernels {

bool BackMapBlock(const BackContext& c, std::span<const std::uint8_t> in);
bool BackScanBlock(const BackContext& c, std::span<const std::uint8_t> in);

}  // namespace mirvo::kernels
