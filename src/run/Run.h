// The program run: command line, files, table, one translating pass, message.
#pragma once

#include <span>
#include <string_view>

#include "platform/Platform.h"
#include "run/CommandLine.h"
#include "run/ListTables.h"
#include "stream/Stream.h"
#include "table/TranslationTable.h"

namespace mirvo {

// Everything a run holds, in one object of fixed size. Members, like those
// of StreamState, are named as the program's own things: capitalised.
struct RunState {
    NameStore Names;
    TranslationTable Table;
    StreamState Stream;
    ListStore Listing;
};

// Runs the program on the command words; returns the exit status: 0 for the
// usage screen, the version and a successful translation, 1 for every other
// ending.
int RunProgram(Platform& platform, RunState& state, std::span<const std::string_view> words);

}  // namespace mirvo
