// mirvo --help: what the program does, its command forms and where it looks
// for tables; and the short usage screen, which a command line without words
// gets instead.
#pragma once

#include <span>
#include <string_view>

namespace mirvo {

// The help text, one line an entry.
std::span<const std::string_view> HelpLines();

// The usage screen, one line an entry.
std::span<const std::string_view> UsageLines();

}  // namespace mirvo
