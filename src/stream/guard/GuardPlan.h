// What the table says a file to leave alone looks like, worked out once a
// run from the table itself, so that it holds for every table, shipped or a
// user's (FileGuard.h says what the guard does with it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "stream/Cpu.h"
#include "stream/parts/LeadPairs.h"
#include "stream/parts/Utf8Tally.h"
#include "table/ReadBack.h"
#include "table/TranslationTable.h"

namespace mirvo {

struct GuardPlan {
    const TranslationTable* table = nullptr;
    // The table keeps NUL: a file with NUL, or a UTF-16 byte-order mark at
    // its start, is binary to it.
    bool nulStays = false;
    // The table changes some byte from 0x80 up: a UTF-8 file is spoilt by it.
    bool utf8Rule = false;
    // The table deletes CR and keeps LF: lines ended by CR alone lose their
    // ends under it.
    bool crRule = false;
    // The replacements the table would change again, by their source bytes,
    // ordered by their first byte: those of first byte f are
    // patterns[firstStart[f]] up to patterns[firstStart[f + 1]].
    std::size_t patternCount = 0;
    std::array<std::uint8_t, 256> patterns{};
    std::array<std::uint16_t, 257> firstStart{};
    std::array<std::uint8_t, 256> isFirst{};
    // Bit (a << 8 | b): some pattern begins with the bytes a, b.
    std::array<std::uint64_t, 65536 / 64> pairs{};
    // All first bytes: how many, the one when there is one, and whether all
    // are lead bytes of UTF-8 characters of two or more bytes.
    int firstCount = 0;
    std::uint8_t onlyFirst = 0;
    bool firstsAreLeads = false;
    std::size_t longest = 0;
    // The processor's steps of the lead-byte search and of the count of
    // UTF-8, or none (byte by byte).
    LeadPairSteps leadPairSteps = nullptr;
    Utf8TallySteps utf8TallySteps = nullptr;

    // The table's entries by their bytes, where it can be read back: the
    // file is read back as the pass reads it, and one in which that finds
    // both entries of bytes the table changes and bytes no entry matches is
    // partly translated. Set by the run, which holds the table's look-up.
    const BackTable* back = nullptr;

    // Whether the guard has anything to look for.
    bool Active() const {
        return nulStays || utf8Rule || crRule || patternCount > 0 || back != nullptr;
    }
};

// The plan of a table, its scans chosen for a processor of this level.
GuardPlan PlanGuard(const TranslationTable& table, Cpu level = RunCpu());

// The length a UTF-8 lead byte announces, 0 for a byte that leads nothing.
constexpr std::size_t LeadLength(std::uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

}  // namespace mirvo
