// The buffer primitives of the pass, below every kernel: reading a block of
// infile into InBuffer, appending bytes to OutBuffer, writing a full block,
// and the final flush.
//
// A kernel keeps the fill count in a local and works on OutBuffer through a
// pointer. A step may store up to kOutSlack bytes behind the fill position as
// long as that position is below kBlockSize; the bytes past the new fill are
// scratch and are overwritten by the next step. Once the fill reaches
// kBlockSize the block is written and what lies behind it moves to the front.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/Platform.h"
#include "stream/StreamState.h"

namespace mirvo {

// Reads the next block into InBuffer, from BufPos 0; false at the end of
// infile, when the read fails, or when a device could not take what waited.
bool ReadBlock(Platform& platform, StreamState& state);

// The pass's block loop: block(in) gets the rest of each block, InBuffer from
// BufPos up to BytesRead, with one read a block and a new one only when the
// current block is used up, the reads NextByte makes; it answers false to
// stop. The loop ends at the end of infile, at a failed read, and once a
// write has failed.
template <class Block>
[[gnu::always_inline]] inline void ForEachBlock(Platform& platform, StreamState& state,
                                                Block block) {
    while (!state.WriteFailed) {
        if (state.BufPos >= state.BytesRead && !ReadBlock(platform, state)) return;
        if (!block(std::span<const std::uint8_t>(state.InBuffer)
                       .subspan(state.BufPos, state.BytesRead - state.BufPos))) {
            return;
        }
        state.BufPos = state.BytesRead;
    }
}

// The next byte of infile, reading a new block when the current one is used
// up; false at the end of infile or when a read fails.
bool NextByte(Platform& platform, StreamState& state, std::uint8_t& b);

// Writes bytes to outfile; false, and nothing written from then on, once a
// write has failed.
bool WriteOut(Platform& platform, StreamState& state, std::span<const std::uint8_t> bytes);

// Appends bytes to OutBuffer, writing each full block; false once a write
// has failed.
bool AppendBytes(Platform& platform, StreamState& state, const std::uint8_t* bytes,
                 std::size_t count);

inline constexpr std::size_t kWriteFailed = SIZE_MAX;

// Writes the full block at the front of OutBuffer and moves the fill -
// kBlockSize bytes behind it to the front: the new fill, below kBlockSize, or
// kWriteFailed. The fill goes in and out by value, so that the kernels keep
// it in a register.
std::size_t WriteFullBlock(Platform& platform, StreamState& state, std::size_t fill);

[[gnu::always_inline]] inline bool WriteIfFull(Platform& platform, StreamState& state,
                                               std::size_t& fill) {
    if (fill < kBlockSize) return true;
    fill = WriteFullBlock(platform, state, fill);
    return fill != kWriteFailed;
}

// Writes out what OutBuffer holds; false when this or an earlier write
// failed.
bool FlushOutBuffer(Platform& platform, StreamState& state);

// For the kernels in which no entry is longer than one byte: the input is
// cut into chunks no longer than OutBuffer has room for, and translate(in, k,
// to) puts the translation of a chunk of k bytes at to and answers its
// length.
template <class Translate>
[[gnu::always_inline]] inline bool TranslateInChunks(Platform& platform, StreamState& state,
                                                     const std::uint8_t* in, std::size_t n,
                                                     Translate translate) {
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    while (n > 0) {
        const std::size_t k = std::min(n, kBlockSize - fill);
        fill += translate(in, k, out + fill);
        in += k;
        n -= k;
        if (!WriteIfFull(platform, state, fill)) return false;
    }
    state.Fill = fill;
    return true;
}

}  // namespace mirvo
