// The warning lines for the traps of a table file, the same in a run and
// under --show.
#pragma once

#include <string_view>

#include "run/Messages.h"
#include "table/TableTraps.h"

namespace mirvo {

// One line for each trap found, naming transfile; true when every one was
// written.
bool WarnOfTraps(const Messages& messages, std::string_view transfile, const TableTraps& traps);

}  // namespace mirvo
