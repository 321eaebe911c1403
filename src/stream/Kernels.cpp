#include "stream/Kernels.h"

#include <cstdlib>

#include "stream/Buffers.h"
#include "stream/portable/Portable.h"

#if MIRVO_X86
// The C library of GNU systems has looked the processor up at its start,
// with what the system keeps of its registers; elsewhere the program asks
// the processor itself.
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define MIRVO_CPU_FROM_LIBRARY 1
#else
#include <cpuid.h>
#define MIRVO_CPU_FROM_LIBRARY 0
#endif

#include "stream/x86/X86Kernels.h"
#endif

namespace mirvo {

namespace {

#if MIRVO_X86
#define MIRVO_X86_BLOCK(block) &kernels::x86::block
#else
#define MIRVO_X86_BLOCK(block) nullptr
#endif

#define MIRVO_PORTABLE_KERNEL(Name, needs, limits, block) \
    KernelInfo{Kernel::Name, #Name, needs, limits, block},
#define MIRVO_X86_KERNEL(Name, needs, limits, block) \
    KernelInfo{Kernel::Name, #Name, needs, limits, MIRVO_X86_BLOCK(block)},

using namespace kernels;

constexpr KernelInfo kInfos[] = {MIRVO_PORTABLE_KERNELS(MIRVO_PORTABLE_KERNEL)
                                     MIRVO_X86_KERNELS(MIRVO_X86_KERNEL)};

#undef MIRVO_PORTABLE_KERNEL
#undef MIRVO_X86_KERNEL
#undef MIRVO_X86_BLOCK

constexpr bool InListOrder() {
    for (std::size_t k = 0; k < std::size(kInfos); ++k) {
        if (kInfos[k].kernel != kKernels[k]) return false;
    }
    return std::size(kInfos) == std::size(kKernels);
}
static_assert(InListOrder());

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

// The plain loop, entry by entry.
void TranslateByteByByte(const PassContext& pass) {
    std::uint8_t b = 0;
    while (NextByte(pass.platform, pass.state, b)) {
        if (!AppendBytes(pass.platform, pass.state, pass.table.Slot(b), pass.table.Length(b)))
            return;
    }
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

// The choice, from the fastest kernel down; a processor-specific kernel
// comes before the portable one of its sort where it fits.
Kernel ChooseKernel(const PassPlan& plan, Cpu cpu) {
    const auto fits = [&plan, cpu](Kernel kernel) { return Fits(kernel, plan, cpu); };
    const auto first = [&fits](Kernel fast, Kernel portable) {
        return fits(fast) ? fast : portable;
    };
    if (plan.identity) return Kernel::Copy;
    if (fits(Kernel::Permute)) return Kernel::Permute;
    if (plan.singleBytes) return first(Kernel::ByteRanges, Kernel::ByteMap);
    if (fits(Kernel::Pack)) return Kernel::Pack;
    if (fits(Kernel::SqueezeSimd)) return Kernel::SqueezeSimd;
    if (plan.atMostOne) return Kernel::Squeeze;
    if (fits(Kernel::Expand)) return Kernel::Expand;
    if (fits(Kernel::Insert)) return Kernel::Insert;
    if (fits(Kernel::Runs)) return Kernel::Runs;
    if (fits(Kernel::Compress)) return Kernel::Compress;
    if (fits(Kernel::Pairs)) return first(Kernel::PairWindows, Kernel::Pairs);
    if (plan.changedCount <= kScanMostChanged) {
        if (fits(Kernel::ScanAvx512)) return Kernel::ScanAvx512;
        return first(Kernel::ScanAvx2, Kernel::Scan);
    }
    return first(Kernel::Slots16, Kernel::Slots64);
}

const KernelInfo& InfoOf(Kernel kernel) {
    return kInfos[static_cast<std::size_t>(kernel)];
}

const char* KernelName(Kernel kernel) {
    return InfoOf(kernel).name;
}

bool Available(Kernel kernel, Cpu cpu) {
    const KernelInfo& info = InfoOf(kernel);
    return (kernel == Kernel::PerByte || info.block != nullptr) && info.needs.cpu <= cpu;
}

bool Fits(Kernel kernel, const PassPlan& plan, Cpu cpu) {
    const Needs& needs = InfoOf(kernel).needs;
    if (!Available(kernel, cpu)) return false;
    return plan.shortest >= needs.shortest && plan.longest <= needs.longest &&
           plan.changedShortest >= needs.changedShortest && plan.changedCount >= needs.minChanged &&
           plan.changedCount <= needs.maxChanged && (!needs.keepOrDelete || plan.selfOrEmpty) &&
           plan.rangeCount <= needs.maxRanges;
}

void TranslateWith(const PassContext& pass, Kernel kernel) {
    const KernelInfo& info =
        InfoOf(Fits(kernel, pass.plan, ProcessorCpu()) ? kernel : Kernel::PerByte);
    if (info.block == nullptr) {
        TranslateByteByByte(pass);
        return;
    }
    ForEachBlock(pass.platform, pass.state,
                 [&](std::span<const std::uint8_t> in) { return info.block(pass, in); });
}

bool Fits(Kernel kernel, const TranslationTable& table, Cpu cpu) {
    return Fits(kernel, PlanPass(table), cpu);
}

Kernel ChooseKernel(const TranslationTable& table, Cpu cpu) {
    return ChooseKernel(PlanPass(table), cpu);
}

std::optional<IoFailure> TranslateStreamWith(Platform& platform, StreamState& state,
                                             const TranslationTable& table, Kernel kernel) {
    const PassPlan plan = PlanPass(table);
    TranslateWith({plan, table, platform, state}, kernel);
    return state.Failure;
}

}  // namespace mirvo
