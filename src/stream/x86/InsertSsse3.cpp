// The insert kernel: for tables in which the few bytes that change each become
// two bytes, as LF becomes CR LF. Built for SSSE3 function by function, and
// called only where the processor has it.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stream/Buffers.h"
#include "stream/x86/X86Kernels.h"

namespace mirvo::kernels::x86 {

namespace {

constexpr std::size_t kStep = 8;

// For each 8-bit mask of the bytes of a step that change, the shuffle that
// puts the step out from 16 bytes: the step's bytes, each changed one as the
// first byte of its entry, then the second bytes of the entries. Byte j goes
// out as j, followed by j + 8 where it changes.
struct InsertShuffles {
    std::array<std::array<std::uint8_t, 16>, 256> at{};
};

constexpr InsertShuffles MakeInsertShuffles() {
    InsertShuffles shuffles;
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::size_t p = 0;
        for (unsigned j = 0; j < kStep; ++j) {
            shuffles.at[mask][p++] = static_cast<std::uint8_t>(j);
            if ((mask >> j) & 1U) shuffles.at[mask][p++] = static_cast<std::uint8_t>(j + kStep);
        }
        for (; p < 16; ++p) shuffles.at[mask][p] = 0x80;
    }
    return shuffles;
}

alignas(64) constexpr InsertShuffles kInsertShuffles = MakeInsertShuffles();

// A chunk of this many input bytes puts out at most two bytes each, and a
// step stores 16 bytes wherever it puts out fewer, so a chunk that starts
// below kBlockSize stays within kOutSlack.
constexpr std::size_t kChunk = 256;
static_assert(2 * kChunk + 16 <= kOutSlack);

__m128i Splat(std::uint8_t b) {
    return _mm_set1_epi8(static_cast<char>(b));
}

[[gnu::target("ssse3,popcnt")]] std::size_t PutStep(std::uint8_t* to, __m128i lead, __m128i follow,
                                                    unsigned mask) {
    const __m128i shuffle =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kInsertShuffles.at[mask].data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_shuffle_epi8(_mm_unpacklo_epi64(lead, follow), shuffle));
    return kStep + static_cast<std::size_t>(__builtin_popcount(mask));
}

template <int Count>
[[gnu::target("ssse3,popcnt")]] bool InsertWith(const PassPlan& plan, Platform& platform,
                                                StreamState& state, const TranslationTable& table,
                                                const std::uint8_t* in, std::size_t n) {
    // The changed bytes and their two bytes, splatted; a plan with fewer
    // repeats its first one, which changes nothing.
    __m128i special[Count];
    __m128i first[Count];
    __m128i second[Count];
    for (int c = 0; c < Count; ++c) {
        const std::uint8_t b = plan.changedBytes[c < plan.changedCount ? c : 0];
        special[c] = Splat(b);
        first[c] = Splat(table.Slot(b)[0]);
        second[c] = Splat(table.Slot(b)[1]);
    }
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = i + std::min(kChunk, n - i);
        for (; i + 2 * kStep <= end; i += 2 * kStep) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            __m128i lead = x;
            __m128i follow = x;
            __m128i hit = _mm_setzero_si128();
            for (int c = 0; c < Count; ++c) {
                const __m128i is = _mm_cmpeq_epi8(x, special[c]);
                hit = _mm_or_si128(hit, is);
                lead = _mm_or_si128(_mm_andnot_si128(is, lead), _mm_and_si128(is, first[c]));
                follow = _mm_or_si128(_mm_andnot_si128(is, follow), _mm_and_si128(is, second[c]));
            }
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
            fill += PutStep(out + fill, lead, follow, mask & 0xFFU);
            fill += PutStep(out + fill, _mm_unpackhi_epi64(lead, lead),
                            _mm_unpackhi_epi64(follow, follow), mask >> kStep);
        }
        for (; i < end; ++i) {
            const std::uint8_t b = in[i];
            std::memcpy(out + fill, table.Slot(b), 2);
            fill += table.Length(b);
        }
        if (!WriteIfFull(platform, state, fill)) return false;
    }
    state.Fill = fill;
    return true;
}

}  // namespace

bool InsertBlock(const PassContext& pass, std::span<const std::uint8_t> span) {
    const std::uint8_t* in = span.data();
    const std::size_t n = span.size();
    const PassPlan& plan = pass.plan;
    Platform& platform = pass.platform;
    StreamState& state = pass.state;
    const TranslationTable& table = pass.table;

    static_assert(kMaxInserted == 4);
    switch (plan.changedCount) {
        case 1: return InsertWith<1>(plan, platform, state, table, in, n);
        case 2: return InsertWith<2>(plan, platform, state, table, in, n);
        default: return InsertWith<4>(plan, platform, state, table, in, n);
    }
}

}  // namespace mirvo::kernels::x86
