// The slot copies: one fixed-size copy of a byte's entry slot per input byte.
// The Slots kernels are made of them, and the window loop ends a block with
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "stream/Buffers.h"
#include "stream/PassContext.h"

namespace mirvo::kernels {

// Stores Copy bytes at the fill position and moves it on by the entry's
// length; the fill stays below kBlockSize after each byte, so the copy stays
// within the slack. Every entry must be at most Copy bytes long.
template <std::size_t Copy>
[[gnu::always_inline]] inline bool PutSlots(const PassContext& pass,
                                            std::span<const std::uint8_t> in) {
    static_assert(Copy <= TranslationTable::kSlot && Copy <= kOutSlack);
    const TranslationTable& table = pass.table;
    std::uint8_t* out = pass.state.OutBuffer.data();
    std::size_t fill = pass.state.Fill;
    for (const std::uint8_t b : in) {
        std::memcpy(out + fill, table.Slot(b), Copy);
        fill += table.Length(b);
        if (!WriteIfFull(pass.platform, pass.state, fill)) return false;
    }
    pass.state.Fill = fill;
    return true;
}

}  // namespace mirvo::kernels
