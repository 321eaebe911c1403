// The AVX2 back kernel: the runs of bytes that read back as themselves, 32
// bytes a window, the other bytes found by the sign bit where every byte
// below 0x80 reads back as itself, or else by their class looked up with
// shuffles. Built for AVX2 and BMI1, the entry function flattened so that the
// window loop and the finders are built into it.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "stream/back/BackStep.h"
#include "stream/x86/Avx2Finders.h"
#include "stream/x86/X86BackKernels.h"

namespace mirvo::kernels::x86 {

[[gnu::target("avx2,bmi"), gnu::flatten]] bool BackScanAvx2Block(const BackContext& c,
                                                                 std::span<const std::uint8_t> in) {
    if (c.back.LowSelf()) return BackWindowLoop(SignFinder{}, c, in);
    return BackWindowLoop(ClassFinder(c.back.StopsLow(), c.back.StopsHigh()), c, in);
}

}  // namespace mirvo::kernels::x86
