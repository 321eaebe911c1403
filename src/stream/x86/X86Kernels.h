// The block functions of the kernels that use x86 vector instructions
// (Kernels.h), one file per instruction set. SSE2 is part of x86-64; the
// others are called only where the processor running the program has their
// instructions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "stream/PassContext.h"
#include "stream/parts/LeadPairs.h"
#include "stream/parts/Utf8Tally.h"

namespace mirvo::kernels::x86 {

// Sse2.cpp
bool ByteRangesBlock(const PassContext& pass, std::span<const std::uint8_t> in);
bool RunsBlock(const PassContext& pass, std::span<const std::uint8_t> in);

// Ssse3.cpp
bool SqueezeSimdBlock(const PassContext& pass, std::span<const std::uint8_t> in);
bool InsertBlock(const PassContext& pass, std::span<const std::uint8_t> in);

// Avx2.cpp
bool ScanAvx2Block(const PassContext& pass, std::span<const std::uint8_t> in);
bool PairWindowsBlock(const PassContext& pass, std::span<const std::uint8_t> in);

// Avx512.cpp
bool CompressBlock(const PassContext& pass, std::span<const std::uint8_t> in);
bool PermuteBlock(const PassContext& pass, std::span<const std::uint8_t> in);
bool PackBlock(const PassContext& pass, std::span<const std::uint8_t> in);
bool ExpandBlock(const PassContext& pass, std::span<const std::uint8_t> in);
bool ScanAvx512Block(const PassContext& pass, std::span<const std::uint8_t> in);

// The guard's search for a pair that replacements begin with
// (parts/LeadPairs.h). Sse2.cpp, Avx2.cpp, Avx512.cpp.
std::size_t LeadPairStepsSse2(const std::uint8_t* p, std::size_t at, std::size_t n,
                              const std::uint64_t* pairs);
std::size_t LeadPairStepsAvx2(const std::uint8_t* p, std::size_t at, std::size_t n,
                              const std::uint64_t* pairs);
std::size_t LeadPairStepsAvx512(const std::uint8_t* p, std::size_t at, std::size_t n,
                                const std::uint64_t* pairs);

// The guard's count of UTF-8 (parts/Utf8Tally.h), a window at a time.
// Sse2.cpp, Avx2.cpp, Avx512.cpp.
std::size_t Utf8TallyStepsSse2(const std::uint8_t* p, std::size_t at, std::size_t end,
                               Utf8Tally& tally);
std::size_t Utf8TallyStepsAvx2(const std::uint8_t* p, std::size_t at, std::size_t end,
                               Utf8Tally& tally);
std::size_t Utf8TallyStepsAvx512(const std::uint8_t* p, std::size_t at, std::size_t end,
                                 Utf8Tally& tally);

}  // namespace mirvo::kernels::x86
