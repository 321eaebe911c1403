// mirvo --list: the tables a run would find, one a line, in the order a run
// looks for them: the current directory, the user's own directory, then
// beside the program, each shipped table with the other names it goes by.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/Platform.h"
#include "run/CommandLine.h"
#include "run/Messages.h"
#include "run/TableFiles.h"
#include "table/TableLoader.h"
#include "table/TranslationTable.h"

namespace mirvo {

// Beside the shipped tables: one line for each, its name without ".XL", a
// blank, and what it does.
inline constexpr std::string_view kDescriptionsFile = "tables.lst";

struct ListStore {
    TableFiles local;
    TableFiles user;
    TableFiles besideProgram;
    // The descriptions file, as much of it as fits.
    std::array<char, 16 * 1024> descriptions{};
    std::size_t descriptionsLength = 0;
    FormedName name;
    // Each table in turn, loaded to tell whether it can be read back.
    TableFileBuffer tableFile;
    TranslationTable table;
};

// Writes the list to standard output through out, one table a line: "@" and
// its name, the file a run would read, for a shipped table what it does, and
// "(reads back)" for a table that -r can read back.
// A table beside the program that one in the current directory hides says
// so. Returns 0, or 1 when a directory could not be read (told on errors).
int ListTables(Platform& platform, const Messages& out, const Messages& errors, ListStore& store);

}  // namespace mirvo
