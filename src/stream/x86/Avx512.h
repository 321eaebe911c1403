// The AVX-512 kernels' work on a run of input bytes, below their block
// functions (X86Kernels.h): each translates in[0..n) into out and answers how
// many bytes it put out. They use AVX-512 F, BW, VL, VBMI and VBMI2, BMI2 and
// POPCNT, and are called only where the processor has them and the system
// keeps the zmm registers (Cpu::Avx512).
//
// Each works 64 input bytes a step, the table held in registers: the plan's
// entry planes, looked up by byte permutes. A step stores a whole 64-byte
// register at the output position and moves the position on by what it
// holds, so out must have room for the longest output and 64 bytes more.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stream/PassPlan.h"

namespace mirvo::kernels::x86 {

// Every entry 0 to kCompressLongest bytes (PassPlan.h): for each 16 input bytes, 16 slots of four
// bytes packed to their entries' bytes by vpcompressb. With plan.lowUnchanged only the planes'
// upper halves are looked up, and the sign bit finds the bytes that change.
std::size_t CompressStep(const PassPlan& plan, const std::uint8_t* in, std::size_t n,
                         std::uint8_t* out);

// Every entry one byte: vpermb through the byte map.
std::size_t PermuteStep(const PassPlan& plan, const std::uint8_t* in, std::size_t n,
                        std::uint8_t* out);

// Every entry 0 or 1 byte: through the byte map, then vpcompressb keeps the
// bytes whose entry is one byte.
std::size_t PackStep(const PassPlan& plan, const std::uint8_t* in, std::size_t n,
                     std::uint8_t* out);

// Every byte itself or kExpandLongest bytes: the first bytes and the second bytes put
// in place by vpexpandb, their positions by pdep and pext.
std::size_t ExpandStep(const PassPlan& plan, const std::uint8_t* in, std::size_t n,
                       std::uint8_t* out);

}  // namespace mirvo::kernels::x86
