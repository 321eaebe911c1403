// The look-up of the files the names settle on: the standard streams behind
// their other names, infile, and the table, first under its local name and
// then beside the program. Nothing here writes a message: each look-up
// answers with the step it came to.
#pragma once

#include "platform/Platform.h"
#include "run/CommandLine.h"
#include "run/Step.h"
#include "run/TableFiles.h"

namespace mirvo {

// Marks infile and outfile as standard input and output when their names
// lead to the very files those are. An infile read through standard input
// has no directory to put a derived outfile in, so that one becomes standard
// output, as for "-".
void FindStandardStreams(Platform& platform, RunNames& names);

// Finds the table file: LocalTable when it is there under its local name,
// GoOn when it is found in the user's directory of tables or beside the
// program, or when the name is one a shipped table goes by (an iconv name of
// its code page, or its own name in other letters; shipped then holds the
// tables beside the program). A table that is there but cannot be read, or is
// no regular file (a FIFO, a device), stops the run with its reason, without
// being opened; a directory of that name is no table, and the look-up goes
// on.
Step FindTable(Platform& platform, RunNames& names, NameStore& store, TableFiles& shipped);

// Tests that infile can be read: a missing infile, or one there and not to
// be read, stops the run before anything else is looked at.
Step FindInfile(Platform& platform, const StreamFile& infile);

// Refuses an outfile that is the table file found, which the translation
// would overwrite.
Step CheckOutfileIsNotTable(Platform& platform, const RunNames& names);

}  // namespace mirvo
