// The kernels of the translating pass: each declared once in the list below,
// with what it needs of a table, the limits inside it that the tests build
// tables at, and its block function. The kinds, the names, the fit tests and
// the dispatch all come from the list; ChooseKernel (Kernels.cpp) picks one.
// Adding a kernel touches the list and ChooseKernel only.
//
// Every kernel gives outfile the same bytes in the same writes as PerByte,
// the plain loop (NextByte and one append per entry); the others use what the
// table knows of itself to do a block's work in fewer steps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/IoFailure.h"
#include "platform/Platform.h"
#include "stream/PairTable.h"
#include "stream/PassPlan.h"
#include "stream/StreamState.h"
#include "table/TranslationTable.h"

namespace mirvo {

// The instructions a kernel uses beyond the portable C++. Sse2 is part of
// x86-64; the others are looked up on the processor running the program.
// Avx2 includes POPCNT and BMI1, which every processor with AVX2 has.
enum class Cpu { Any, Sse2, Ssse3, Avx2 };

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
    Cpu cpu = Cpu::Any;
    // The kernel builds the run's pair table (PairTable.h) from the table
    // during the pass; the pass starts its PairPass anew.
    bool pairTable = false;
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

// A block function translates in[0..n), which is InBuffer from BufPos up to
// BytesRead, into OutBuffer, writing every block that fills; false once a
// write has failed. It is called once a block and may choose its method per
// block.
using BlockFunction = bool (*)(const PassPlan& plan, Platform& platform, StreamState& state,
                               const TranslationTable& table, const std::uint8_t* in,
                               std::size_t n);

// KERNEL(Name, Needs, Limits, block function): the portable kernels, then
// those of x86-64, which exist only there (stream/x86/). PerByte has no block
// function: it is the plain loop.
#define MIRVO_PORTABLE_KERNELS(KERNEL)                                             \
    KERNEL(PerByte, (Needs{}), (Limits{}), nullptr)                                \
    /* the identity: blocks are passed on whole */                                 \
    KERNEL(Copy, (Needs{.maxChanged = 0}), (Limits{}), CopyBlock)                  \
    /* every entry one byte: a block goes through the 256-byte map */              \
    KERNEL(ByteMap, (Needs{.shortest = 1, .longest = 1}), (Limits{}), MapBlock)    \
    /* every entry 0 or 1 byte */                                                  \
    KERNEL(Squeeze, (Needs{.longest = 1}), (Limits{}), SqueezeBlock)               \
    /* the changed bytes found through their class, 8 bytes a step; the runs of */ \
    /* the others copied whole; entries copied in 16, 32 or 64 bytes */            \
    KERNEL(Scan, (Needs{}),                                                        \
           (Limits{.entryLengths = {16, 32},                                       \
                   .changedCounts = {120, kScanMostChanged},                       \
                   .byteBoundaries = {0x80}}),                                     \
           PortableScanBlock)                                                      \
    /* every entry at most 3 bytes: two input bytes a step through the pair */     \
    /* table, or 8 bytes below 0x80 whole where those all stay */                  \
    KERNEL(Pairs, (Needs{.longest = PairTable::kMaxEntry, .pairTable = true}),     \
           (Limits{.byteBoundaries = {0x80}}), PairsBlock)                         \
    /* one 16-byte copy per byte */                                                \
    KERNEL(Slots16, (Needs{.longest = 16}), (Limits{}), Slots16Block)              \
    /* one 64-byte slot copy per byte */                                           \
    KERNEL(Slots64, (Needs{}), (Limits{}), Slots64Block)

#define MIRVO_X86_KERNELS(KERNEL)                                                           \
    /* every entry one byte, the changed ones in a few ranges that share one */             \
    /* offset each: 16 bytes a step */                                                      \
    KERNEL(ByteRanges,                                                                      \
           (Needs{.shortest = 1, .longest = 1, .maxRanges = kMaxRanges, .cpu = Cpu::Sse2}), \
           (Limits{}), ByteRangesBlock)                                                     \
    /* every entry itself or empty, only a few empty: 16 bytes a step */                    \
    KERNEL(SqueezeSimd,                                                                     \
           (Needs{.minChanged = 1,                                                          \
                  .maxChanged = kMaxSqueezed,                                               \
                  .keepOrDelete = true,                                                     \
                  .cpu = Cpu::Ssse3}),                                                      \
           (Limits{.changedCounts = {1, 2}}), SqueezeSimdBlock)                             \
    /* Scan over 64-byte windows, the few changed bytes found by comparison */              \
    KERNEL(Runs, (Needs{.minChanged = 1, .maxChanged = kMaxSpecials, .cpu = Cpu::Sse2}),    \
           (Limits{.entryLengths = {16, 32}, .changedCounts = {1, 2, 4}}), RunsBlock)       \
    /* Scan 32 bytes a step, the class looked up by shuffles, or the sign bit */            \
    /* alone when only bytes from 0x80 up change */                                         \
    KERNEL(ScanAvx2, (Needs{.cpu = Cpu::Avx2}),                                             \
           (Limits{.entryLengths = {16, 32},                                                \
                   .changedCounts = {120, kScanMostChanged},                                \
                   .byteBoundaries = {0x80}}),                                              \
           ScanAvx2Block)                                                                   \
    /* every entry at most 3 bytes: windows of 32 bytes found as ScanAvx2 finds */          \
    /* them, a window with more than a few changed bytes through the pair table */          \
    KERNEL(PairWindows,                                                                     \
           (Needs{.longest = PairTable::kMaxEntry, .cpu = Cpu::Avx2, .pairTable = true}),   \
           (Limits{.changedCounts = {120}, .byteBoundaries = {0x80}}), PairWindowsBlock)    \
    /* each of a few changed bytes to two bytes: 8 bytes a step, shuffled by the */         \
    /* mask of the changed ones */                                                          \
    KERNEL(Insert,                                                                          \
           (Needs{.longest = 2,                                                             \
                  .changedShortest = 2,                                                     \
                  .minChanged = 1,                                                          \
                  .maxChanged = kMaxInserted,                                               \
                  .cpu = Cpu::Ssse3}),                                                      \
           (Limits{.changedCounts = {1, 2, kMaxInserted}}), InsertBlock)

// Up to this many changed bytes, text is mostly made of bytes that stay, and
// ChooseKernel prefers a Scan to the slot copies.
inline constexpr int kScanMostChanged = 128;

#define MIRVO_KERNEL_KIND(Name, needs, limits, block) Name,
enum class PassKind {
    MIRVO_PORTABLE_KERNELS(MIRVO_KERNEL_KIND) MIRVO_X86_KERNELS(MIRVO_KERNEL_KIND)
};
#undef MIRVO_KERNEL_KIND

#define MIRVO_KERNEL_KIND(Name, needs, limits, block) PassKind::Name,
inline constexpr PassKind kPassKinds[] = {MIRVO_PORTABLE_KERNELS(MIRVO_KERNEL_KIND)
                                              MIRVO_X86_KERNELS(MIRVO_KERNEL_KIND)};
#undef MIRVO_KERNEL_KIND

struct PassKernel {
    PassKind kind;
    const char* name;
    Needs needs;
    Limits limits;
    // Null for PerByte, and for a kernel that this build does not have.
    BlockFunction block;
};

// The kernel of a kind, as the list declares it.
const PassKernel& KernelOf(PassKind kind);

const char* PassKindName(PassKind kind);

// Whether this build has the kernel and the processor running it what the
// kernel needs.
bool KernelAvailable(const PassKernel& kernel);

// Whether the kernel may translate a table of this plan on this machine.
bool Fits(const PassKernel& kernel, const PassPlan& plan);

// The fastest kernel that fits a table of this plan.
PassKind ChooseKernel(const PassPlan& plan);

// Translates the rest of infile into OutBuffer with the kernel of this kind,
// or with PerByte when that one does not fit.
void TranslateWith(Platform& platform, StreamState& state, const TranslationTable& table,
                   const PassPlan& plan, PassKind kind);

// The same for the tests and the fuzz targets, from the table alone.
bool PassFits(PassKind kind, const TranslationTable& table);
PassKind ChoosePass(const TranslationTable& table);
[[nodiscard]] std::optional<IoFailure> TranslateStreamWith(Platform& platform, StreamState& state,
                                                           const TranslationTable& table,
                                                           PassKind kind);

}  // namespace mirvo
