#include "stream/Cpu.h"

#include <cstddef>
#include <cstdlib>
#include <iterator>

#if MIRVO_X86
#include <cpuid.h>
#endif

namespace mirvo {

namespace {

constexpr const char* kCpuNames[] = {"portable", "sse2", "ssse3", "avx2", "avx512"};
static_assert(std::size(kCpuNames) == static_cast<std::size_t>(Cpu::Avx512) + 1);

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
