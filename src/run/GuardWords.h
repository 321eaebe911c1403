// The guard's findings in words: why a file is left alone, for
// "Not translated: NAME (...)" and "NAME: would be left alone (...)".
#pragma once

#include <string_view>

#include "stream/guard/FileGuard.h"
#include "text/BoundedString.h"

namespace mirvo {

// Why the guard held the file back, into into; empty when it did not.
std::string_view WhyHeldBack(const FileGuard& guard, BoundedString<255>& into);

}  // namespace mirvo
