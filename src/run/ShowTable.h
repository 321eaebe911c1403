// mirvo --show [@transfile]: the table inspector.
#pragma once

#include <string_view>

#include "platform/Platform.h"
#include "run/Step.h"
#include "table/TranslationTable.h"

namespace mirvo {

// Writes the table, as the table step loaded it (and warned of its traps),
// to standard output as a normalized transfile (TableWriter.h), and nothing
// else. An entry no table line can give (one that begins with a blank) gets a
// warning on the run's channel. The step is OutputLost when standard output
// cannot be written.
Step ShowTable(Platform& platform, Reporter& report, const TranslationTable& table);

}  // namespace mirvo
