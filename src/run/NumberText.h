// Numbers as the texts of message lines, in fixed storage.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mirvo {

// A count or a line number in decimal.
class Number {
   public:
    explicit Number(std::size_t n) {
        length_ = static_cast<std::size_t>(
            std::to_chars(digits_.data(), digits_.data() + digits_.size(), n).ptr - digits_.data());
    }
    std::string_view View() const { return {digits_.data(), length_}; }

   private:
    std::array<char, 20> digits_{};
    std::size_t length_ = 0;
};

// A byte as 0x and two hexadecimal digits.
class HexByte {
   public:
    explicit HexByte(std::uint8_t b) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        text_ = {'0', 'x', kDigits[b >> 4], kDigits[b & 0x0F]};
    }
    std::string_view View() const { return {text_.data(), text_.size()}; }

   private:
    std::array<char, 4> text_{};
};

}  // namespace mirvo
