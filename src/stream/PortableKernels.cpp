/*
 * Block kernels in portable C++: a plain copy, a look-up for each byte, a look-up that drops
 * bytes, and a scan that copies windows and stops at the bytes that change. Each takes its files,
 * table and plan from the PassContext and returns the bool of the helper that puts its output out.
 * The first three fit only certain tables and do not test for that, so the kernel has to be chosen
 * to suit the plan.
 */
#include "stream/PortableKernels.h"

#include <cstring>

#include "stream/Buffers.h"
#include "stream/ScanCore.h"

namespace mirvo::kernels {

namespace {

// Eight bytes a window, each looked up in the class; a window with no byte
// from 0x80 up needs no look-up when the sign bit finds the changes.
template <bool Sign>
struct PortableFinder {
    static constexpr std::size_t kWindow = 8;
    const std::uint8_t* changes;

    static void CopyWindow(std::uint8_t* to, const std::uint8_t* from) {
        std::memcpy(to, from, kWindow);
    }

    std::uint64_t Hits(const std::uint8_t* p) const {
        if constexpr (Sign) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            // Skipping the look-up is right only while every byte below 0x80 maps to itself. The
            // mask is the same in each byte, so byte order does not matter.
            if ((word & 0x8080808080808080U) == 0) return 0;
        }
        std::uint64_t hits = 0;
        // The class holds exactly 0 or 1, so each byte sets only its own bit: changes at positions
        // 1 and 4 give 2 + 16 = 18.
        for (std::size_t j = 0; j < kWindow; ++j) hits |= std::uint64_t{changes[p[j]]} << j;
        return hits;
    }
};

}  // namespace

bool CopyBlock(const PassContext& pass, std::span<const std::uint8_t> span) {
    const std::uint8_t* in = span.data();
    const std::size_t n = span.size();
    Platform& platform = pass.platform;
    StreamState& state = pass.state;

    // A whole block meeting an empty OutBuffer is the very write the buffer
    // would make.
    if (state.Fill == 0 && n == kBlockSize) return WriteOut(platform, state, {in, n});
    // Bytes already waiting must precede these, so a direct write would break the order.
    return AppendBytes(platform, state, in, n);
}

bool MapBlock(const PassContext& pass, std::span<const std::uint8_t> span) {
    const std::uint8_t* in = span.data();
    const std::size_t n = span.size();
    Platform& platform = pass.platform;
    StreamState& state = pass.state;
    const TranslationTable& table = pass.table;

    const std::uint8_t* map = table.ByteMap().data();
    return TranslateInChunks(platform, state, in, n,
                             [map](const std::uint8_t* from, std::size_t k, std::uint8_t* to) {
                                 // Needs a table whose entries are all one byte long: k bytes in,
                                 // k bytes out.
                                 for (std::size_t i = 0; i < k; ++i) to[i] = map[from[i]];
                                 return k;
                             });
}

bool SqueezeBlock(const PassContext& pass, std::span<const std::uint8_t> span) {
    const std::uint8_t* in = span.data();
    const std::size_t n = span.size();
    Platform& platform = pass.platform;
    StreamState& state = pass.state;
    const TranslationTable& table = pass.table;

    const std::uint8_t* map = table.ByteMap().data();
    return TranslateInChunks(
        platform, state, in, n,
        [map, &table](const std::uint8_t* from, std::size_t k, std::uint8_t* to) {
            std::size_t length = 0;
            for (std::size_t i = 0; i < k; ++i) {
                const std::uint8_t b = from[i];
                // The store is unconditional; an empty entry leaves length where it is, so the
                // next byte overwrites it. With b deleted, "abc" becomes "ac" and the answer is 2.
                // Entries must not exceed one byte.
                to[length] = map[b];
                length += table.Length(b);
            }
            return length;
        });
}

bool PortableScanBlock(const PassContext& pass, std::span<const std::uint8_t> span) {
    const std::uint8_t* in = span.data();
    const std::size_t n = span.size();
    const PassPlan& plan = pass.plan;
    Platform& platform = pass.platform;
    StreamState& state = pass.state;
    const TranslationTable& table = pass.table;

    if (SignFindsChanges(plan)) {
        return ScanBlock(PortableFinder<true>{plan.changedClass.data()}, plan, platform, state,
                         table, in, n);
    }
    return ScanBlock(PortableFinder<false>{plan.changedClass.data()}, plan, platform, state, table,
                     in, n);
}

}  // namespace mirvo::kernels
