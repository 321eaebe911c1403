// Where the directory part of a name ends on this system, and which names
// start from a root rather than from the current directory.
#pragma once

#include <cstddef>
#include <string_view>

namespace mirvo {

// What ends the directory part of a name: on Windows a backslash, a slash or
// a drive's colon; elsewhere the slash alone, a colon or a backslash being an
// ordinary byte of a name.
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "\\/:";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

inline bool IsPathSeparator(char c) {
    return kPathSeparators.find(c) != std::string_view::npos;
}

// The directory part of name, up to and including its last separator; empty
// when name has none.
inline std::string_view DirectoryPart(std::string_view name) {
    const std::size_t last = name.find_last_of(kPathSeparators);
    return last == std::string_view::npos ? std::string_view{} : name.substr(0, last + 1);
}

// Whether name starts from a root ("/x", "\x", "C:x"), so that it means the
// same wherever it is read.
inline bool IsAbsolutePath(std::string_view name) {
    return (!name.empty() && IsPathSeparator(name[0])) ||
           (kPathSeparators.size() > 1 && name.size() > 1 && name[1] == ':');
}

}  // namespace mirvo
