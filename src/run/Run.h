// The program run: command line, files, table, one translating pass, message.
#pragma once

#include <span>
#include <string_view>

#include "platform/Platform.h"
#include "run/CommandLine.h"
#include "run/ListTables.h"
#include "run/Options.h"
#include "run/inplace/Store.h"
#include "stream/Stream.h"
#include "table/ReadBack.h"
#include "table/TranslationTable.h"

namespace mirvo {

// Everything a run holds, in one object of fixed size. Members, like those
// of StreamState, are named as the program's own things: capitalised.
struct RunState {
    NameStore Names;
    TranslationTable Table;
    // The table's entries by their bytes, for -r and --mend.
    BackTable Back;
    StreamState Stream;
    ListStore Listing;
    InPlaceStore InPlace;
};

// Runs the program on the command words; returns the exit status: 0 for the
// usage screen, the version and a successful translation, 1 for every other
// ending and for a run any of whose message lines could not be written.
int RunProgram(Platform& platform, RunState& state, const Words& words);

}  // namespace mirvo
