// The table step, the same for every mode (a translation, --show, -i,
// --check): find the table file, first under its local name and then beside
// the program, load it, and name each of its traps on standard error.
#pragma once

#include "platform/Platform.h"
#include "run/CommandLine.h"
#include "run/Step.h"
#include "run/TableFiles.h"
#include "table/TableTraps.h"
#include "table/TranslationTable.h"

namespace mirvo {

// What the step needs besides the names: room for the table's other name,
// and for the names of the shipped tables when none is found and a "did you
// mean" line looks among them.
struct TableStepStore {
    NameStore& names;
    TableFiles& shipped;
};

// Finds and loads the table of names (its transfile the local name), reporting
// each step: "Using local translation file." (unless the run is quiet), the
// look-up's failure with the line that says where it looked, a failed read,
// the traps' warnings. names.transfile becomes the file found. True when the
// table is loaded; traps then holds what loading found.
bool TakeTable(Platform& platform, Reporter& report, RunNames& names, TableStepStore store,
               TranslationTable& table, TableTraps& traps);

}  // namespace mirvo
