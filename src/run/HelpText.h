// mirvo --help: what the program does today, its command forms and where it
// looks for tables. The usage screen of a command line without words stays
// as it always was (CommandLine.h).
#pragma once

#include <span>
#include <string_view>

namespace mirvo {

// The help text, one line an entry.
std::span<const std::string_view> HelpLines();

}  // namespace mirvo
