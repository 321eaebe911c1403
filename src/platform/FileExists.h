// The existence test for infile and the table file.
#pragma once

#include <string_view>

#include "platform/Platform.h"

namespace mirvo {

// True when name is a file that can be opened for reading now. A name that is
// empty or only blanks names no file and never reaches the system; a
// directory is no file. The name is used as passed, trailing blanks included.
// Nothing is changed, and a FIFO is not opened.
bool FileExists(Platform& platform, std::string_view name);

}  // namespace mirvo
