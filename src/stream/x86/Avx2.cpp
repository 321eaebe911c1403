// The AVX2 kernels, 32 bytes a window: ScanAvx2 and PairWindows, with their
// finders of the bytes that change, and the guard's search for UTF-8
// characters. Each function here is built for AVX2,
// POPCNT and BMI1, the entry functions flattened so that the window loop and
// the finders are built into them; the program calls them only where the
// processor has those instructions.
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "stream/Buffers.h"
#include "stream/parts/Pairs.h"
#include "stream/parts/WindowLoop.h"
#include "stream/x86/Avx2Finders.h"
#include "stream/x86/Sse.h"
#include "stream/x86/X86Kernels.h"

namespace mirvo::kernels::x86 {

namespace {

// The Scan loop with the AVX2 finders, for ScanAvx2 and for the blocks that
// PairWindows scans.
[[gnu::target("avx2,popcnt,bmi")]] inline bool Scan32(const PassContext& pass,
                                                      std::span<const std::uint8_t> in) {
    if (SignFindsChanges(pass.plan)) return ScanWindows(SignFinder{}, pass, in);
    return ScanWindows(ClassFinder(pass.plan.classLow, pass.plan.classHigh), pass, in);
}

// A window with more changed bytes than this goes through the pair table:
// finding each changed byte and copying its entry and the bytes after it
// costs about what four pairs cost.
constexpr int kScanAtMost = 3;

// What a window of PairWindows does: with more than kScanAtMost changed
// bytes, its 16 pairs go out one slot each; otherwise each entry goes out in
// one copy of a pair slot. The bytes after the last window go out in pairs.
// It counts what the block's windows held.
struct PairWindowsPolicy {
    static constexpr std::size_t kWindow = 32;
    static constexpr std::size_t kEntryCopy = PairTable::kSlot;
    static constexpr std::size_t kLongest = PairTable::kMaxEntry;
    static constexpr std::size_t kWholeStores = kWindow / 2 * PairTable::kSlot + PairTable::kSlot;
    const PairTable& pairs;
    const TranslationTable& table;
    std::size_t windows = 0;
    std::size_t dense = 0;  // windows of more than kScanAtMost changed bytes
    std::size_t hits = 0;   // changed bytes (from 0x80 up, for the sign finder)

    [[gnu::target("avx2,popcnt,bmi")]] bool PutsWhole(std::uint64_t windowHits) {
        const int count = std::popcount(windowHits);
        ++windows;
        hits += static_cast<std::size_t>(count);
        dense += count > kScanAtMost ? 1 : 0;
        return count > kScanAtMost;
    }
    [[gnu::target("avx2,popcnt,bmi")]] std::size_t PutWhole(std::uint8_t* to,
                                                            const std::uint8_t* window) const {
        std::size_t put = 0;
        for (std::size_t j = 0; j < kWindow; j += 2) {
            put += PairTable::Put(to + put, pairs.slots[PairTable::Key(window + j)]);
        }
        return put;
    }
    std::size_t PutEntry(std::uint8_t* to, std::uint8_t b) const {
        std::memcpy(to, table.Slot(b), PairTable::kSlot);
        return table.Length(b);
    }
    bool Finish(const PassContext& pass, std::span<const std::uint8_t> in) const {
        return PutPairs(pairs, pass, in);
    }

    // Where many windows are dense but few bytes change, the changed bytes
    // are spread thinly and a window's choice between pairs and entries is a
    // guess; the scan alone is faster then: more than 3 in 10 windows dense,
    // under 14 in 100 bytes changed.
    bool Spread() const { return dense * 10 > windows * 3 && hits * 100 < windows * kWindow * 14; }
};

// Blocks scanned once the windows were found spread, before they are counted
// again.
constexpr std::size_t kScanBlocks = 15;

template <class Finder>
[[gnu::target("avx2,popcnt,bmi")]] inline bool PairWindows(const Finder& finder,
                                                           const PassContext& pass,
                                                           std::span<const std::uint8_t> in) {
    static_assert(Finder::kWindow == PairWindowsPolicy::kWindow);
    PairPass& pairPass = pass.state.Scratch.pairPass;
    if (pairPass.blocks++ == 0 || pairPass.scanBlocks > 0) {
        pairPass.scanBlocks -= pairPass.scanBlocks > 0 ? 1 : 0;
        return Scan32(pass, in);
    }
    PairWindowsPolicy policy{BuiltPairTable(pass), pass.table};
    const bool ok = WindowLoop(finder, policy, pass, in);
    if (policy.Spread()) pairPass.scanBlocks = kScanBlocks;
    return ok;
}

}  // namespace

[[gnu::target("avx2,popcnt,bmi"), gnu::flatten]] bool ScanAvx2Block(
    const PassContext& pass, std::span<const std::uint8_t> in) {
    return Scan32(pass, in);
}

[[gnu::target("avx2,popcnt,bmi"), gnu::flatten]] bool PairWindowsBlock(
    const PassContext& pass, std::span<const std::uint8_t> in) {
    if (SignFindsChanges(pass.plan)) return PairWindows(SignFinder{}, pass, in);
    return PairWindows(ClassFinder(pass.plan.classLow, pass.plan.classHigh), pass, in);
}

// 32 bytes a step while 33 are left, then 16 (Sse.h).
[[gnu::target("avx2")]] std::size_t LeadPairStepsAvx2(const std::uint8_t* p, std::size_t at,
                                                      std::size_t n, const std::uint64_t* pairs) {
    const __m256i aboveLeads = _mm256_set1_epi8(static_cast<char>(0xC1));
    const __m256i belowLeads = _mm256_set1_epi8(static_cast<char>(0xF5));
    const __m256i belowContinuations = _mm256_set1_epi8(static_cast<char>(0xC0));
    std::size_t i = at;
    for (; i + 33 <= n; i += 32) {
        const __m256i v = Load32(p + i);
        const __m256i w = Load32(p + i + 1);
        const __m256i lead =
            _mm256_and_si256(_mm256_cmpgt_epi8(v, aboveLeads), _mm256_cmpgt_epi8(belowLeads, v));
        const __m256i continued = _mm256_cmpgt_epi8(belowContinuations, w);
        for (auto mask =
                 static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(lead, continued)));
             mask != 0; mask &= mask - 1) {
            const std::size_t found = i + static_cast<std::size_t>(std::countr_zero(mask));
            if (PairIn(pairs, p[found], p[found + 1])) return found;
        }
    }
    return LeadPairSteps16(p, i, n, pairs);
}

// 32 bytes a step while 33 are left, then 16 (Sse.h).
[[gnu::target("avx2,popcnt")]] std::size_t Utf8TallyStepsAvx2(const std::uint8_t* p, std::size_t at,
                                                              std::size_t end, Utf8Tally& tally) {
    const __m256i aboveLeads = _mm256_set1_epi8(static_cast<char>(0xC1));
    const __m256i belowLeads = _mm256_set1_epi8(static_cast<char>(0xF5));
    const __m256i belowContinuations = _mm256_set1_epi8(static_cast<char>(0xC0));
    std::size_t i = at;
    std::uint64_t high = 0;
    for (; i + 33 <= end; i += 32) {
        const __m256i v = Load32(p + i);
        const auto highs = static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
        if (highs == 0) continue;
        high += static_cast<std::uint64_t>(std::popcount(highs));
        const __m256i w = Load32(p + i + 1);
        const __m256i lead =
            _mm256_and_si256(_mm256_cmpgt_epi8(v, aboveLeads), _mm256_cmpgt_epi8(belowLeads, v));
        const __m256i continued = _mm256_cmpgt_epi8(belowContinuations, w);
        for (auto pairs = static_cast<std::uint32_t>(
                 _mm256_movemask_epi8(_mm256_and_si256(lead, continued)));
             pairs != 0; pairs &= pairs - 1) {
            TallyCharacterAt(p, i + static_cast<std::size_t>(std::countr_zero(pairs)), end, tally);
        }
    }
    tally.high += high;
    return Utf8TallySteps16(p, i, end, tally);
}

}  // namespace mirvo::kernels::x86
