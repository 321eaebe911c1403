// mirvo --show [@transfile]: the table inspector.
#pragma once

#include <string_view>

#include "platform/Platform.h"
#include "run/Step.h"
#include "table/TranslationTable.h"

namespace mirvo {

// Loads the table file transfile (already found) into table and writes the
// table to standard output as a normalized transfile (TableWriter.h), and
// nothing else. The messages (standard error) get one line for each mistake
// of the file that loading passes over: a UTF-8 byte order mark, a line cut
// at 255 bytes or an entry at 50, a byte given on more than one line, a 0x1A
// before the file's last bytes, and at the end the traps that a run names too
// (TableTraps.h): LF line ends without a CR, mixed line ends, a replacement
// of blanks only. The warnings leave the exit status alone unless they
// cannot be written. The step is Failed when the file cannot be read,
// OutputLost when standard output cannot be written.
Step ShowTable(Platform& platform, Reporter& report, std::string_view transfile,
               TranslationTable& table);

}  // namespace mirvo
