// ScanAvx2: the Scan loop over windows of 32 bytes. Its finders and its entry
// function are built for AVX2, the loop inlined into the entry function; the
// program calls it only where the processor has AVX2.
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stream/ScanCore.h"
#include "stream/x86/X86Kernels.h"

// The finders only (Avx2Finders.h): the loop comes from ScanCore.h, and gnu::flatten builds it
// into ScanAvx2Block, which is built for AVX2 itself.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "stream/x86/Avx2Finders.h"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace mirvo::kernels::x86 {

[[gnu::target("avx2"), gnu::flatten]] bool ScanAvx2Block(const PassPlan& plan, Platform& platform,
                                                         StreamState& state,
                                                         const TranslationTable& table,
                                                         const std::uint8_t* in, std::size_t n) {
    if (SignFindsChanges(plan)) return ScanBlock(SignFinder{}, plan, platform, state, table, in, n);
    return ScanBlock(ClassFinder(plan), plan, platform, state, table, in, n);
}

}  // namespace mirvo::kernels::x86
