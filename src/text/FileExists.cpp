/*
 * Asks the platform whether a name opens for reading; a name that trims to nothing gives false
 * unasked.
 */
#include "text/FileExists.h"

#include "text/TextOps.h"

namespace mirvo {

bool FileExists(Platform& platform, std::string_view name) {
    if (TrimTrailing(Text(name)).Empty()) return false;
    return platform.CanOpenForReading(name);
}

}  // namespace mirvo
