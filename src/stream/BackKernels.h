// The kernels of the way back (-r) and of the mend: each declared once in
// the list below, with what it needs of a table and of the processor, and
// its block function, in the layout of the forward pass (Kernels.h): the
// portable ones in back/Portable.cpp, those of x86-64 in x86/Back<set>.cpp.
// ChooseBackKernel picks one.
//
// Every kernel gives outfile the same bytes in the same writes as
// BackPerByte, which steps through every place with the look-up of
// BackTable; the others skip the runs of bytes that read back as themselves
// a window at a time, or, where every entry is one byte, look each byte up in
// the inverse map.
//
// Adding a kernel: its block function (BackPass.h) in the file of its
// instruction set, built for those instructions and flattened as the forward
// ones are; one line in the list; its place in ChooseBackKernel. The tests
// run it against BackPerByte at the window's limits and one past them, on
// every processor that has its level.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/IoFailure.h"
#include "platform/Platform.h"
#include "stream/Cpu.h"
#include "stream/StreamState.h"
#include "stream/back/BackPass.h"
#include "table/ReadBack.h"

namespace mirvo {

// What a back kernel needs of a table.
struct BackNeeds {
    bool singleBytes = false;  // every entry that is not empty one byte
    // Every byte below 0x80 reads back as itself, so that the sign bit finds
    // the others.
    bool lowSelf = false;
    // Every entry from 0x80 up a UTF-8 character of two or three bytes, looked
    // up directly (BackTable::Utf8Direct).
    bool utf8Direct = false;
    // One byte becomes a byte that stays and itself (BackTable::OnePair).
    bool onePair = false;
    Cpu cpu = Cpu::Portable;
};

// The window of each kernel that has one: the tests put entries and unmatched
// bytes at its edges and where its windows stop before the end of a block,
// one before and one past each.
struct BackLimits {
    std::size_t window = 0;
};

// BACK_KERNEL(Name, BackNeeds, BackLimits, block function).
#define MIRVO_PORTABLE_BACK_KERNELS(BACK_KERNEL)                                         \
    BACK_KERNEL(BackPerByte, (BackNeeds{}), (BackLimits{}), nullptr)                     \
    /* every entry one byte: each byte through the inverse map */                        \
    BACK_KERNEL(BackMap, (BackNeeds{.singleBytes = true}), (BackLimits{}), BackMapBlock) \
    /* the runs of bytes that read back as themselves, 8 bytes a step */                 \
    BACK_KERNEL(BackScan, (BackNeeds{}), (BackLimits{.window = 8}), BackScanBlock)

#define MIRVO_X86_BACK_KERNELS(BACK_KERNEL)                                              \
    /* the runs 32 bytes a step, the others found by shuffles or by the sign bit */      \
    BACK_KERNEL(BackScanAvx2, (BackNeeds{.cpu = Cpu::Avx2}), (BackLimits{.window = 32}), \
                BackScanAvx2Block)                                                       \
    /* a code page back from UTF-8: 64 bytes a step, the characters' lead bytes */       \
    /* packed by vpcompressb, looked up, and put back in place by vpexpandb */           \
    BACK_KERNEL(BackUtf8Avx512,                                                          \
                (BackNeeds{.lowSelf = true, .utf8Direct = true, .cpu = Cpu::Avx512}),    \
                (BackLimits{.window = 64}), BackUtf8Avx512Block)                         \
    /* CR LF back to LF and the like: 64 bytes a step, the first byte of each pair */    \
    /* dropped by vpcompressb */                                                         \
    BACK_KERNEL(BackPairAvx512, (BackNeeds{.onePair = true, .cpu = Cpu::Avx512}),        \
                (BackLimits{.window = 64}), BackPairAvx512Block)                         \
    /* the runs 64 bytes a step, where every byte below 0x80 reads back as itself */     \
    BACK_KERNEL(BackScanAvx512, (BackNeeds{.lowSelf = true, .cpu = Cpu::Avx512}),        \
                (BackLimits{.window = 64}), BackScanAvx512Block)

#define MIRVO_BACK_KERNEL_NAME(Name, needs, limits, block) Name,
enum class BackKernel {
    MIRVO_PORTABLE_BACK_KERNELS(MIRVO_BACK_KERNEL_NAME)
        MIRVO_X86_BACK_KERNELS(MIRVO_BACK_KERNEL_NAME)
};
#undef MIRVO_BACK_KERNEL_NAME

#define MIRVO_BACK_KERNEL_NAME(Name, needs, limits, block) BackKernel::Name,
inline constexpr BackKernel kBackKernels[] = {MIRVO_PORTABLE_BACK_KERNELS(MIRVO_BACK_KERNEL_NAME)
                                                  MIRVO_X86_BACK_KERNELS(MIRVO_BACK_KERNEL_NAME)};
#undef MIRVO_BACK_KERNEL_NAME

struct BackKernelInfo {
    BackKernel kernel;
    const char* name;
    BackNeeds needs;
    BackLimits limits;
    // Null for BackPerByte, and for a kernel that this build does not have.
    BackBlockFunction block;
};

const BackKernelInfo& InfoOf(BackKernel kernel);
const char* KernelName(BackKernel kernel);
bool Available(BackKernel kernel, Cpu cpu);
bool Fits(BackKernel kernel, const BackTable& back, Cpu cpu);
BackKernel ChooseBackKernel(const BackTable& back, Cpu cpu);

// Reads the rest of infile back into OutBuffer with this kernel, or with
// BackPerByte where it does not fit on this processor. The first failed read
// or write is the state's; an unmatched byte that stopped the pass, the
// pass's.
void ReadBackWith(const BackContext& c, BackKernel kernel);

// The same with the kernel the program chooses.
[[nodiscard]] std::optional<IoFailure> ReadBackStream(Platform& platform, StreamState& state,
                                                      const BackTable& back, BackPass& pass);

}  // namespace mirvo
