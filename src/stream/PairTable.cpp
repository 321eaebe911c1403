#include "stream/PairTable.h"

#include <bit>
#include <cstring>

namespace mirvo {

void PairTable::Build(const TranslationTable& table) {
    if constexpr (std::endian::native == std::endian::little) {
        // Each entry as a number whose low bytes are the entry's bytes; a
        // pair is the first, then the second shifted past it, then the
        // length in the top byte.
        std::array<std::uint64_t, 256> entry{};
        for (unsigned b = 0; b < 256; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            std::memcpy(&entry[b], table.Slot(byte), kMaxEntry);
            const unsigned length = table.Length(byte);
            entry[b] &= (std::uint64_t{1} << (8 * length)) - 1;
            entry[b] |= std::uint64_t{length} << (8 * kLengthByte);
        }
        for (unsigned second = 0; second < 256; ++second) {
            const std::uint64_t tail = entry[second] & ((std::uint64_t{1} << (8 * kMaxEntry)) - 1);
            const std::uint64_t tailLength = entry[second] >> (8 * kLengthByte)
                                                                  << (8 * kLengthByte);
            std::uint64_t* row = &slots[second << 8];
            for (unsigned first = 0; first < 256; ++first) {
                const std::uint64_t head = entry[first];
                row[first] = head + tailLength + (tail << (8 * (head >> (8 * kLengthByte))));
            }
        }
        return;
    }
    for (unsigned second = 0; second < 256; ++second) {
        const auto b = static_cast<std::uint8_t>(second);
        for (unsigned first = 0; first < 256; ++first) {
            const auto a = static_cast<std::uint8_t>(first);
            // A table slot holds at least kMaxEntry bytes, so both copies are
            // whole; the second overwrites what follows the first entry.
            std::uint8_t slot[kSlot] = {};
            std::memcpy(slot, table.Slot(a), kMaxEntry);
            std::memcpy(slot + table.Length(a), table.Slot(b), kMaxEntry);
            slot[kLengthByte] = static_cast<std::uint8_t>(table.Length(a) + table.Length(b));
            std::memcpy(&slots[first | second << 8], slot, kSlot);
        }
    }
}

}  // namespace mirvo
