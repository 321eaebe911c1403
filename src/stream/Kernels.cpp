#include "stream/Kernels.h"

#include "stream/Buffers.h"
#include "stream/PortableKernels.h"
#include "stream/Slots.h"

#if MIRVO_X86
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
    PassKernel{PassKind::Name, #Name, needs, limits, block},
#define MIRVO_X86_KERNEL(Name, needs, limits, block) \
    PassKernel{PassKind::Name, #Name, needs, limits, MIRVO_X86_BLOCK(block)},

using namespace kernels;

constexpr PassKernel kKernels[] = {MIRVO_PORTABLE_KERNELS(MIRVO_PORTABLE_KERNEL)
                                       MIRVO_X86_KERNELS(MIRVO_X86_KERNEL)};

#undef MIRVO_PORTABLE_KERNEL
#undef MIRVO_X86_KERNEL
#undef MIRVO_X86_BLOCK

constexpr bool InListOrder() {
    for (std::size_t k = 0; k < std::size(kKernels); ++k) {
        if (kKernels[k].kind != kPassKinds[k]) return false;
    }
    return std::size(kKernels) == std::size(kPassKinds);
}
static_assert(InListOrder());

bool ProcessorHas(Cpu cpu) {
    switch (cpu) {
        case Cpu::Any: return true;
#if MIRVO_X86
        case Cpu::Sse2: return true;
        case Cpu::Ssse3: return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
        case Cpu::Avx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
                   __builtin_cpu_supports("bmi");
#else
        default: return false;
#endif
    }
    return false;
}

// The plain loop, entry by entry.
void TranslateByteByByte(Platform& platform, StreamState& state, const TranslationTable& table) {
    std::uint8_t b = 0;
    while (NextByte(platform, state, b)) {
        if (!AppendBytes(platform, state, table.Slot(b), table.Length(b))) return;
    }
}

}  // namespace

// The choice, from the fastest kernel down; a processor-specific kernel
// comes before the portable one of its kind where it fits.
PassKind ChooseKernel(const PassPlan& plan) {
    const auto fits = [&plan](PassKind kind) { return Fits(KernelOf(kind), plan); };
    const auto first = [&fits](PassKind fast, PassKind portable) {
        return fits(fast) ? fast : portable;
    };
    if (plan.identity) return PassKind::Copy;
    if (plan.singleBytes) return first(PassKind::ByteRanges, PassKind::ByteMap);
    if (fits(PassKind::SqueezeSimd)) return PassKind::SqueezeSimd;
    if (plan.atMostOne) return PassKind::Squeeze;
    if (fits(PassKind::Insert)) return PassKind::Insert;
    if (fits(PassKind::Runs)) return PassKind::Runs;
    if (fits(PassKind::Pairs)) return first(PassKind::PairWindows, PassKind::Pairs);
    if (plan.specialCount <= kScanMostChanged) return first(PassKind::ScanAvx2, PassKind::Scan);
    return first(PassKind::Slots16, PassKind::Slots64);
}

const PassKernel& KernelOf(PassKind kind) {
    return kKernels[static_cast<std::size_t>(kind)];
}

const char* PassKindName(PassKind kind) {
    return KernelOf(kind).name;
}

bool KernelAvailable(const PassKernel& kernel) {
    return (kernel.kind == PassKind::PerByte || kernel.block != nullptr) &&
           ProcessorHas(kernel.needs.cpu);
}

bool Fits(const PassKernel& kernel, const PassPlan& plan) {
    const Needs& needs = kernel.needs;
    if (!KernelAvailable(kernel)) return false;
    return plan.shortest >= needs.shortest && plan.longest <= needs.longest &&
           plan.changedShortest >= needs.changedShortest && plan.specialCount >= needs.minChanged &&
           plan.specialCount <= needs.maxChanged && (!needs.keepOrDelete || plan.selfOrEmpty) &&
           plan.rangeCount <= needs.maxRanges;
}

void TranslateWith(Platform& platform, StreamState& state, const TranslationTable& table,
                   const PassPlan& plan, PassKind kind) {
    const PassKernel& kernel = KernelOf(Fits(KernelOf(kind), plan) ? kind : PassKind::PerByte);
    if (kernel.block == nullptr) {
        TranslateByteByByte(platform, state, table);
        return;
    }
    if (kernel.needs.pairTable) RunPairPass() = {};
    // The same reads as NextByte makes: one per block, a new one only when
    // the current block is used up.
    while (!state.WriteFailed) {
        if (state.BufPos >= state.BytesRead && !ReadBlock(platform, state)) return;
        if (!kernel.block(plan, platform, state, table, state.InBuffer.data() + state.BufPos,
                          state.BytesRead - state.BufPos)) {
            return;
        }
        state.BufPos = state.BytesRead;
    }
}

bool PassFits(PassKind kind, const TranslationTable& table) {
    return Fits(KernelOf(kind), PlanPass(table));
}

PassKind ChoosePass(const TranslationTable& table) {
    return ChooseKernel(PlanPass(table));
}

std::optional<IoFailure> TranslateStreamWith(Platform& platform, StreamState& state,
                                             const TranslationTable& table, PassKind kind) {
    TranslateWith(platform, state, table, PlanPass(table), kind);
    return state.Failure;
}

}  // namespace mirvo
