/*
 * Fills the table's slots and keeps the one-byte and identity counts in step with them, so
 * questions about the whole table need no scan.
 */
#include "table/TranslationTable.h"

#include <algorithm>

namespace mirvo {

void TranslationTable::SetIdentity() {
    slots_.fill(0);
    for (std::size_t b = 0; b < 256; ++b) {
        slots_[b * kSlot] = static_cast<std::uint8_t>(b);
        lengths_[b] = 1;
    }
    singleCount_ = 0;
    identityCount_ = 0;
    for (std::size_t b = 0; b < 256; ++b) Account(b);
}

void TranslationTable::SetEntry(std::uint8_t b, std::string_view text) {
    const std::size_t n = std::min(text.size(), kMaxEntry);
    std::uint8_t* slot = &slots_[b * kSlot];
    std::fill_n(slot, kSlot, std::uint8_t{0});
    std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data()), n, slot);
    // The old entry's share must leave the counts while lengths_ and self_ still describe it;
    // Account then adds the new one's. Giving a byte of the identity table two bytes takes both
    // counts from 256 to 255.
    singleCount_ -= lengths_[b] == 1 ? 1 : 0;
    identityCount_ -= self_[b];
    lengths_[b] = static_cast<std::uint8_t>(n);
    Account(b);
}

void TranslationTable::Account(std::size_t b) {
    const bool single = lengths_[b] == 1;
    byteMap_[b] = slots_[b * kSlot];
    self_[b] = single && byteMap_[b] == b ? 1 : 0;
    singleCount_ += single ? 1 : 0;
    identityCount_ += self_[b];
}

}  // namespace mirvo
