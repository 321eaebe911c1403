// The names of table files, in one place: a table given as "@name" is the
// file name.XL; without an "@" word it is MIRVO.XL.
#pragma once

#include <cstddef>
#include <string_view>

namespace mirvo {

inline constexpr std::string_view kTableExtension = ".XL";
inline constexpr std::string_view kDefaultTable = "MIRVO";
inline constexpr char kTablePrefix = '@';

// A table file's name without its ".XL".
inline std::string_view TableBase(std::string_view file) {
    return file.substr(0, file.size() - kTableExtension.size());
}

// Whether word names a table: "@name". Only the first word of the files'
// words may; ./@name names a file so called.
inline bool IsTableWord(std::string_view word) {
    return word.starts_with(kTablePrefix);
}

// The table the words of a command give, by the word at their front: its
// base name, and the words that named it (0 or 1).
struct TableWord {
    std::string_view base = kDefaultTable;
    std::size_t words = 0;
};

inline TableWord TableWordOf(std::string_view first) {
    if (!IsTableWord(first)) return {};
    return {first.substr(1), 1};
}

}  // namespace mirvo
