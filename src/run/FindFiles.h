// The look-up of the files the names settle on: the standard streams behind
// their other names, infile, and the table, first under its local name and
// then beside the program.
#pragma once

#include <optional>

#include "platform/Platform.h"
#include "run/CommandLine.h"
#include "run/Messages.h"

namespace mirvo {

// Marks infile and outfile as standard input and output when their names
// lead to the very files those are. Decides where the run's messages go.
void FindStandardStreams(Platform& platform, RunNames& names);

// Finds the table file, writing "Using local translation file." when it is
// found under its local name. Returns nothing when the run goes on;
// otherwise the exit status, its message written.
std::optional<int> FindTable(Platform& platform, const Messages& messages, RunNames& names,
                             NameStore& store);

// Tests that infile exists, then finds the table file, in the same way.
std::optional<int> FindFiles(Platform& platform, const Messages& messages, RunNames& names,
                             NameStore& store);

}  // namespace mirvo
