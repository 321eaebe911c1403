// ScanAvx2: the Scan loop over windows of 32 bytes. Its finders and its entry
// function are built for AVX2, the loop inlined into the entry function; the
// program calls it only where the processor has AVX2.
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stream/ScanCore.h"
#include "stream/x86/Avx2Finders.h"
#include "stream/x86/X86Kernels.h"

namespace mirvo::kernels::x86 {

[[gnu::target("avx2"), gnu::flatten]] bool ScanAvx2Block(const PassContext& pass,
                                                         std::span<const std::uint8_t> span) {
    const std::uint8_t* in = span.data();
    const std::size_t n = span.size();
    const PassPlan& plan = pass.plan;
    Platform& platform = pass.platform;
    StreamState& state = pass.state;
    const TranslationTable& table = pass.table;

    if (SignFindsChanges(plan)) return ScanBlock(SignFinder{}, plan, platform, state, table, in, n);
    return ScanBlock(ClassFinder(plan), plan, platform, state, table, in, n);
}

}  // namespace mirvo::kernels::x86
