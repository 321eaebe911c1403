// The block functions of the kernels that use x86 vector instructions
// (Kernels.h): SSE2, which every x86-64 processor has, and SSSE3 and AVX2,
// called only where the processor running the program has them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"
#include "stream/PassPlan.h"
#include "stream/StreamState.h"
#include "table/TranslationTable.h"

namespace mirvo::kernels::x86 {

bool ByteRangesBlock(const PassPlan& plan, Platform& platform, StreamState& state,
                     const TranslationTable& table, const std::uint8_t* in, std::size_t n);
bool SqueezeSimdBlock(const PassPlan& plan, Platform& platform, StreamState& state,
                      const TranslationTable& table, const std::uint8_t* in, std::size_t n);
bool RunsBlock(const PassPlan& plan, Platform& platform, StreamState& state,
               const TranslationTable& table, const std::uint8_t* in, std::size_t n);
// In ScanAvx2.cpp, the one file built for AVX2.
bool ScanAvx2Block(const PassPlan& plan, Platform& platform, StreamState& state,
                   const TranslationTable& table, const std::uint8_t* in, std::size_t n);
// PairWindowsAvx2.cpp, through the run's pair table.
bool PairWindowsBlock(const PassPlan& plan, Platform& platform, StreamState& state,
                      const TranslationTable& table, const std::uint8_t* in, std::size_t n);
// InsertSsse3.cpp.
bool InsertBlock(const PassPlan& plan, Platform& platform, StreamState& state,
                 const TranslationTable& table, const std::uint8_t* in, std::size_t n);

}  // namespace mirvo::kernels::x86
