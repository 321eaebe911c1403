// The block functions of the back kernels that use x86 vector instructions
// (BackKernels.h), one file per instruction set; each is called only
// where the processor running the program has its instructions.
#pragma once

#include <cstdint>
#include <span>

#include "stream/back/BackPass.h"

namespace mirvo::kernels::x86 {

// BackAvx2.cpp
bool BackScanAvx2Block(const BackContext& c, std::span<const std::uint8_t> in);

// BackAvx512.cpp
bool BackScanAvx512Block(const BackContext& c, std::span<const std::uint8_t> in);
bool BackUtf8Avx512Block(const BackContext& c, std::span<const std::uint8_t> in);
bool BackPairAvx512Block(const BackContext& c, std::span<const std::uint8_t> in);

}  // namespace mirvo::kernels::x86
