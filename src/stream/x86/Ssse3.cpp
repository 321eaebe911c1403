// The SSSE3 kernels: SqueezeSimd and Insert, whose shuffles need SSSE3 (and
// their counts POPCNT). Built for those function by function, and called
// only where the processor has them.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "stream/Buffers.h"
#include "stream/x86/Sse.h"
#include "stream/x86/X86Kernels.h"

namespace mirvo::kernels::x86 {

namespace {

constexpr std::size_t kSqueezeStep = 16;

// For each 8-bit mask of bytes to keep, the shuffle that packs them to the
// front: for the low and for the high half of a 16-byte step.
struct PackTables {
    std::array<std::array<std::uint8_t, 8>, 256> low{};
    std::array<std::array<std::uint8_t, 8>, 256> high{};
};

constexpr PackTables MakePackTables() {
    PackTables tables;
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::size_t j = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((mask >> bit) & 1U) {
                tables.low[mask][j] = static_cast<std::uint8_t>(bit);
                tables.high[mask][j] = static_cast<std::uint8_t>(bit + 8);
                ++j;
            }
        }
        for (; j < 8; ++j) tables.low[mask][j] = tables.high[mask][j] = 0x80;
    }
    return tables;
}

alignas(64) constexpr PackTables kPack = MakePackTables();

// Drops the Count changed bytes of a chunk, 16 bytes a step; the chunk's last
// bytes that fill no step go through the byte map.
template <int Count>
struct Squeezer {
    const TranslationTable& table;
    const PassPlan& plan;

    [[gnu::target("ssse3,popcnt")]] std::size_t operator()(const std::uint8_t* from, std::size_t k,
                                                           std::uint8_t* to) const {
        __m128i gone[Count];
        SplatChanged(plan, gone);
        std::size_t length = 0;
        std::size_t i = 0;
        for (; i + kSqueezeStep <= k; i += kSqueezeStep) {
            const __m128i x = Load(from + i);
            const auto keep = static_cast<unsigned>(_mm_movemask_epi8(AnyEqual(x, gone))) ^ 0xFFFFU;
            const unsigned low = keep & 0xFFU;
            const unsigned high = keep >> 8;
            const __m128i lowBytes = _mm_shuffle_epi8(
                x, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.low[low].data())));
            const __m128i highBytes = _mm_shuffle_epi8(
                x, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.high[high].data())));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + length), lowBytes);
            length += static_cast<std::size_t>(__builtin_popcount(low));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + length), highBytes);
            length += static_cast<std::size_t>(__builtin_popcount(high));
        }
        const std::uint8_t* map = table.ByteMap().data();
        for (; i < k; ++i) {
            to[length] = map[from[i]];
            length += table.Length(from[i]);
        }
        return length;
    }
};

template <int Count>
bool SqueezeWith(const PassContext& pass, std::span<const std::uint8_t> in) {
    return TranslateInChunks(pass.platform, pass.state, in.data(), in.size(),
                             Squeezer<Count>{pass.table, pass.plan});
}

// The insert kernel: for tables in which the few bytes that change each
// become two bytes, as LF becomes CR LF.

constexpr std::size_t kInsertStep = 8;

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
        for (unsigned j = 0; j < kInsertStep; ++j) {
            shuffles.at[mask][p++] = static_cast<std::uint8_t>(j);
            if ((mask >> j) & 1U)
                shuffles.at[mask][p++] = static_cast<std::uint8_t>(j + kInsertStep);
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

[[gnu::target("ssse3,popcnt")]] std::size_t PutStep(std::uint8_t* to, __m128i lead, __m128i follow,
                                                    unsigned mask) {
    const __m128i shuffle =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kInsertShuffles.at[mask].data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_shuffle_epi8(_mm_unpacklo_epi64(lead, follow), shuffle));
    return kInsertStep + static_cast<std::size_t>(__builtin_popcount(mask));
}

template <int Count>
[[gnu::target("ssse3,popcnt")]] bool InsertWith(const PassContext& pass,
                                                std::span<const std::uint8_t> input) {
    const PassPlan& plan = pass.plan;
    const TranslationTable& table = pass.table;
    StreamState& state = pass.state;
    const std::uint8_t* in = input.data();
    const std::size_t n = input.size();
    // The changed bytes and their two bytes, splatted; a plan with fewer
    // repeats its first one, which changes nothing.
    __m128i changed[Count];
    __m128i first[Count];
    __m128i second[Count];
    for (int c = 0; c < Count; ++c) {
        const std::uint8_t b = plan.changedBytes[c < plan.changedCount ? c : 0];
        changed[c] = Splat(b);
        first[c] = Splat(table.Slot(b)[0]);
        second[c] = Splat(table.Slot(b)[1]);
    }
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = i + std::min(kChunk, n - i);
        for (; i + 2 * kInsertStep <= end; i += 2 * kInsertStep) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            __m128i lead = x;
            __m128i follow = x;
            __m128i hit = _mm_setzero_si128();
            for (int c = 0; c < Count; ++c) {
                const __m128i is = _mm_cmpeq_epi8(x, changed[c]);
                hit = _mm_or_si128(hit, is);
                lead = _mm_or_si128(_mm_andnot_si128(is, lead), _mm_and_si128(is, first[c]));
                follow = _mm_or_si128(_mm_andnot_si128(is, follow), _mm_and_si128(is, second[c]));
            }
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
            fill += PutStep(out + fill, lead, follow, mask & 0xFFU);
            fill += PutStep(out + fill, _mm_unpackhi_epi64(lead, lead),
                            _mm_unpackhi_epi64(follow, follow), mask >> kInsertStep);
        }
        for (; i < end; ++i) {
            const std::uint8_t b = in[i];
            std::memcpy(out + fill, table.Slot(b), 2);
            fill += table.Length(b);
        }
        if (!WriteIfFull(pass.platform, state, fill)) return false;
    }
    state.Fill = fill;
    return true;
}

}  // namespace

bool SqueezeSimdBlock(const PassContext& pass, std::span<const std::uint8_t> in) {
    switch (pass.plan.changedCount) {
        case 1: return SqueezeWith<1>(pass, in);
        case 2: return SqueezeWith<2>(pass, in);
        default: return SqueezeWith<4>(pass, in);
    }
}

bool InsertBlock(const PassContext& pass, std::span<const std::uint8_t> in) {
    static_assert(kMaxInserted == 4);
    switch (pass.plan.changedCount) {
        case 1: return InsertWith<1>(pass, in);
        case 2: return InsertWith<2>(pass, in);
        default: return InsertWith<4>(pass, in);
    }
}

}  // namespace mirvo::kernels::x86
