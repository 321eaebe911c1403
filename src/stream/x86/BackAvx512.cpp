// The AVX-512 back kernel: the runs of bytes that read back as themselves, 64
// bytes a window, for the tables under which every byte below 0x80 reads back
// as itself (the code pages' and the line ends' tables back from UTF-8), the
// others found by the sign bit. Built for AVX-512 BW and BMI1, the entry
// function flattened so that the window loop is built into it.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "stream/back/BackStep.h"
#include "stream/x86/X86BackKernels.h"

namespace mirvo::kernels::x86 {

namespace {

struct SignStops64 {
    static constexpr std::size_t kWindow = 64;
    [[gnu::target("avx512f,avx512bw")]] static void CopyWindow(std::uint8_t* to,
                                                               const std::uint8_t* from) {
        _mm512_storeu_si512(to, _mm512_loadu_si512(from));
    }
    [[gnu::target("avx512f,avx512bw")]] std::uint64_t Hits(const std::uint8_t* p) const {
        return _mm512_movepi8_mask(_mm512_loadu_si512(p));
    }
};

}  // namespace

[[gnu::target("avx512f,avx512bw,bmi"), gnu::flatten]] bool BackScanAvx512Block(
    const BackContext& c, std::span<const std::uint8_t> in) {
    return BackWindowLoop(SignStops64{}, c, in);
}

}  // namespace mirvo::kernels::x86
