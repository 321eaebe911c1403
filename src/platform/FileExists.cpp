/*
 * Filters out blank names, then asks the platform.
 */
#include "platform/FileExists.h"

#include <algorithm>

namespace mirvo {

Probe FileExists(Platform& platform, std::string_view name) {
    // all_of is also true for an empty name.
    if (std::all_of(name.begin(), name.end(), [](char c) { return c == ' '; })) return {};
    return platform.ProbeForReading(name);
}

}  // namespace mirvo
