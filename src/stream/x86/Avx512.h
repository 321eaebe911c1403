// The AVX-512 kernels' work on a run of input bytes, below their block
// functions: each translates in[0..n) into out and answers how many bytes it
// put out. They use AVX-512 F, BW, VL, VBMI and VBMI2, BMI2 and POPCNT, and
// are called only where the processor has them and the system saves the
// zmm registers.
//
// Each works 64 input bytes a step, the table held in registers: its four
// planes of 256 bytes, looked up by byte permutes. A step stores a whole
// 64-byte register at the fill position and moves the position on by what
// it holds, so out must have 64 bytes of room behind the longest output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "table/TranslationTable.h"

namespace mirvo::kernels::x86 {

// The table as the permutes look it up: each byte's entry bytes 0, 1 and 2
// (0 past the entry's end) and its length, capped at 4.
struct EntryPlanes {
    alignas(64) std::array<std::uint8_t, 256> first{};
    alignas(64) std::array<std::uint8_t, 256> second{};
    alignas(64) std::array<std::uint8_t, 256> third{};
    alignas(64) std::array<std::uint8_t, 256> length{};
    // Every byte below 0x80 maps to itself: only the upper halves of the
    // planes are looked up, and the sign bit finds the bytes that change.
    bool lowUnchanged = false;
};

void BuildEntryPlanes(const TranslationTable& table, EntryPlanes& planes);

// Whether the processor has every instruction the kernels use and the
// system saves and restores the zmm and mask registers.
bool ProcessorHasAvx512();

// The longest entry of each: the output is at most n times that, plus the
// 64 bytes of the last store.
inline constexpr std::size_t kCompressLongest = 3;

// Every entry 0 to 3 bytes: for each 16 input bytes, 16 slots of four bytes
// packed to their entries' bytes by vpcompressb.
std::size_t CompressEntries(const EntryPlanes& planes, const std::uint8_t* in, std::size_t n,
                            std::uint8_t* out);

// Every entry one byte: vpermb over the byte map.
std::size_t PermuteBytes(const EntryPlanes& planes, const std::uint8_t* in, std::size_t n,
                         std::uint8_t* out);

// Every entry 0 or 1 byte: the byte map, then vpcompressb keeps the bytes of
// the one-byte entries.
std::size_t SqueezeBytes(const EntryPlanes& planes, const std::uint8_t* in, std::size_t n,
                         std::uint8_t* out);

// Every byte itself or two bytes: the first bytes and the second bytes put
// in place by vpexpandb, their positions by pdep and pext.
std::size_t ExpandPairs(const EntryPlanes& planes, const std::uint8_t* in, std::size_t n,
                        std::uint8_t* out);

}  // namespace mirvo::kernels::x86
