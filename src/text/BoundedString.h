// A length-prefixed byte string of fixed capacity, always followed by a NUL.
// Nothing is cut without saying so: FirstBytesOf keeps the first bytes of a
// longer value and drops the rest, as the lines of a table file are kept;
// TryAssign and TryAppend store the whole value or nothing, as the names of
// files are.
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

    // The first Capacity bytes of text, or all of a shorter text.
    static constexpr BoundedString FirstBytesOf(std::string_view text) {
        BoundedString s;
        s.length_ = std::min(text.size(), Capacity);
        std::copy_n(text.data(), s.length_, s.bytes_.data());
        s.bytes_[s.length_] = '\0';
        return s;
    }

    // The parts joined, when they fit; otherwise false and the string empty.
    constexpr bool TryAssign(std::initializer_list<std::string_view> parts) {
        std::size_t total = 0;
        for (const std::string_view part : parts) total += part.size();
        length_ = 0;
        bytes_[0] = '\0';
        if (total > Capacity) return false;
        for (const std::string_view part : parts) {
            std::copy_n(part.data(), part.size(), bytes_.data() + length_);
            length_ += part.size();
        }
        bytes_[length_] = '\0';
        return true;
    }

    // Appends text when it fits; otherwise false and the string unchanged.
    constexpr bool TryAppend(std::string_view text) {
        if (text.size() > Capacity - length_) return false;
        std::copy_n(text.data(), text.size(), bytes_.data() + length_);
        length_ += text.size();
        bytes_[length_] = '\0';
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
