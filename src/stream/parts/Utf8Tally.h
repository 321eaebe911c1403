// The guard's count of UTF-8 in a file: its bytes from 0x80 up, and the
// well-formed characters of two to four bytes among them. A lead byte is
// never part of another character, so whether a character stands at a lead
// byte depends on that byte and the three after it alone: the count of a
// stretch is the sum of the counts of its pieces, taken in any steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "stream/parts/LeadPairs.h"
#include "text/Utf8.h"

namespace mirvo {

struct Utf8Tally {
    std::uint64_t high = 0;     // bytes from 0x80 up
    std::uint64_t inChars = 0;  // bytes of the well-formed characters
    std::uint64_t chars = 0;    // well-formed characters of two or more bytes
    // Each character of two bytes counts 1, of three or four bytes 4.
    std::uint64_t weight = 0;
    // The pairs the replacements the guard looks for begin with (LeadPairs.h),
    // or none; the first lead byte met, in the stretch last counted, at which
    // one of them begins (its index from p), or kNoPair.
    const std::uint64_t* pairs = nullptr;
    std::size_t firstPair = kNoPair;

    static constexpr std::size_t kNoPair = ~std::size_t{0};

    std::uint64_t Malformed() const { return high - inChars; }
};

// The steps of the count over [at, end) that a processor does a window at a
// time: they return where they stopped, from which the count goes on byte by
// byte. A character whose lead byte they count lies within [at, end).
using Utf8TallySteps = std::size_t (*)(const std::uint8_t* p, std::size_t at, std::size_t end,
                                       Utf8Tally& tally);

// Counts the lead byte p[i], followed by a continuation byte, and the
// character there when it is well-formed within end. A lead byte of two
// bytes needs no more to be one.
inline void TallyCharacterAt(const std::uint8_t* p, std::size_t i, std::size_t end,
                             Utf8Tally& tally) {
    if (tally.pairs != nullptr && tally.firstPair == Utf8Tally::kNoPair &&
        PairIn(tally.pairs, p[i], p[i + 1])) {
        tally.firstPair = i;
    }
    const std::size_t length =
        p[i] <= 0xDF ? 2 : Utf8CharacterLength({reinterpret_cast<const char*>(p + i), end - i});
    if (length < 2) return;
    tally.inChars += length;
    tally.chars += 1;
    tally.weight += length == 2 ? 1 : 4;
}

}  // namespace mirvo
