// The instruction-set levels the kernels are chosen by, and the level of
// the processor running the program.
#pragma once

#include <optional>
#include <string_view>

namespace mirvo {

// The instruction sets a kernel may use beyond the portable C++, as levels,
// each of which includes those below it. Sse2 is part of x86-64; the others
// are looked up on the processor running the program: Ssse3 with POPCNT,
// Avx2 with POPCNT and BMI1 (every processor with AVX2 has them), Avx512 the
// AVX-512 foundation with BW, VL, VBMI and VBMI2, and BMI2, where the
// operating system keeps the zmm and mask registers.
enum class Cpu { Portable, Sse2, Ssse3, Avx2, Avx512 };

// The level of the processor running the program.
Cpu ProcessorCpu();

// The level the program chooses its kernel for: the processor's, or a lesser
// one named in the environment variable MIRVO_ISA, so that the tests and the
// bench can run the choice as a lesser processor would. A value that names
// no level, or a greater one, changes nothing.
Cpu RunCpu();

// The levels by the names MIRVO_ISA takes: portable, sse2, ssse3, avx2,
// avx512.
std::optional<Cpu> CpuNamed(std::string_view name);
const char* CpuName(Cpu cpu);

}  // namespace mirvo
