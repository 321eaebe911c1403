// The guard's search for replacements that begin with a lead byte of a UTF-8
// character and a continuation byte: such a pair is found a window at a time,
// and then looked up among the pairs the replacements begin with.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirvo {

// Bit (a << 8 | b) of pairs: a replacement begins with the bytes a, b.
inline bool PairIn(const std::uint64_t* pairs, std::uint8_t a, std::uint8_t b) {
    const std::size_t bit = static_cast<std::size_t>(a) << 8 | b;
    return (pairs[bit / 64] >> (bit % 64) & 1) != 0;
}

// The vector steps of the search: from at on, below n - 1, the first i where
// a lead byte followed by a continuation byte is a pair of pairs, or the
// first i the steps did not cover, from which the search goes on byte by
// byte.
using LeadPairSteps = std::size_t (*)(const std::uint8_t* p, std::size_t at, std::size_t n,
                                      const std::uint64_t* pairs);

}  // namespace mirvo
