#include "platform/FileExists.h"

#include <algorithm>

namespace mirvo {

bool FileExists(Platform& platform, std::string_view name) {
    if (std::all_of(name.begin(), name.end(), [](char c) { return c == ' '; })) return false;
    return platform.ProbeForReading(name).answer == ProbeAnswer::Readable;
}

}  // namespace mirvo
