// The block functions of the kernels that use x86 vector instructions
// (Kernels.h): SSE2, which every x86-64 processor has, and SSSE3 and AVX2,
// called only where the processor running the program has them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/Platform.h"
#include "stream/PassContext.h"
#include "stream/PassPlan.h"
#include "stream/StreamState.h"
#include "table/TranslationTable.h"

namespace mirvo::kernels::x86 {

bool ByteRangesBlock(const PassContext& pass, std::span<const std::uint8_t> in);
bool SqueezeSimdBlock(const PassContext& pass, std::span<const std::uint8_t> in);
bool RunsBlock(const PassContext& pass, std::span<const std::uint8_t> in);
// In ScanAvx2.cpp, the one file built for AVX2.
bool ScanAvx2Block(const PassContext& pass, std::span<const std::uint8_t> in);
// PairWindowsAvx2.cpp, through the run's pair table.
bool PairWindowsBlock(const PassContext& pass, std::span<const std::uint8_t> in);
// InsertSsse3.cpp.
bool InsertBlock(const PassContext& pass, std::span<const std::uint8_t> in);

}  // namespace mirvo::kernels::x86
