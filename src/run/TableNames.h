// The names of table files, in one place: a table given as "@name" is the
// file name.XL; without an "@" word it is MIRVO.XL.
#pragma once

#include <string_view>

namespace mirvo {

inline constexpr std::string_view kTableExtension = ".XL";
inline constexpr std::string_view kDefaultTable = "MIRVO";
inline constexpr char kTablePrefix = '@';

// A table file's name without its ".XL".
inline std::string_view TableBase(std::string_view file) {
    return file.substr(0, file.size() - kTableExtension.size());
}

}  // namespace mirvo
