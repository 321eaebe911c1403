// The warning lines for the traps of a table file, the same in a run and
// under --show.
#pragma once

#include <string_view>

#include "run/Messages.h"
#include "table/TableTraps.h"

namespace mirvo {

// One line for each trap found, naming transfile.
void WarnOfTraps(const Messages& messages, std::string_view transfile, const TableTraps& traps);

}  // namespace mirvo
