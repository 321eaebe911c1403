// A length-prefixed byte string of fixed capacity (1..255). Assigning a longer
// value keeps its first bytes and drops the rest: the names, lines and table
// entries of a run all have hard limits, and a cut is how they are kept.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace mirvo {

template <std::size_t Capacity>
class BoundedString {
    static_assert(Capacity >= 1 && Capacity <= 255, "capacity must be 1..255");

public:
    static constexpr std::size_t kCapacity = Capacity;

    constexpr BoundedString() = default;
    constexpr BoundedString(std::string_view text) { Assign(text); }  // NOLINT: implicit by design

    template <std::size_t Other>
    constexpr BoundedString(const BoundedString<Other>& other) {  // NOLINT
        Assign(other.View());
    }

    constexpr void Assign(std::string_view text) {
        length_ = static_cast<std::uint8_t>(std::min(text.size(), Capacity));
        std::copy_n(text.data(), length_, bytes_.data());
        bytes_[length_] = '\0';
    }

    // Appends as much of text as fits; the rest is dropped.
    constexpr void Append(std::string_view text) {
        const std::size_t room = Capacity - length_;
        const std::size_t n = std::min(room, text.size());
        std::copy_n(text.data(), n, bytes_.data() + length_);
        length_ = static_cast<std::uint8_t>(length_ + n);
        bytes_[length_] = '\0';
    }

    constexpr std::size_t Length() const { return length_; }
    constexpr bool Empty() const { return length_ == 0; }
    constexpr std::string_view View() const { return {bytes_.data(), length_}; }
    // The bytes followed by a NUL, for system calls. A name holding a NUL byte
    // cannot reach the system whole, but argv and lines of our own never do.
    constexpr const char* CStr() const { return bytes_.data(); }
    constexpr char operator[](std::size_t i) const { return bytes_[i]; }

    friend constexpr bool operator==(const BoundedString& a, std::string_view b) {
        return a.View() == b;
    }

private:
    std::uint8_t length_ = 0;
    std::array<char, Capacity + 1> bytes_{};
};

}  // namespace mirvo
