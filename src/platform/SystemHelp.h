// What the help says on each system in its own way: the words besides
// --help and -h that ask for it there, and the help's examples in the
// system's own shells with where its manual is. One file per system
// defines them (PosixHelp.cpp, WindowsHelp.cpp).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace mirvo {

// The words this system's programs take for their help ("/?" and "-?" on
// Windows; none on POSIX).
std::span<const std::string_view> SystemHelpWords();

// The help's last lines: examples in the system's shells, then where the
// manual is; at most kMaxSystemHelpExamples of them, as each system's file
// checks, so that the help has room for all.
inline constexpr std::size_t kMaxSystemHelpExamples = 24;
std::span<const std::string_view> SystemHelpExamples();

}  // namespace mirvo
