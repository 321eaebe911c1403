#include "stream/Cpu.h"

#include <cstddef>
#include <cstdlib>
#include <iterator>

#if MIRVO_X86
// The C library of GNU systems has looked the processor up at its start,
// with what the system keeps of its registers; elsewhere the program asks
// the processor itself. The header is C: clang's C++ knows no _Bool, so a
// clang build (the fuzzers) asks the processor too.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define MIRVO_CPU_FROM_LIBRARY 1
#else
#include <cpuid.h>
#define MIRVO_CPU_FROM_LIBRARY 0
#endif
#endif

namespace mirvo {

namespace {

constexpr const char* kCpuNames[] = {"portable", "sse2", "ssse3", "avx2", "avx512"};
static_assert(std::size(kCpuNames) == static_cast<std::size_t>(Cpu::Avx512) + 1);

#if MIRVO_X86 && MIRVO_CPU_FROM_LIBRARY
// Each feature counts only where the system lets the program use it: the
// AVX ones where it keeps the ymm registers, the AVX-512 ones the zmm and
// mask registers too; and none the library's tunables turned off
// (the tunable glibc.cpu.hwcaps in GLIBC_TUNABLES).
Cpu LookUpProcessor() {
    if (!CPU_FEATURE_ACTIVE(SSSE3) || !CPU_FEATURE_ACTIVE(POPCNT)) return Cpu::Sse2;
    if (!CPU_FEATURE_ACTIVE(AVX2) || !CPU_FEATURE_ACTIVE(BMI1)) return Cpu::Ssse3;
    if (!CPU_FEATURE_ACTIVE(AVX512F) || !CPU_FEATURE_ACTIVE(AVX512BW) ||
        !CPU_FEATURE_ACTIVE(AVX512VL) || !CPU_FEATURE_ACTIVE(AVX512_VBMI) ||
        !CPU_FEATURE_ACTIVE(AVX512_VBMI2) || !CPU_FEATURE_ACTIVE(BMI2)) {
        return Cpu::Avx2;
    }
    return Cpu::Avx512;
}
#else
#if MIRVO_X86
// Whether the operating system saves and restores the mask registers and
// all 512 bits of the zmm registers (XCR0: SSE, AVX, opmask, ZMM_Hi256,
// Hi16_ZMM), without which AVX-512 instructions fault or lose state.
bool SystemKeepsZmm() {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) return false;
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned kZmmState = 0xE6;
    return (low & kZmmState) == kZmmState;
}
#endif

Cpu LookUpProcessor() {
#if MIRVO_X86
    if (!__builtin_cpu_supports("ssse3") || !__builtin_cpu_supports("popcnt")) return Cpu::Sse2;
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("bmi")) return Cpu::Ssse3;
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw") ||
        !__builtin_cpu_supports("avx512vl") || !__builtin_cpu_supports("avx512vbmi") ||
        !__builtin_cpu_supports("avx512vbmi2") || !__builtin_cpu_supports("bmi2") ||
        !SystemKeepsZmm()) {
        return Cpu::Avx2;
    }
    return Cpu::Avx512;
#else
    return Cpu::Portable;
#endif
}
#endif

}  // namespace

Cpu ProcessorCpu() {
    // The processor does not change while the program runs.
    static const Cpu cpu = LookUpProcessor();
    return cpu;
}

std::optional<Cpu> CpuNamed(std::string_view name) {
    for (std::size_t c = 0; c < std::size(kCpuNames); ++c) {
        if (name == kCpuNames[c]) return static_cast<Cpu>(c);
    }
    return std::nullopt;
}

const char* CpuName(Cpu cpu) {
    return kCpuNames[static_cast<std::size_t>(cpu)];
}

Cpu RunCpu() {
    const Cpu processor = ProcessorCpu();
    const char* value = std::getenv("MIRVO_ISA");
    const std::optional<Cpu> cap = value != nullptr ? CpuNamed(value) : std::nullopt;
    return cap && *cap < processor ? *cap : processor;
}

}  // namespace mirvo
