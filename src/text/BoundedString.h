// A length-prefixed byte string of fixed capacity, always followed by a NUL.
// Assign and Append keep the first bytes of a longer value and drop the
// rest: the lines and table entries of a run have hard limits, and a cut is
// how they are kept. TryAssign never cuts: it stores the whole value or
// nothing, for the names of files.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace mirvo {

template <std::size_t Capacity>
class BoundedString {
    static_assert(Capacity >= 1, "capacity must be at least 1");

public:
    static constexpr std::size_t kCapacity = Capacity;

    constexpr BoundedString() = default;
    constexpr BoundedString(std::string_view text) { Assign(text); }  // NOLINT: implicit by design

    template <std::size_t Other>
    constexpr BoundedString(const BoundedString<Other>& other) {  // NOLINT
        Assign(other.View());
    }

    constexpr void Assign(std::string_view text) {
        length_ = std::min(text.size(), Capacity);
        std::copy_n(text.data(), length_, bytes_.data());
        bytes_[length_] = '\0';
    }

    // Appends as much of text as fits; the rest is dropped.
    constexpr void Append(std::string_view text) {
        const std::size_t room = Capacity - length_;
        const std::size_t n = std::min(room, text.size());
        std::copy_n(text.data(), n, bytes_.data() + length_);
        length_ += n;
        bytes_[length_] = '\0';
    }

    // The parts joined, when they fit; otherwise false and the string empty.
    constexpr bool TryAssign(std::initializer_list<std::string_view> parts) {
        std::size_t total = 0;
        for (const std::string_view part : parts) total += part.size();
        length_ = 0;
        bytes_[0] = '\0';
        if (total > Capacity) return false;
        for (const std::string_view part : parts) Append(part);
        return true;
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
    std::size_t length_ = 0;
    std::array<char, Capacity + 1> bytes_{};
};

}  // namespace mirvo
