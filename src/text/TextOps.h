// Pure text operations: the pieces from which the table loader and the
// command line build their parsing.
#pragma once

#include <string_view>

#include "text/BoundedString.h"

namespace mirvo {

// The longest text the parsing handles: a line of a table file keeps its
// first 255 bytes.
inline constexpr std::size_t kTextCapacity = 255;
using Text = BoundedString<kTextCapacity>;

// The bytes of s behind the first occurrence of pattern; empty when the
// pattern does not occur. An empty pattern occurs at the front of any
// non-empty s.
Text AfterFirst(const Text& s, const Text& pattern);

// s without the blanks (0x20 only) at its front.
Text TrimLeading(const Text& s);

// The parts of a path, as views into it. The directory part runs up to and
// including the last slash, backslash or colon; the name part from there to
// the first dot behind it; the extension from that dot to the end.
struct PathParts {
    std::string_view directory;
    std::string_view name;
    std::string_view extension;
};
PathParts SplitPath(std::string_view path);

}  // namespace mirvo
