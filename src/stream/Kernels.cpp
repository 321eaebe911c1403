/*
 * Turns the kernel lists into a table of infos, picks a kernel for a plan and runs the pass with
 * it. ChooseKernel and TranslateWith both rest on Fits, which compares the plan and the processor
 * level with the needs in that table. TranslateWith tests the fit once more before it hands blocks
 * to the kernel's function, and falls back to the plain loop.
 */
#include "stream/Kernels.h"

#include "stream/Buffers.h"
#include "stream/portable/Portable.h"

#if MIRVO_X86
#include "stream/x86/X86Kernels.h"
#endif

namespace mirvo {

namespace {

#if MIRVO_X86
#define MIRVO_X86_BLOCK(block) &kernels::x86::block
#else
// The entry stays in the table without its function, so that the positions still match the enum;
// Available then turns it down.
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

// InfoOf uses the enum value as an index, so an info out of order would give a kernel another
// one's needs and function. The build stops instead.
constexpr bool InListOrder() {
    for (std::size_t k = 0; k < std::size(kInfos); ++k) {
        if (kInfos[k].kernel != kKernels[k]) return false;
    }
    return std::size(kInfos) == std::size(kKernels);
}
static_assert(InListOrder());

// The plain loop, entry by entry.
void TranslateByteByByte(const PassContext& pass) {
    std::uint8_t b = 0;
    while (NextByte(pass.platform, pass.state, b)) {
        // An empty entry appends 0 bytes and the loop goes on; only a failed write ends it early.
        if (!AppendBytes(pass.platform, pass.state, pass.table.Slot(b), pass.table.Length(b)))
            return;
    }
}

}  // namespace

// The choice, from the fastest kernel down; a processor-specific kernel
// comes before the portable one of its sort where it fits.
Kernel ChooseKernel(const PassPlan& plan, Cpu cpu) {
    const auto fits = [&plan, cpu](Kernel kernel) { return Fits(kernel, plan, cpu); };
    // The portable kernel is returned untested, so each caller must already know that it fits.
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
    // Pairs is tested first because it is the fallback when PairWindows does not fit.
    if (fits(Kernel::Pairs)) return first(Kernel::PairWindows, Kernel::Pairs);
    // A table with 128 changed bytes still gets a Scan; one with 129 goes on to the slot copies.
    if (plan.changedCount <= kScanMostChanged) {
        if (fits(Kernel::ScanAvx512)) return Kernel::ScanAvx512;
        return first(Kernel::ScanAvx2, Kernel::Scan);
    }
    // Slots64 needs nothing of the table, so every plan ends with a kernel: a longest entry of 16
    // bytes takes Slots16, one of 17 Slots64.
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
    // Asks for the processor's own level, not the one RunCpu caps, so a kernel named by the caller
    // runs even above that cap.
    const KernelInfo& info =
        InfoOf(Fits(kernel, pass.plan, ProcessorCpu()) ? kernel : Kernel::PerByte);
    // Only PerByte gets here without a function, since Fits refuses the others that have none.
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
    // No flush is made here: a last block that is not full waits in OutBuffer for FlushOutBuffer,
    // whose failure this result cannot show.
    return state.Failure;
}

}  // namespace mirvo
