// The mapping of every byte value to its replacement of 0 to 50 bytes.
//
// Layout: each entry sits in its own 64-byte slot, so an entry's bytes are
// contiguous and a slot can be copied whole with a fixed-size copy; the
// lengths are kept apart in one 256-byte array. The table also keeps what the
// translating pass wants to know of it as a whole: whether every entry is one
// byte long (the pass can then map a block through a 256-byte array) and
// whether it is the identity.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/BoundedString.h"

namespace mirvo {

class TranslationTable {
   public:
    static constexpr std::size_t kMaxEntry = 50;
    static constexpr std::size_t kSlot = 64;

    // Every byte maps to itself.
    void SetIdentity();
    // Entry b becomes the first 50 bytes of text.
    void SetEntry(std::uint8_t b, std::string_view text);
    // Entry b, 0 to 50 bytes.
    std::string_view Lookup(std::uint8_t b) const {
        return {reinterpret_cast<const char*>(&slots_[b * kSlot]), lengths_[b]};
    }

    std::uint8_t Length(std::uint8_t b) const { return lengths_[b]; }
    // The slot of entry b: its bytes, then unspecified bytes up to kSlot.
    const std::uint8_t* Slot(std::uint8_t b) const { return &slots_[b * kSlot]; }

    // True when every entry is exactly one byte; ByteMap() is then the map.
    bool AllSingleBytes() const { return singleCount_ == 256; }
    bool IsIdentity() const { return identityCount_ == 256; }
    // The first byte of every one-byte entry (undefined for the others).
    const std::array<std::uint8_t, 256>& ByteMap() const { return byteMap_; }
    // 1 where entry b is the single byte b.
    bool MapsToItself(std::uint8_t b) const { return self_[b] != 0; }

   private:
    // Brings the derived arrays and counts up to date for entry b.
    void Account(std::size_t b);

    alignas(64) std::array<std::uint8_t, 256 * kSlot> slots_{};
    std::array<std::uint8_t, 256> lengths_{};
    std::array<std::uint8_t, 256> byteMap_{};
    std::array<std::uint8_t, 256> self_{};
    int singleCount_ = 0;
    int identityCount_ = 0;
};

}  // namespace mirvo
