// Pure text operations on bounded strings: the pieces from which the table
// loader and the command line build their parsing.
#pragma once

#include <string_view>

#include "text/BoundedString.h"

namespace mirvo {

using Text = BoundedString<255>;

// The bytes of s behind the first occurrence of pattern; empty when the
// pattern does not occur. An empty pattern occurs at the front of any
// non-empty s.
Text AfterFirst(const Text& s, const Text& pattern);

// s without the blanks (0x20 only) at its front, or at its end.
Text TrimLeading(const Text& s);
Text TrimTrailing(const Text& s);

using DirectoryPart = BoundedString<67>;
using NamePart = BoundedString<8>;
using ExtensionPart = BoundedString<4>;

// The uncut parts of a path, as views into it. The directory part runs up to
// and including the last slash, backslash or colon; the extension starts at
// the first dot behind it.
struct PathParts {
    std::string_view directory;
    std::string_view name;
    std::string_view extension;
};
PathParts SplitPathParts(std::string_view path);

// The same parts, each cut to its capacity. Cutting one part never moves the
// others: they are located in the whole path first.
void SplitPath(std::string_view path, DirectoryPart& directory, NamePart& name,
               ExtensionPart& extension);

}  // namespace mirvo
