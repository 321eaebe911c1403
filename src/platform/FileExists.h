// The existence test for infile and the table file.
#pragma once

#include <string_view>

#include "platform/Platform.h"

namespace mirvo {

// What is under name for reading: a file that can be opened now, nothing, a
// directory (no file), or something that cannot be opened, with the reason.
// A name that is empty or only blanks names nothing and never reaches the
// system. The name is used as passed, trailing blanks included. Nothing is
// changed, and a FIFO is not opened.
Probe FileExists(Platform& platform, std::string_view name);

}  // namespace mirvo
