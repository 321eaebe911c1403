// What the way back (-r) and the mend work with: how unmatched bytes are
// taken, what the pass found, and the bytes it carries from one block to the
// next; and the one signature of a back kernel's block function.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/Platform.h"
#include "stream/StreamState.h"
#include "table/ReadBack.h"

namespace mirvo {

enum class BackMode : std::uint8_t {
    Stop,  // an unmatched byte ends the pass (-r)
    Keep,  // an unmatched byte is copied as it is (-r --keep-unmatched)
    Mend,  // every entry found is copied as it is, every unmatched byte translated (--mend)
};

// An entry may begin in one block and end in the next: the bytes from where
// it begins wait here for more. They are fewer than the longest entry, and a
// byte order mark.
inline constexpr std::size_t kBackCarry = 64;
static_assert(kBackCarry > TranslationTable::kMaxEntry);

struct BackPass {
    BackMode mode = BackMode::Stop;
    // A UTF-8 byte order mark at the start of infile is dropped.
    bool dropMark = false;

    // What the pass found.
    bool markDropped = false;
    bool unmatched = false;  // the pass stopped at an unmatched byte
    std::uint64_t unmatchedAt = 0;
    // The unmatched byte, or the whole UTF-8 character it begins.
    std::array<std::uint8_t, 4> unmatchedBytes{};
    std::size_t unmatchedLength = 0;
    // Whether the output differs from the input somewhere: an entry read
    // back as another byte, the mark dropped, a byte mended.
    bool changed = false;
    // Mend: whether it found an entry of a byte the table changes.
    bool entriesFound = false;

    // Where the pass stands: the offset in infile of the bytes handed to
    // the block function, and the bytes carried from the blocks before.
    std::uint64_t inOffset = 0;
    std::array<std::uint8_t, kBackCarry> carry{};
    std::size_t carryLength = 0;
    std::uint64_t carryAt = 0;
    // Set by a block function: the bytes at the end of its block that wait
    // for the next one.
    std::size_t undecided = 0;
};

struct BackContext {
    const BackTable& back;
    Platform& platform;
    StreamState& state;
    BackPass& pass;
};

// A back block function reads in back into OutBuffer, writing every block
// that fills, up to the bytes at its end where an entry may go on in the
// next block (pass.undecided of them); false once a write has failed or an
// unmatched byte has stopped the pass.
using BackBlockFunction = bool (*)(const BackContext& back, std::span<const std::uint8_t> in);

}  // namespace mirvo
