// The kernels of the translating pass: each declared once in the list below,
// with what it needs of a table, the limits inside it that the tests build
// tables at, and its block function. The kernel names, the info, the fit
// test and the dispatch all come from the list; ChooseKernel (Kernels.cpp)
// picks one.
//
// Every kernel gives outfile the same bytes in the same writes as PerByte,
// the plain loop (NextByte and one append per entry); the others use what the
// table knows of itself to do a block's work in fewer steps.
//
// Adding a kernel:
// - its block function (PassContext.h) in the file of its instruction set,
//   portable/Portable.cpp or x86/<set>.cpp, declared in portable/Portable.h
//   or x86/X86Kernels.h; each function that uses the set's instructions
//   carries their gnu::target attribute, and the entry function also
//   gnu::flatten, so that what it calls is built into it for them. It calls
//   the shared parts (parts/: the window loop, the slot copies, the pair
//   table; Buffers.h) and never another kernel's block function;
// - one line in the list: its name, its Needs (with the Cpu level it needs),
//   its Limits, its block function;
// - its place in ChooseKernel, before the kernel it is faster than;
// - a new source file in CMakeLists.txt, beside the others of x86-64.
// The tests then build tables at its limits, run it against PerByte on every
// processor that has its level, and under each lesser cap check that it is
// not chosen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/IoFailure.h"
#include "platform/Platform.h"
#include "stream/Cpu.h"
#include "stream/PairTable.h"
#include "stream/PassContext.h"
#include "stream/PassPlan.h"
#include "stream/StreamState.h"
#include "table/TranslationTable.h"

namespace mirvo {

// What a kernel needs of a table. The counts are of the bytes whose entry is
// not the byte itself.
struct Needs {
    std::size_t shortest = 0;                           // no entry shorter
    std::size_t longest = TranslationTable::kMaxEntry;  // no entry longer
    std::size_t changedShortest = 0;                    // no entry of a byte that changes shorter
    int minChanged = 0;
    int maxChanged = 256;
    bool keepOrDelete = false;  // every entry is the byte itself or empty
    int maxRanges = 256;        // the changed one-byte entries in so many ranges
    Cpu cpu = Cpu::Portable;
};

// Where a kernel changes how it works inside, beyond what Needs says: the
// longest entry at which it copies more bytes per entry, the counts of
// changed bytes at which it switches method, and the bytes where the
// changed ones may begin for its fast test to hold (0x80: a sign bit). The
// tests build tables at each value, one below and one above. Zeros are
// unused.
struct Limits {
    std::array<int, 4> entryLengths{};
    std::array<int, 4> changedCounts{};
    std::array<int, 2> byteBoundaries{};
};

// KERNEL(Name, Needs, Limits, block function): the portable kernels, then
// those of x86-64, which exist only there (stream/x86/). PerByte has no block
// function: it is the plain loop.
#define MIRVO_PORTABLE_KERNELS(KERNEL)                                                          \
    KERNEL(PerByte, (Needs{}), (Limits{}), nullptr)                                             \
    /* the identity: blocks are passed on whole */                                              \
    KERNEL(Copy, (Needs{.maxChanged = 0}), (Limits{}), CopyBlock)                               \
    /* every entry one byte: a block goes through the 256-byte map */                           \
    KERNEL(ByteMap, (Needs{.shortest = 1, .longest = 1}), (Limits{}), MapBlock)                 \
    /* every entry 0 or 1 byte */                                                               \
    KERNEL(Squeeze, (Needs{.longest = 1}), (Limits{}), SqueezeBlock)                            \
    /* the changed bytes found through their class, 8 bytes a step; the runs of */              \
    /* the others copied whole; entries copied in 16, 32 or 64 bytes */                         \
    KERNEL(Scan, (Needs{}),                                                                     \
           (Limits{.entryLengths = {16, 32},                                                    \
                   .changedCounts = {120, kScanMostChanged},                                    \
                   .byteBoundaries = {0x80}}),                                                  \
           ScanBlock)                                                                           \
    /* every entry at most 3 bytes: two input bytes a step through the pair */                  \
    /* table, or 8 bytes below 0x80 whole where those all stay */                               \
    KERNEL(Pairs, (Needs{.longest = PairTable::kMaxEntry}), (Limits{.byteBoundaries = {0x80}}), \
           PairsBlock)                                                                          \
    /* one 16-byte copy per byte */                                                             \
    KERNEL(Slots16, (Needs{.longest = 16}), (Limits{}), Slots16Block)                           \
    /* one 64-byte slot copy per byte */                                                        \
    KERNEL(Slots64, (Needs{}), (Limits{}), Slots64Block)

#define MIRVO_X86_KERNELS(KERNEL)                                                                  \
    /* every entry one byte, the changed ones in a few ranges that share one */                    \
    /* offset each: 16 bytes a step */                                                             \
    KERNEL(ByteRanges,                                                                             \
           (Needs{.shortest = 1, .longest = 1, .maxRanges = kMaxRanges, .cpu = Cpu::Sse2}),        \
           (Limits{}), ByteRangesBlock)                                                            \
    /* every entry itself or empty, only a few empty: 16 bytes a step */                           \
    KERNEL(SqueezeSimd,                                                                            \
           (Needs{.minChanged = 1,                                                                 \
                  .maxChanged = kMaxSqueezed,                                                      \
                  .keepOrDelete = true,                                                            \
                  .cpu = Cpu::Ssse3}),                                                             \
           (Limits{.changedCounts = {1, 2}}), SqueezeSimdBlock)                                    \
    /* Scan over 64-byte windows, the few changed bytes found by comparison */                     \
    KERNEL(Runs, (Needs{.minChanged = 1, .maxChanged = kMaxListedChanged, .cpu = Cpu::Sse2}),      \
           (Limits{.entryLengths = {16, 32}, .changedCounts = {1, 2, 4}}), RunsBlock)              \
    /* Scan 32 bytes a step, the class looked up by shuffles, or the sign bit */                   \
    /* alone when only bytes from 0x80 up change */                                                \
    KERNEL(ScanAvx2, (Needs{.cpu = Cpu::Avx2}),                                                    \
           (Limits{.entryLengths = {16, 32},                                                       \
                   .changedCounts = {120, kScanMostChanged},                                       \
                   .byteBoundaries = {0x80}}),                                                     \
           ScanAvx2Block)                                                                          \
    /* every entry at most 3 bytes: windows of 32 bytes found as ScanAvx2 finds */                 \
    /* them, a window with more than a few changed bytes through the pair table */                 \
    KERNEL(PairWindows, (Needs{.longest = PairTable::kMaxEntry, .cpu = Cpu::Avx2}),                \
           (Limits{.changedCounts = {120}, .byteBoundaries = {0x80}}), PairWindowsBlock)           \
    /* each of a few changed bytes to two bytes: 8 bytes a step, shuffled by the */                \
    /* mask of the changed ones */                                                                 \
    KERNEL(Insert,                                                                                 \
           (Needs{.longest = 2,                                                                    \
                  .changedShortest = 2,                                                            \
                  .minChanged = 1,                                                                 \
                  .maxChanged = kMaxInserted,                                                      \
                  .cpu = Cpu::Ssse3}),                                                             \
           (Limits{.changedCounts = {1, 2, kMaxInserted}}), InsertBlock)                           \
    /* AVX-512, 64 bytes a step, the plan's entry planes held in registers and */                  \
    /* looked up by byte permutes (only their upper halves where every byte */                     \
    /* below 0x80 stays): */                                                                       \
    /* every entry at most 3 bytes: the entries of 16 bytes at a time packed */                    \
    /* from four-byte slots by vpcompressb */                                                      \
    KERNEL(Compress, (Needs{.longest = kCompressLongest, .cpu = Cpu::Avx512}),                     \
           (Limits{.byteBoundaries = {0x80}}), CompressBlock)                                      \
    /* every entry one byte: vpermb through the byte map */                                        \
    KERNEL(Permute, (Needs{.shortest = 1, .longest = 1, .cpu = Cpu::Avx512}), (Limits{}),          \
           PermuteBlock)                                                                           \
    /* every entry 0 or 1 byte: the byte map, the bytes kept packed by vpcompressb */              \
    KERNEL(Pack, (Needs{.longest = 1, .cpu = Cpu::Avx512}), (Limits{}), PackBlock)                 \
    /* every byte itself or two bytes: both bytes put in place by vpexpandb; */                    \
    /* one changed byte found by comparison, more through the planes */                            \
    KERNEL(                                                                                        \
        Expand,                                                                                    \
        (Needs{.longest = kExpandLongest, .changedShortest = kExpandLongest, .cpu = Cpu::Avx512}), \
        (Limits{.changedCounts = {1}, .byteBoundaries = {0x80}}), ExpandBlock)                     \
    /* Scan 64 bytes a step, the class looked up as a plane, or the sign bit */                    \
    /* alone when only bytes from 0x80 up change; a block's changed bytes */                       \
    /* listed by vpcompressb, then put out in one loop over the list */                            \
    KERNEL(ScanAvx512, (Needs{.cpu = Cpu::Avx512}),                                                \
           (Limits{.entryLengths = {16, 32},                                                       \
                   .changedCounts = {120, kScanMostChanged},                                       \
                   .byteBoundaries = {0x80}}),                                                     \
           ScanAvx512Block)

// Up to this many changed bytes, text is mostly made of bytes that stay, and
// ChooseKernel prefers a Scan to the slot copies.
inline constexpr int kScanMostChanged = 128;

#define MIRVO_KERNEL_NAME(Name, needs, limits, block) Name,
enum class Kernel {
    MIRVO_PORTABLE_KERNELS(MIRVO_KERNEL_NAME) MIRVO_X86_KERNELS(MIRVO_KERNEL_NAME)
};
#undef MIRVO_KERNEL_NAME

#define MIRVO_KERNEL_NAME(Name, needs, limits, block) Kernel::Name,
inline constexpr Kernel kKernels[] = {MIRVO_PORTABLE_KERNELS(MIRVO_KERNEL_NAME)
                                          MIRVO_X86_KERNELS(MIRVO_KERNEL_NAME)};
#undef MIRVO_KERNEL_NAME

// A kernel as the list declares it.
struct KernelInfo {
    Kernel kernel;
    const char* name;
    Needs needs;
    Limits limits;
    // Null for PerByte, and for a kernel that this build does not have.
    BlockFunction block;
};

const KernelInfo& InfoOf(Kernel kernel);

const char* KernelName(Kernel kernel);

// Whether this build has the kernel and a processor of this level runs it.
bool Available(Kernel kernel, Cpu cpu);

// The fit test: whether the kernel may translate a table of this plan on a
// processor of this level.
bool Fits(Kernel kernel, const PassPlan& plan, Cpu cpu);

// The fastest kernel that fits a table of this plan on a processor of this
// level.
Kernel ChooseKernel(const PassPlan& plan, Cpu cpu);

// Translates the rest of infile into OutBuffer with this kernel, or with
// PerByte where that one does not fit on this processor.
void TranslateWith(const PassContext& pass, Kernel kernel);

// The same for the tests and the fuzz targets, from the table alone, on this
// processor unless a level is given.
bool Fits(Kernel kernel, const TranslationTable& table, Cpu cpu = ProcessorCpu());
Kernel ChooseKernel(const TranslationTable& table, Cpu cpu = ProcessorCpu());
[[nodiscard]] std::optional<IoFailure> TranslateStreamWith(Platform& platform, StreamState& state,
                                                           const TranslationTable& table,
                                                           Kernel kernel);

}  // namespace mirvo
