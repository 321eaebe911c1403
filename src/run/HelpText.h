// mirvo --help: what the program does, its command forms and where it looks
// for tables. A command line without words gets the short usage screen
// instead (CommandLine.h).
#pragma once

#include <span>
#include <string_view>

namespace mirvo {

// The help text, one line an entry.
std::span<const std::string_view> HelpLines();

}  // namespace mirvo
