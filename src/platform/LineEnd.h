// The line end of the system's own text files: what the tools around the
// program expect at the end of each line they read.
#pragma once

#include <string_view>

namespace mirvo {

#ifdef _WIN32
inline constexpr std::string_view kSystemLineEnd = "\r\n";
#else
inline constexpr std::string_view kSystemLineEnd = "\n";
#endif

}  // namespace mirvo
