#include "stream/Slots.h"

#include <cstring>

#include "stream/Buffers.h"

namespace mirvo::kernels {

namespace {

// A slot copy stores Copy bytes at the fill position and moves it on by the
// entry's length; the fill stays below kBlockSize after each byte, so the
// copy stays within the slack.
template <std::size_t Copy>
bool SlotsBlock(Platform& platform, StreamState& state, const TranslationTable& table,
                const std::uint8_t* in, std::size_t n) {
    static_assert(Copy <= TranslationTable::kSlot && Copy <= kOutSlack);
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = in[i];
        std::memcpy(out + fill, table.Slot(b), Copy);
        fill += table.Length(b);
        if (!WriteIfFull(platform, state, fill)) return false;
    }
    state.Fill = fill;
    return true;
}

}  // namespace

bool Slots16Block(const PassContext& pass, std::span<const std::uint8_t> span) {
    const std::uint8_t* in = span.data();
    const std::size_t n = span.size();
    Platform& platform = pass.platform;
    StreamState& state = pass.state;
    const TranslationTable& table = pass.table;

    return SlotsBlock<16>(platform, state, table, in, n);
}

bool Slots64Block(const PassContext& pass, std::span<const std::uint8_t> span) {
    const std::uint8_t* in = span.data();
    const std::size_t n = span.size();
    Platform& platform = pass.platform;
    StreamState& state = pass.state;
    const TranslationTable& table = pass.table;

    return SlotsBlock<TranslationTable::kSlot>(platform, state, table, in, n);
}

}  // namespace mirvo::kernels
